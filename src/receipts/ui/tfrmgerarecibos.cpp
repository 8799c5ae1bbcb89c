#include "tfrmgerarecibos.h"

#include "data/dberror.h"
#include "data/prompter.h"
#include "data/ui/dataentry.h"
#include "data/ui/errorguard.h"
#include "data/ui/rowshading.h"
#include "receipts/servicelist.h"
#include "receipts/ui/tfrmdetalhes.h"
#include "report/ui/layoutrunner.h"
#include "reports/reportviews.h"

#include <QApplication>

#include <algorithm>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QShortcut>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QTableView>
#include <QVBoxLayout>

namespace {
const QString AddHint = QStringLiteral("Pressione ENTER para adicionar este recibo a lista de impressão");

QTableView *grid(QWidget *parent, const char *name)
{
    auto *view = new QTableView(parent);
    view->setObjectName(QString::fromLatin1(name));
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->verticalHeader()->hide();
    view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 6);
    view->horizontalHeader()->setStretchLastSection(true);
    applyRowShading(view);
    return view;
}
} // namespace

TfrmGeraRecibos::TfrmGeraRecibos(const Database &db, Prompter &prompter, TfrmDetalhes &details, const QString &kind,
                                 QWidget *parent)
    : WorkingDialog(parent), m_db(db), m_prompter(prompter), m_details(details), m_kind(kind)
{
    setObjectName(QStringLiteral("frmGeraRecibos"));
    runDialog = [](QDialog &d) { return d.exec(); };
    printWaiting = [this](const ReportViews::Printout &printout) {
        LayoutRunner runner(m_prompter, this);
        return runner.run(printout.layoutFile, printout.views);
    };
    m_departments.reset(ServiceList::departments(m_db));
    m_printModel = std::make_unique<QStandardItemModel>(0, 3);
    m_printModel->setHeaderData(0, Qt::Horizontal, QStringLiteral("FORNECEDOR"));
    m_printModel->setHeaderData(1, Qt::Horizontal, QStringLiteral("VALOR"));
    m_printModel->setHeaderData(2, Qt::Horizontal, QStringLiteral("COMPETÊNCIA"));
    buildUi();

    auto on = [this](QPushButton *b, std::function<void()> f) {
        connect(b, &QPushButton::clicked, this, [this, f] { guarded(m_prompter, f); });
    };
    on(SpeedButton3, [this] { SpeedButton3Click(); });
    on(SpeedButton6, [this] { adicionar(); });
    on(SpeedButton4, [this] { SpeedButton4Click(); });
    on(SpeedButton5, [this] { SpeedButton5Click(); });
    on(SpeedButton7, [this] { SpeedButton7Click(); });
    on(SpeedButton1, [this] { GerarRecibo(); });
    connect(SpeedButton2, &QPushButton::clicked, this, &QDialog::close);
    DBGrid1->installEventFilter(this);
    auto *f3 = new QShortcut(QKeySequence(Qt::Key_F3), this);
    connect(f3, &QShortcut::activated, this, [this] { guarded(m_prompter, [this] { SpeedButton7Click(); }); });
    edSecretaria->setFocus();
}

TfrmGeraRecibos::~TfrmGeraRecibos()
{
    DBGrid1->setModel(nullptr);
}

