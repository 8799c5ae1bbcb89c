#include "batchwindow.h"
#include "waitingreceiptsdialog.h"
#include "registries/receiptkind.h"

#include "registries/recordchecks.h"

#include "data/inputerror.h"
#include "data/prompter.h"
#include "data/ui/dataentry.h"
#include "data/ui/errorguard.h"
#include "data/ui/foldedkeysearch.h"
#include "data/ui/rowshading.h"
#include "data/querymodel.h"
#include "receipts/receiptstore.h"
#include "receipts/ui/receiptdetailsdialog.h"
#include "layout/ui/layoutrunner.h"
#include "receipts/receiptprintouts.h"

#include <QApplication>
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
#include <QStandardItemModel>
#include <QStatusBar>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

namespace {
const QString AddHint = QStringLiteral("Pressione ENTER para adicionar este recibo à lista de impressão");

// A column shown on one line, cut at the end it names: a description's start
// (its line breaks as spaces), a competence's end ("…DEZEMBRO/2026"); shaded
// like the rest of its row.
class OneLineDelegate : public RowShadingDelegate
{
public:
    OneLineDelegate(Qt::TextElideMode elide, QObject *parent) : RowShadingDelegate(parent), m_elide(elide) {}
    QString displayText(const QVariant &value, const QLocale &locale) const override
    {
        QString text = QStyledItemDelegate::displayText(value, locale);
        // The base class shows a line break as U+2028.
        for (const QChar breakChar : {QChar(u'\r'), QChar(u'\n'), QChar(QChar::LineSeparator)})
            text.replace(breakChar, u' ');
        return text;
    }

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        option->textElideMode = m_elide;
        option->features &= ~QStyleOptionViewItem::WrapText;
    }

private:
    Qt::TextElideMode m_elide;
};

// The print list's columns, as the model holds them (shown code first).
enum PrintColumn { SupplierColumn, AmountColumn, PeriodColumn, ServiceColumn, HistoryColumn, PrintColumns };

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
    view->setWordWrap(false); // one line a row: a cut text ends in "…" where it is cut
    applyRowShading(view);
    return view;
}
} // namespace

BatchWindow::BatchWindow(const Database &db, Prompter &prompter, ReceiptDetailsDialog &details, const QString &kind,
                         QWidget *parent)
    : WorkingDialog(parent), m_db(db), m_prompter(prompter), m_details(details), m_kind(kind)
{
    setObjectName(QStringLiteral("batchWindow"));
    runDialog = [](QDialog &d) { return d.exec(); };
    printWaiting = [this](const Printout &printout) {
        LayoutRunner runner(m_prompter, this);
        const LayoutRunner::Outcome outcome = runner.run(printout.layoutFile, printout.views);
        // A preview closed without printing from it printed nothing.
        return outcome == LayoutRunner::Outcome::Output && !runner.delivered() ? LayoutRunner::Outcome::Cancelled
                                                                              : outcome;
    };
    m_departments.reset(ReceiptStore::departments(m_db));
    m_printModel = std::make_unique<QStandardItemModel>(0, PrintColumns);
    m_printModel->setHeaderData(SupplierColumn, Qt::Horizontal, QStringLiteral("FORNECEDOR"));
    m_printModel->setHeaderData(AmountColumn, Qt::Horizontal, QStringLiteral("VALOR"));
    m_printModel->setHeaderData(PeriodColumn, Qt::Horizontal, QStringLiteral("COMPETÊNCIA"));
    m_printModel->setHeaderData(ServiceColumn, Qt::Horizontal, QStringLiteral("SERVIÇO"));
    m_printModel->setHeaderData(HistoryColumn, Qt::Horizontal, QStringLiteral("HISTÓRICO"));
    buildUi();

    auto on = [this](QPushButton *b, std::function<void()> f) {
        connect(b, &QPushButton::clicked, this, [this, f] { guarded(m_prompter, f); });
    };
    on(applyButton, [this] { applyDepartment(); });
    on(addButton, [this] { addEntry(); });
    on(removeButton, [this] { removeSelected(); });
    on(removeAllButton, [this] { removeAll(); });
    on(supplierSearchButton, [this] { searchSuppliers(); });
    on(printButton, [this] { printReceipts(); });
    on(waitingButton, [this] { showWaiting(); });
    connect(closeButton, &QPushButton::clicked, this, &QDialog::close);
    // The department's services are listed as soon as it is chosen; Aplicar
    // lists them again and moves to them.
    connect(departmentBox, &QComboBox::currentIndexChanged, this,
            [this] { guarded(m_prompter, [this] { listServices(); }); });
    servicesGrid->installEventFilter(this);
    printListGrid->installEventFilter(this);
    auto *f3 = new QShortcut(QKeySequence(Qt::Key_F3), this);
    connect(f3, &QShortcut::activated, this, [this] { guarded(m_prompter, [this] { searchSuppliers(); }); });
    departmentBox->setFocus();
}

BatchWindow::~BatchWindow()
{
    servicesGrid->setModel(nullptr);
}

void BatchWindow::buildUi()
{
    departmentBox = new QComboBox(this);
    departmentBox->setObjectName(QStringLiteral("departmentBox"));
    departmentBox->setModel(m_departments.get());
    departmentBox->setModelColumn(1);
    departmentBox->setCurrentIndex(-1); // chosen by the clerk, never by default
    departmentBox->setPlaceholderText(QStringLiteral("(escolha a secretaria)"));
    departmentBox->setMinimumWidth(300);
    FoldedKeySearch::install(departmentBox); // the department's name, typed, chooses it
    applyButton = new QPushButton(QStringLiteral("&Aplicar"), this);
    servicesGrid = grid(this, "servicesGrid");
    m_historyDelegate = new OneLineDelegate(Qt::ElideRight, servicesGrid);
    servicesGrid->setStatusTip(AddHint);
    servicesGrid->setToolTip(AddHint);
    descriptionMemo = new QPlainTextEdit(this);
    descriptionMemo->setObjectName(QStringLiteral("descriptionMemo"));
    descriptionMemo->setReadOnly(true);
    descriptionMemo->setFocusPolicy(Qt::NoFocus);
    descriptionMemo->setMaximumHeight(80);
    addButton = new QPushButton(QStringLiteral(">>"), this);
    printListGrid = grid(this, "printListGrid");
    printListGrid->setModel(m_printModel.get());
    printTotal = new QLabel(this);
    printTotal->setObjectName(QStringLiteral("printTotal"));
    printTotal->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    removeButton = new QPushButton(QStringLiteral("Excluir &Selecionado"), this);
    removeButton->setToolTip(QStringLiteral("Exclui da lista o recibo selecionado - Delete"));
    removeAllButton = new QPushButton(QStringLiteral("Excluir &Todos"), this);
    supplierSearchButton = new QPushButton(QStringLiteral("&Pesquisar Fornecedores "), this);
    supplierSearchButton->setToolTip(QStringLiteral("Lista de fornecedores para pesquisa - F3"));
    printButton = new QPushButton(QStringLiteral("&Imprimir recibos"), this);
    printButton->setEnabled(false);
    waitingButton = new QPushButton(QStringLiteral("A imp&rimir..."), this);
    waitingButton->setToolTip(QStringLiteral("Recibos deste tipo que aguardam impressão"));
    closeButton = new QPushButton(QStringLiteral("&Fechar"), this);
    const QList<QPair<QPushButton *, const char *>> names{
        {printButton, "printButton"}, {waitingButton, "waitingButton"}, {closeButton, "closeButton"}, {applyButton, "applyButton"},
        {removeButton, "removeButton"}, {removeAllButton, "removeAllButton"}, {addButton, "addButton"},
        {supplierSearchButton, "supplierSearchButton"}};
    for (const auto &[b, name] : names) {
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
    }
    statusLine = new QStatusBar(this);
    statusLine->setObjectName(QStringLiteral("statusLine"));
    statusLine->setSizeGripEnabled(false);

    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Escolha a secretaria"), this));
    top->addWidget(departmentBox, 1);
    top->addWidget(applyButton);
    top->addWidget(supplierSearchButton);

    auto *left = new QVBoxLayout;
    left->addWidget(new QLabel(QStringLiteral("RELAÇÃO DE SERVIÇOS"), this));
    left->addWidget(servicesGrid, 1);
    left->addWidget(new QLabel(QStringLiteral("Histórico"), this));
    left->addWidget(descriptionMemo);
    auto *middle = new QVBoxLayout;
    middle->addStretch();
    middle->addWidget(addButton);
    middle->addStretch();
    auto *right = new QVBoxLayout;
    right->addWidget(new QLabel(QStringLiteral("LISTA DE IMPRESSÃO"), this));
    right->addWidget(printListGrid, 1);
    right->addWidget(printTotal);
    auto *listButtons = new QHBoxLayout;
    listButtons->addWidget(removeButton);
    listButtons->addWidget(removeAllButton);
    right->addLayout(listButtons);
    auto *lists = new QHBoxLayout;
    lists->addLayout(left, 1);
    lists->addLayout(middle);
    lists->addLayout(right, 1);

    auto *bottom = new QHBoxLayout;
    bottom->addWidget(waitingButton);
    bottom->addStretch();
    bottom->addWidget(printButton);
    bottom->addWidget(closeButton);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(lists, 1);
    layout->addLayout(bottom);
    layout->addWidget(statusLine);
    servicesGrid->setMinimumSize(540, 300);
    printListGrid->setMinimumWidth(500);
    QHeaderView *printHeader = printListGrid->horizontalHeader();
    printHeader->moveSection(printHeader->visualIndex(ServiceColumn), 0);
    printHeader->moveSection(printHeader->visualIndex(HistoryColumn), 2);
    printHeader->setStretchLastSection(false);
    printHeader->setSectionResizeMode(SupplierColumn, QHeaderView::Stretch);
    printListGrid->setItemDelegateForColumn(HistoryColumn, new OneLineDelegate(Qt::ElideRight, printListGrid));
    // "…DEZEMBRO/2026": the end tells competences apart.
    printListGrid->setItemDelegateForColumn(PeriodColumn, new OneLineDelegate(Qt::ElideLeft, printListGrid));
    const QFontMetrics metrics = printListGrid->fontMetrics();
    printListGrid->setColumnWidth(ServiceColumn, metrics.horizontalAdvance(QStringLiteral("SERVIÇO")) + 16);
    printListGrid->setColumnWidth(HistoryColumn, metrics.horizontalAdvance(QStringLiteral("LIMPEZA D")) + 12);
    printListGrid->setColumnWidth(AmountColumn, metrics.horizontalAdvance(QStringLiteral("R$ 99.999,99")) + 12);
    printListGrid->setColumnWidth(PeriodColumn, metrics.horizontalAdvance(QStringLiteral("…SETEMBRO/2026")) + 20);
    resize(std::max(width(), 1200), std::max(height(), 560));
    setTabOrder(departmentBox, applyButton);
    setTabOrder(applyButton, servicesGrid);
    setTabOrder(servicesGrid, addButton);
    setTabOrder(addButton, printListGrid);
}