void TfrmGeraRecibos::buildUi()
{
    edSecretaria = new QComboBox(this);
    edSecretaria->setObjectName(QStringLiteral("edSecretaria"));
    edSecretaria->setModel(m_departments.get());
    edSecretaria->setModelColumn(1);
    edSecretaria->setCurrentIndex(-1); // chosen by the clerk, never by default
    edSecretaria->setPlaceholderText(QStringLiteral("(escolha a secretaria)"));
    edSecretaria->setMinimumWidth(300);
    SpeedButton3 = new QPushButton(QStringLiteral("&Aplicar"), this);
    DBGrid1 = grid(this, "DBGrid1");
    DBGrid1->setStatusTip(AddHint);
    DBGrid1->setToolTip(AddHint);
    DBMemo1 = new QPlainTextEdit(this);
    DBMemo1->setObjectName(QStringLiteral("DBMemo1"));
    DBMemo1->setReadOnly(true);
    DBMemo1->setFocusPolicy(Qt::NoFocus);
    DBMemo1->setMaximumHeight(80);
    SpeedButton6 = new QPushButton(QStringLiteral(">>"), this);
    DBGrid2 = grid(this, "DBGrid2");
    DBGrid2->setModel(m_printModel.get());
    printTotal = new QLabel(this);
    printTotal->setObjectName(QStringLiteral("printTotal"));
    printTotal->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    SpeedButton4 = new QPushButton(QStringLiteral("Excluir &Selecionado"), this);
    SpeedButton5 = new QPushButton(QStringLiteral("Excluir &Todos"), this);
    SpeedButton7 = new QPushButton(QStringLiteral("&Pesquisar Fornecedores "), this);
    SpeedButton7->setToolTip(QStringLiteral("Lista de fornecedores para pesquisa - F3"));
    SpeedButton1 = new QPushButton(QStringLiteral("&Imprimir recibos"), this);
    SpeedButton1->setEnabled(false);
    SpeedButton2 = new QPushButton(QStringLiteral("&Fechar"), this);
    const QList<QPair<QPushButton *, const char *>> names{
        {SpeedButton1, "SpeedButton1"}, {SpeedButton2, "SpeedButton2"}, {SpeedButton3, "SpeedButton3"},
        {SpeedButton4, "SpeedButton4"}, {SpeedButton5, "SpeedButton5"}, {SpeedButton6, "SpeedButton6"},
        {SpeedButton7, "SpeedButton7"}};
    for (const auto &[b, name] : names) {
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
    }
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);

    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Escolha a secretaria"), this));
    top->addWidget(edSecretaria, 1);
    top->addWidget(SpeedButton3);
    top->addWidget(SpeedButton7);

    auto *left = new QVBoxLayout;
    left->addWidget(new QLabel(QStringLiteral("RELAÇÃO DE SERVIÇOS"), this));
    left->addWidget(DBGrid1, 1);
    left->addWidget(new QLabel(QStringLiteral("Histórico"), this));
    left->addWidget(DBMemo1);
    auto *middle = new QVBoxLayout;
    middle->addStretch();
    middle->addWidget(SpeedButton6);
    middle->addStretch();
    auto *right = new QVBoxLayout;
    right->addWidget(new QLabel(QStringLiteral("LISTA DE IMPRESSÃO"), this));
    right->addWidget(DBGrid2, 1);
    right->addWidget(printTotal);
    auto *listButtons = new QHBoxLayout;
    listButtons->addWidget(SpeedButton4);
    listButtons->addWidget(SpeedButton5);
    right->addLayout(listButtons);
    auto *lists = new QHBoxLayout;
    lists->addLayout(left, 3);
    lists->addLayout(middle);
    lists->addLayout(right, 2);

    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(SpeedButton1);
    bottom->addWidget(SpeedButton2);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(lists, 1);
    layout->addLayout(bottom);
    layout->addWidget(StatusBar1);
    DBGrid1->setMinimumSize(480, 300);
    DBGrid2->setMinimumWidth(420);
    DBGrid2->setColumnWidth(0, 180);
    DBGrid2->setColumnWidth(1, 100);
    DBGrid2->setTextElideMode(Qt::ElideLeft); // "…DEZEMBRO/2026": the end tells competences apart
    setTabOrder(edSecretaria, SpeedButton3);
    setTabOrder(SpeedButton3, DBGrid1);
    setTabOrder(DBGrid1, SpeedButton6);
    setTabOrder(SpeedButton6, DBGrid2);
}

QVariant TfrmGeraRecibos::serviceValue(const char *field) const
{
    if (!m_services)
        return {};
    const QModelIndex current = DBGrid1->currentIndex();
    if (!current.isValid())
        return {};
    return m_services->index(current.row(), m_services->record().indexOf(QString::fromLatin1(field))).data();
}