QVariant BatchWindow::serviceValue(const char *field) const
{
    if (!m_services)
        return {};
    const QModelIndex current = servicesGrid->currentIndex();
    if (!current.isValid())
        return {};
    return m_services->index(current.row(), m_services->column(QString::fromLatin1(field))).data();
}

void BatchWindow::applyDepartment()
{
    listServices();
    servicesGrid->setFocus();
}

void BatchWindow::listServices()
{
    const int i = departmentBox->currentIndex();
    const QString department = i >= 0 ? m_departments->index(i, 0).data().toString() : QString();
    servicesGrid->setModel(nullptr);
    if (i < 0) {
        m_services.reset();
        descriptionMemo->clear();
        return;
    }
    m_services.reset(ReceiptStore::services(m_db, department, m_kind));
    servicesGrid->setModel(m_services.get());
    const QueryModel *r = m_services.get();
    for (int c = 0; c < r->columnCount(); ++c)
        servicesGrid->setColumnHidden(c, true);
    // Shown in this order: the service's code, its supplier, the start of its
    // description (two services of one supplier told apart), the sector.
    const QList<QPair<QString, QString>> shown{{"Doc", "SERVIÇO"},
                                               {"NOME", "NOME"},
                                               {"Historico", "HISTÓRICO"},
                                               {"Setor", "EXECUTADO"}};
    QHeaderView *header = servicesGrid->horizontalHeader();
    const QFontMetrics metrics = servicesGrid->fontMetrics();
    for (int at = 0; at < shown.size(); ++at) {
        const int c = r->column(shown[at].first);
        servicesGrid->setColumnHidden(c, false);
        m_services->setHeaderData(c, Qt::Horizontal, shown[at].second);
        header->moveSection(header->visualIndex(c), at);
    }
    const int history = r->column(QStringLiteral("Historico"));
    servicesGrid->setItemDelegateForColumn(history, m_historyDelegate);
    servicesGrid->setColumnWidth(r->column(QStringLiteral("Doc")), metrics.horizontalAdvance(QStringLiteral("SERVIÇO")) + 16);
    servicesGrid->setColumnWidth(r->column(QStringLiteral("NOME")), metrics.horizontalAdvance(QStringLiteral("JOÃO BATISTA DA CONCE")));
    servicesGrid->setColumnWidth(history, metrics.horizontalAdvance(QStringLiteral("MANUTENÇÃO ELÉTRICA DO")));
    servicesGrid->setColumnWidth(r->column(QStringLiteral("Setor")), metrics.horizontalAdvance(QStringLiteral("NO POSTO DE SAÚ")));
    connect(servicesGrid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { currentServiceChanged(); });
    if (m_services->rowCount() > 0)
        servicesGrid->selectRow(0);
    currentServiceChanged();
}