void TfrmGeraRecibos::SpeedButton3Click()
{
    const int i = edSecretaria->currentIndex();
    const QString department = i >= 0 ? m_departments->index(i, 0).data().toString() : QString();
    DBGrid1->setModel(nullptr);
    m_services.reset(ServiceList::model(m_db, department, m_kind));
    DBGrid1->setModel(m_services.get());
    const QSqlRecord r = m_services->record();
    for (int c = 0; c < r.count(); ++c)
        DBGrid1->setColumnHidden(c, true);
    const int nome = r.indexOf(QStringLiteral("NOME"));
    const int setor = r.indexOf(QStringLiteral("Setor"));
    DBGrid1->setColumnHidden(nome, false);
    DBGrid1->setColumnHidden(setor, false);
    m_services->setHeaderData(nome, Qt::Horizontal, QStringLiteral("NOME"));
    m_services->setHeaderData(setor, Qt::Horizontal, QStringLiteral("EXECUTADO"));
    DBGrid1->horizontalHeader()->moveSection(DBGrid1->horizontalHeader()->visualIndex(nome), 0);
    DBGrid1->setColumnWidth(nome, 260);
    connect(DBGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { currentServiceChanged(); });
    if (m_services->rowCount() > 0)
        DBGrid1->selectRow(0);
    currentServiceChanged();
    DBGrid1->setFocus();
}

void TfrmGeraRecibos::currentServiceChanged()
{
    DBMemo1->setPlainText(serviceValue("Historico").toString());
    StatusBar1->showMessage(AddHint);
}

void TfrmGeraRecibos::adicionar()
{
    if (!m_services || !DBGrid1->currentIndex().isValid())
        return;
    const QString doc = serviceValue("Doc").toString();
    for (const BatchEntry &e : std::as_const(m_printList)) {
        if (e.Doc == doc) {
            StatusBar1->showMessage(QStringLiteral("Serviço já adicionado a lista de impressão..."));
            return;
        }
    }
    if (runDialog(m_details) != QDialog::Accepted)
        return;
    bool ok = false;
    const QString depText = serviceValue("DEP").toString();
    const int dep = depText.trimmed().toInt(&ok);
    if (!ok)
        throw DbError(QStringLiteral("'%1' não é um valor inteiro válido").arg(depText));

    BatchEntry e;
    e.Doc = doc;
    e.Descricao = serviceValue("NOME").toString();
    e.competencia = m_details.competencia();
    e.setor = serviceValue("Setor").toString();
    e.programa = serviceValue("programa").toString();
    e.taxes.CodForn = serviceValue("Fornecedor").toString();
    e.taxes.CodSec = serviceValue("Secretaria").toString();
    e.taxes.Valor = m_details.valor();
    e.taxes.data = m_details.emissao();
    e.taxes.Dep = dep;
    e.taxes.BaseInss = serviceValue("BaseInss").toDouble();
    e.taxes.Inss = serviceValue("Inss").toDouble();
    e.taxes.ISS = serviceValue("Iss").toDouble();
    e.taxes.BaseIR = serviceValue("BaseIR").toDouble();
    e.taxes.Tipo = m_kind;
    m_printList.append(e);
    refreshPrintList(m_printList.size() - 1);
    SpeedButton1->setEnabled(true);
}

void TfrmGeraRecibos::refreshPrintList(int current)
{
    const QLocale brazil(QLocale::Portuguese, QLocale::Brazil);
    m_printModel->setRowCount(0);
    Money total;
    for (const BatchEntry &e : std::as_const(m_printList)) {
        auto *amount = new QStandardItem(MoneyFormat::currency(e.taxes.Valor, brazil));
        amount->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_printModel->appendRow({new QStandardItem(e.Descricao), amount, new QStandardItem(e.competencia)});
        total += e.taxes.Valor;
    }
    printTotal->setText(m_printList.isEmpty()
                            ? QString()
                            : QStringLiteral("%1 %2 — Total: %3")
                                  .arg(m_printList.size())
                                  .arg(m_printList.size() == 1 ? QStringLiteral("recibo") : QStringLiteral("recibos"),
                                       MoneyFormat::currency(total, brazil)));
    // A row is always current, so "Excluir Selecionado" works without a click.
    if (!m_printList.isEmpty())
        DBGrid2->selectRow(std::clamp(current, 0, int(m_printList.size()) - 1));
}

void TfrmGeraRecibos::SpeedButton4Click()
{
    const QModelIndex current = DBGrid2->currentIndex();
    if (m_printList.isEmpty() || !current.isValid())
        return;
    const BatchEntry &e = m_printList.at(current.row());
    const QString question = QStringLiteral("Excluir este recibo da lista de impressão?\n\n%1 — %2")
                                 .arg(e.Descricao, MoneyFormat::currency(e.taxes.Valor, QLocale(QLocale::Portuguese, QLocale::Brazil)));
    if (m_prompter.Mensagem(question, QStringLiteral("?")) != Prompter::IdYes)
        return;
    const int row = current.row();
    m_printList.removeAt(row);
    refreshPrintList(row);
}

void TfrmGeraRecibos::SpeedButton5Click()
{
    if (m_prompter.Mensagem(QStringLiteral("Limpar lista de impressão?"), QStringLiteral("?")) != Prompter::IdYes)
        return;
    m_printList.clear();
    refreshPrintList();
}

void TfrmGeraRecibos::SpeedButton7Click()
{
    if (!searchSupplier)
        return;
    const QString supplier = searchSupplier();
    if (supplier.isEmpty() || !m_services)
        return;
    const int column = m_services->record().indexOf(QStringLiteral("Fornecedor"));
    for (int r = 0; r < m_services->rowCount(); ++r) {
        if (m_services->index(r, column).data().toString() == supplier) {
            DBGrid1->selectRow(r);
            return;
        }
    }
}

const QString TfrmGeraRecibos::NotPrintedMessage = QStringLiteral(
    "Os recibos foram gravados, mas não foram impressos: continuam aguardando impressão e saem com o próximo "
    "lote deste tipo de recibo. Para imprimi-los agora, use \"Reimpressão de Recibos\".");

void TfrmGeraRecibos::GerarRecibo()
{
    if (m_printList.isEmpty()) {
        m_prompter.Mensagem(QStringLiteral("Não Exitem recibos a serem impressos"), QStringLiteral("!"));
        return;
    }
    ReceiptGenerator generator(m_db);
    std::unique_ptr<QProgressDialog> progress;
    if (m_printList.size() > 20) {
        progress = std::make_unique<QProgressDialog>(QStringLiteral("Gerando recibos..."), QStringLiteral("Cancelar"),
                                                     0, m_printList.size(), this);
        progress->setWindowTitle(windowTitle());
        progress->setWindowModality(Qt::WindowModal);
        progress->setMinimumDuration(300);
    }
    // One transaction: the whole list is stored, or nothing (a failure, or
    // the user stopping it) and the list stays as it was.
    const QList<StoredReceipt> stored = generator.generate(m_printList, [&](int done, int total) {
        if (!progress)
            return true;
        progress->setMaximum(total);
        progress->setValue(done);
        return !progress->wasCanceled();
    });
    progress.reset();
    if (stored.isEmpty())
        return;
    m_printList.clear();
    refreshPrintList();

    // Only the receipts this run hands to the output are marked, and only
    // when the output really happened; a cancelled options dialog counts as
    // done. Otherwise they stay waiting for the next run.
    const ReportViews::Printout printout = ReportViews::waitingReceipts(m_db);
    const LayoutRunner::Outcome outcome = printWaiting ? printWaiting(printout) : LayoutRunner::Outcome::Output;
    if (outcome == LayoutRunner::Outcome::NotRun || outcome == LayoutRunner::Outcome::Failed) {
        m_prompter.Mensagem(NotPrintedMessage, QStringLiteral("!"));
        clearAfterRun(QStringLiteral("Recibos gravados, aguardando impressão."));
        return;
    }
    for (const QString &missing : ReceiptGenerator::markPrinted(m_db, printout.codes())) {
        Q_UNUSED(missing);
        m_prompter.Mensagem(QStringLiteral("recibo não encontrado"), QStringLiteral("!"));
    }
    clearAfterRun(QStringLiteral("Recibos gerados com sucesso..."));
}

void TfrmGeraRecibos::clearAfterRun(const QString &status)
{
    StatusBar1->showMessage(status);
    m_printList.clear();
    refreshPrintList();
    DBGrid1->setModel(nullptr);
    m_services.reset();
    DBMemo1->clear();
    edSecretaria->setFocus();
    SpeedButton1->setEnabled(false);
}

bool TfrmGeraRecibos::canClose()
{
    // ESC, "Fechar" or the title bar would lose the typed list.
    return m_printList.isEmpty()
        || m_prompter.askDefaultNo(QStringLiteral("Descartar a lista de impressão?")) == Prompter::IdYes;
}

bool TfrmGeraRecibos::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == DBGrid1 && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            guarded(m_prompter, [this] { adicionar(); });
            return true;
        }
    }
    return WorkingDialog::eventFilter(watched, event);
}

void TfrmGeraRecibos::FormClose()
{
    DBGrid1->setModel(nullptr);
    m_services.reset();
}