void BatchWindow::currentServiceChanged()
{
    descriptionMemo->setPlainText(serviceValue("Historico").toString());
    statusLine->showMessage(AddHint);
}

void BatchWindow::addEntry()
{
    if (!m_services || !servicesGrid->currentIndex().isValid())
        return;
    const QString doc = serviceValue("Doc").toString();
    for (const BatchEntry &e : std::as_const(m_printList)) {
        if (e.Doc == doc) {
            statusLine->showMessage(QStringLiteral("Serviço já adicionado à lista de impressão..."));
            return;
        }
    }
    const QString outside = RecordChecks::percentageOutsideRange(
        serviceValue("Inss").toDouble(), serviceValue("Iss").toDouble(), serviceValue("BaseIR").toDouble(),
        serviceValue("BaseInss").toDouble());
    if (!outside.isEmpty()) {
        m_prompter.message(QStringLiteral("O serviço %1 tem %2. Corrija-o no cadastro de serviços.").arg(doc, outside));
        return;
    }
    m_details.setRent(m_kind == ReceiptKind::AluguelDeImoveis);
    if (runDialog(m_details) != QDialog::Accepted)
        return;
    // The supplier's dependants and the service's rates are read again when
    // the list is issued; a wrong count is said now, while the clerk is here.
    bool ok = false;
    const QString depText = serviceValue("DEP").toString();
    Q_UNUSED(depText.trimmed().toInt(&ok));
    if (!ok)
        throw InputError(QStringLiteral("'%1' não é um valor inteiro válido").arg(depText));

    BatchEntry e;
    e.Doc = doc;
    e.Descricao = serviceValue("NOME").toString();
    e.historico = serviceValue("Historico").toString();
    e.competencia = m_details.period();
    e.setor = serviceValue("Setor").toString();
    e.programa = serviceValue("programa").toString();
    e.payment.beneficiary = serviceValue("Fornecedor").toString();
    e.payment.payingSource = serviceValue("Secretaria").toString();
    e.payment.amount = m_details.amount();
    e.payment.date = m_details.issueDate();
    e.payment.kind = m_kind;
    e.payment.rentCharges = m_details.charges();
    m_printList.append(e);
    refreshPrintList(m_printList.size() - 1);
    printButton->setEnabled(true);
}

void BatchWindow::refreshPrintList(int current)
{
    const QLocale brazil(QLocale::Portuguese, QLocale::Brazil);
    m_printModel->setRowCount(0);
    Money total;
    for (const BatchEntry &e : std::as_const(m_printList)) {
        auto *amount = new QStandardItem(MoneyFormat::currency(e.payment.amount, brazil));
        amount->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        QList<QStandardItem *> row(PrintColumns);
        row[SupplierColumn] = new QStandardItem(e.Descricao);
        row[AmountColumn] = amount;
        row[PeriodColumn] = new QStandardItem(e.competencia);
        row[ServiceColumn] = new QStandardItem(e.Doc);
        row[HistoryColumn] = new QStandardItem(e.historico);
        for (int c : {SupplierColumn, PeriodColumn, HistoryColumn})
            row[c]->setToolTip(row[c]->text()); // the whole text, wherever the column cuts it
        m_printModel->appendRow(row);
        total += e.payment.amount;
    }
    printTotal->setText(m_printList.isEmpty()
                            ? QString()
                            : QStringLiteral("%1 %2 — Total: %3")
                                  .arg(m_printList.size())
                                  .arg(m_printList.size() == 1 ? QStringLiteral("recibo") : QStringLiteral("recibos"),
                                       MoneyFormat::currency(total, brazil)));
    // A row is always current, so "Excluir Selecionado" works without a click.
    if (!m_printList.isEmpty())
        printListGrid->selectRow(std::clamp(current, 0, int(m_printList.size()) - 1));
}

void BatchWindow::removeSelected()
{
    const QModelIndex current = printListGrid->currentIndex();
    if (m_printList.isEmpty() || !current.isValid())
        return;
    const BatchEntry &e = m_printList.at(current.row());
    const QString question = QStringLiteral("Excluir este recibo da lista de impressão?\n\n%1 — %2")
                                 .arg(e.Descricao, MoneyFormat::currency(e.payment.amount, QLocale(QLocale::Portuguese, QLocale::Brazil)));
    if (m_prompter.askDefaultNo(question) != Prompter::Answer::Yes)
        return;
    const int row = current.row();
    m_printList.removeAt(row);
    refreshPrintList(row);
}

void BatchWindow::removeAll()
{
    if (m_prompter.askDefaultNo(QStringLiteral("Limpar lista de impressão?")) != Prompter::Answer::Yes)
        return;
    m_printList.clear();
    refreshPrintList();
}

void BatchWindow::searchSuppliers()
{
    if (!searchSupplier)
        return;
    const QString supplier = searchSupplier();
    if (supplier.isEmpty() || !m_services)
        return;
    const int column = m_services->column(QStringLiteral("Fornecedor"));
    for (int r = 0; r < m_services->rowCount(); ++r) {
        if (m_services->index(r, column).data().toString() == supplier) {
            servicesGrid->selectRow(r);
            return;
        }
    }
}

const QString BatchWindow::NotPrintedMessage = QStringLiteral(
    "Os recibos foram gravados, mas não foram impressos: continuam aguardando impressão. Para imprimi-los, use "
    "\"A imprimir\" nesta janela.");

void BatchWindow::printReceipts()
{
    if (m_printList.isEmpty()) {
        m_prompter.message(QStringLiteral("Não existem recibos a serem impressos"));
        return;
    }
    // What the clerk typed; the services and suppliers are read again, with
    // the write lock held, by the same issuing as a batch file's.
    QList<TypedReceipt> typed;
    typed.reserve(m_printList.size());
    for (const BatchEntry &e : std::as_const(m_printList))
        typed << TypedReceipt{e.Doc, e.payment.payingSource, e.payment.amount, e.payment.date, e.competencia,
                              e.payment.rentCharges};
    std::unique_ptr<QProgressDialog> progress;
    if (m_printList.size() > 20) {
        progress = std::make_unique<QProgressDialog>(QStringLiteral("Gerando recibos..."), QStringLiteral("Cancelar"),
                                                     0, m_printList.size(), this);
        progress->setWindowTitle(windowTitle());
        progress->setWindowModality(Qt::WindowModal);
        progress->setMinimumDuration(300);
    }
    if (!m_issuer)
        m_issuer = std::make_unique<BatchIssue::Issuer>(m_db);
    // One transaction: the whole list is stored, or nothing (a failure, a
    // service changed since it was listed, or the user stopping it) and the
    // list stays as it was.
    const BatchIssue::Outcome issued = m_issuer->issue(m_kind, typed, [&](int done, int total) {
        if (!progress)
            return true;
        progress->setMaximum(total);
        progress->setValue(done);
        return !progress->wasCanceled();
    });
    progress.reset();
    if (!issued.errors.isEmpty()) {
        m_prompter.message(QStringLiteral("Nenhum recibo foi gravado: o cadastro mudou depois que a lista foi "
                                          "feita.\n\n%1\n\nCorrija a lista e imprima de novo.")
                               .arg(issued.errors.join(u'\n')));
        return;
    }
    if (issued.receipts.isEmpty())
        return;
    m_printList.clear();
    refreshPrintList();

    // This run's receipts only, marked only when the printer accepted them or
    // their PDF was written; otherwise they wait on this kind's list.
    QStringList codes;
    for (const StoredReceipt &r : issued.receipts)
        codes << r.code;
    const Printout printout = ReceiptPrintouts::receipts(m_db, codes);
    const LayoutRunner::Outcome outcome = printWaiting ? printWaiting(printout) : LayoutRunner::Outcome::Output;
    if (outcome != LayoutRunner::Outcome::Output) {
        m_prompter.message(NotPrintedMessage);
        clearAfterRun(QStringLiteral("Recibos gravados, aguardando impressão."));
        return;
    }
    for (const QString &missing : ReceiptStore::markPrinted(m_db, printout.codes())) {
        Q_UNUSED(missing);
        m_prompter.message(QStringLiteral("recibo não encontrado"));
    }
    clearAfterRun(QStringLiteral("Recibos gerados com sucesso..."));
}

void BatchWindow::showWaiting()
{
    WaitingReceiptsDialog dialog(m_db, m_prompter, m_kind, this);
    dialog.print = printWaiting;
    runDialog(dialog);
}

void BatchWindow::clearAfterRun(const QString &status)
{
    statusLine->showMessage(status);
    m_printList.clear();
    refreshPrintList();
    servicesGrid->setModel(nullptr);
    m_services.reset();
    descriptionMemo->clear();
    departmentBox->setFocus();
    printButton->setEnabled(false);
}

bool BatchWindow::canClose()
{
    // ESC, "Fechar" or the title bar would lose the typed list.
    return m_printList.isEmpty()
        || m_prompter.askDefaultNo(QStringLiteral("Descartar a lista de impressão?")) == Prompter::Answer::Yes;
}

bool BatchWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == servicesGrid && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            guarded(m_prompter, [this] { addEntry(); });
            return true;
        }
    }
    if (watched == printListGrid && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Delete) {
        guarded(m_prompter, [this] { removeSelected(); });
        return true;
    }
    return WorkingDialog::eventFilter(watched, event);
}

void BatchWindow::windowClosing()
{
    servicesGrid->setModel(nullptr);
    m_services.reset();
}
