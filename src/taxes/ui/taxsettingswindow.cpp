#include "taxsettingswindow.h"

#include "data/dates.h"
#include "data/dberror.h"
#include "data/prompter.h"
#include "data/ui/errorguard.h"
#include "registries/fieldtext.h"
#include "registries/ui/fieldformats.h"
#include "taxes/taxrulestore.h"

#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyle>
#include <QTableWidget>
#include <QToolButton>

namespace {

QString money(const Decimal &value)
{
    return FieldText::currency(value.toDouble());
}

// The top of the table's exempt band, the figure that tells its tables apart.
QString exemptBand(const TaxRuleSet &set)
{
    for (const IrBracket &b : set.brackets) {
        if (b.Alicota.isZero())
            return money(b.Teto);
    }
    return QString();
}

} // namespace

TaxSettingsWindow::TaxSettingsWindow(const Database &db, Prompter &prompter, QWidget *parent)
    : RegistryWindow(db, prompter,
                     {.title = QStringLiteral("Zelvarin - Config. de Tributos"),
                      .table = QStringLiteral("tbVigencias"),
                      .fields = {QStringLiteral("Desde"), QStringLiteral("Inss"), QStringLiteral("Dep"),
                                 QStringLiteral("InssMes"), QStringLiteral("DescSimp"), QStringLiteral("RedIsento"),
                                 QStringLiteral("RedLimite"), QStringLiteral("RedA"), QStringLiteral("RedB"),
                                 QStringLiteral("RedMax"), QStringLiteral("MinIRRF"), QStringLiteral("Sest"),
                                 QStringLiteral("Senat"), QStringLiteral("SestTeto")},
                      .newAndDelete = false,
                      .cancelKey = false,
                      .keyLegend = false},
                     parent)
{
    setObjectName(QStringLiteral("taxSettingsWindow"));

    newSetButton = addBarButton("newSetButton", QStringLiteral("Nova &vigência"), QStyle::SP_FileIcon, Qt::Key_F2);
    newSetButton->setToolTip(QStringLiteral("Nova vigência, copiada da última - F2"));
    connect(newSetButton, &QToolButton::clicked, this, [this] { guarded(m_prompter, [this] { newRuleSet(); }); });

    setList = new QTableWidget(0, 7, this);
    setList->setObjectName(QStringLiteral("setList"));
    setList->setHorizontalHeaderLabels({QStringLiteral("Vigência desde"), QStringLiteral("Limite de INSS"),
                                        QStringLiteral("Dependente"), QStringLiteral("Desc. simplificado"),
                                        QStringLiteral("Faixa isenta até"), QStringLiteral("Redução - isento até"),
                                        QStringLiteral("Em recibos")});
    setList->verticalHeader()->hide();
    setList->horizontalHeader()->setStretchLastSection(true);
    setList->setSelectionBehavior(QAbstractItemView::SelectRows);
    setList->setSelectionMode(QAbstractItemView::SingleSelection);
    setList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    setList->setTabKeyNavigation(false);
    setList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setList->verticalHeader()->setDefaultSectionSize(setList->fontMetrics().height() + 6);
    // Room for six sets; more scroll.
    setList->setFixedHeight(setList->horizontalHeader()->sizeHint().height()
                            + 6 * setList->verticalHeader()->defaultSectionSize() + 2 * setList->frameWidth());
    QGridLayout *listGrid = addSection(QStringLiteral("Vigências"));
    listGrid->addWidget(setList, 0, 0);
    connect(setList, &QTableWidget::currentCellChanged, this, [this](int row) { showSet(row); });

    sinceEdit = makeEdit("sinceEdit");
    bindField(sinceEdit, QStringLiteral("Desde"),
              QStringLiteral("Os valores valem para os recibos desta data até a véspera da vigência seguinte"),
              FieldFormats::date(sinceEdit), false);
    sinceEdit->setReadOnly(true);
    sinceEdit->setFocusPolicy(Qt::ClickFocus);
    inssCeilingEdit = makeEdit("inssCeilingEdit");
    dependantDeductionEdit = makeEdit("dependantDeductionEdit");
    bindField(inssCeilingEdit, QStringLiteral("Inss"), QStringLiteral("Valor máximo de recolhimento de INSS por mês"),
              FieldFormats::money());
    bindField(dependantDeductionEdit, QStringLiteral("Dep"), QStringLiteral("Desconto por dependente no IR"), FieldFormats::money());

    QGridLayout *grid = addSection(QStringLiteral("Informações do tributo"));
    grid->addWidget(new QLabel(QStringLiteral("Vigência desde:"), this), 0, 0);
    grid->addWidget(sinceEdit, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Limite de INSS:"), this), 1, 0);
    grid->addWidget(inssCeilingEdit, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Valor Dependente:"), this), 2, 0);
    grid->addWidget(dependantDeductionEdit, 2, 1);
    grid->setColumnStretch(1, 1);
    inssCeilingEdit->setMinimumWidth(220);

    // Each rule is switched off by a zero.
    enum class Kind { Money, Number, Percent };
    struct Rule
    {
        QLineEdit *&edit;
        const char *name;
        const char *field;
        const char *label;
        const char *hint;
        Kind kind;
    };
    const Rule rules[] = {
        {inssMesEdit, "inssMesEdit", "InssMes", "INSS do mês (1 ou 0):",
         "INSS do mês: 1 deduz do IR o INSS de todos os recibos do mês; 0 só o deste recibo", Kind::Number},
        {descSimpEdit, "descSimpEdit", "DescSimp", "Desconto simplificado:",
         "Desconto simplificado mensal: usado quando supera INSS e dependentes (0 desliga)", Kind::Money},
        {redIsentoEdit, "redIsentoEdit", "RedIsento", "Redução - isento até:",
         "Redução do IR (Lei 15.270/2025): renda do mês até este valor tem o IR reduzido em até o máximo abaixo",
         Kind::Money},
        {redLimiteEdit, "redLimiteEdit", "RedLimite", "Redução - limite:",
         "Redução do IR (Lei 15.270/2025): renda do mês até este valor tem redução (0 desliga a redução)", Kind::Money},
        {redAEdit, "redAEdit", "RedA", "Redução - parcela fixa:",
         "Redução do IR (Lei 15.270/2025): redução = parcela fixa - fator x renda do mês", Kind::Money},
        {redBEdit, "redBEdit", "RedB", "Redução - fator da renda:",
         "Redução do IR (Lei 15.270/2025): fator que multiplica a renda do mês", Kind::Number},
        {redMaxEdit, "redMaxEdit", "RedMax", "Redução - máximo até o limite de isenção:",
         "Redução do IR (Lei 15.270/2025): a redução de quem ganha até o valor isento (0 = todo o IR)", Kind::Money},
        {minIrrfEdit, "minIrrfEdit", "MinIRRF", "IR mínimo retido:",
         "IR mínimo (Lei 9.430/1996, art. 67): IR deste valor ou menos não é retido (0 desliga)", Kind::Money},
        {sestEdit, "sestEdit", "Sest", "SEST (transporte):",
         "SEST (Lei 8.706/1993, art. 7): % da base de INSS retido dos recibos de transporte (0 desliga)", Kind::Percent},
        {senatEdit, "senatEdit", "Senat", "SENAT (transporte):",
         "SENAT (Lei 8.706/1993, art. 7): % da base de INSS retido dos recibos de transporte (0 desliga)", Kind::Percent},
        {sestTetoEdit, "sestTetoEdit", "SestTeto", "SEST/SENAT limitados ao teto (1 ou 0):",
         "SEST/SENAT limitados ao teto (Lei 8.212/1991, art. 28, III e § 5º): 1 só sobre a parte da base de INSS que "
         "cabe no limite do mês; 0 sobre toda a base",
         Kind::Number},
    };
    QGridLayout *rulesGrid = addSection(QStringLiteral("Regras em vigor"));
    QWidget *previous = dependantDeductionEdit;
    int row = 0;
    for (const Rule &r : rules) {
        r.edit = makeEdit(r.name);
        bindField(r.edit, QString::fromLatin1(r.field), QString::fromUtf8(r.hint),
                  r.kind == Kind::Money    ? FieldFormats::money()
                  : r.kind == Kind::Number ? FieldFormats::number()
                                           : FieldFormats::percent());
        rulesGrid->addWidget(new QLabel(QString::fromUtf8(r.label), this), row, 0);
        rulesGrid->addWidget(r.edit, row++, 1);
        setTabOrder(previous, r.edit);
        previous = r.edit;
    }
    rulesGrid->setColumnStretch(1, 1);
    setTabOrder(setList, inssCeilingEdit);
    setTabOrder(inssCeilingEdit, dependantDeductionEdit);

    finishSetup();
    // The latest set, the one new receipts use.
    fillSetList();
    m_table.last();
    showRecord();
    setList->setFocus(Qt::OtherFocusReason);
}

void TaxSettingsWindow::fillSetList()
{
    const TaxRuleSets sets = TaxRuleStore::load(m_db);
    const QSignalBlocker blocker(setList);
    setList->setRowCount(0);
    m_setDates.clear();
    for (const TaxRuleSet &set : sets.sets()) {
        const TaxParameters &p = set.parameters;
        const int row = setList->rowCount();
        setList->insertRow(row);
        const QStringList cells{Dates::typed(set.since),
                                money(p.inssCeiling),
                                money(p.dependantDeduction),
                                p.simplifiedDiscount.isZero() ? QStringLiteral("não") : money(p.simplifiedDiscount),
                                exemptBand(set),
                                p.reductionLimit.isZero() ? QStringLiteral("não") : money(p.reductionExempt),
                                TaxRuleStore::isUsed(m_db, set.since) ? QStringLiteral("Sim") : QStringLiteral("Não")};
        for (int column = 0; column < cells.size(); ++column) {
            auto *item = new QTableWidgetItem(cells[column]);
            if (column > 0 && column < cells.size() - 1)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            setList->setItem(row, column, item);
        }
        m_setDates << set.since;
    }
    setList->resizeColumnsToContents();
    // Every column in sight: the window widens to the list.
    int width = 2 * setList->frameWidth() + setList->verticalScrollBar()->sizeHint().width();
    for (int column = 0; column < setList->columnCount(); ++column)
        width += setList->columnWidth(column);
    setList->setMinimumWidth(width);
}

void TaxSettingsWindow::showSet(int row)
{
    if (editing() || row < 0 || row >= m_setDates.size())
        return;
    m_table.locate(QStringLiteral("Desde"), m_setDates[row]);
    showRecord();
}

void TaxSettingsWindow::recordShown()
{
    setList->setEnabled(!editing());
    const int row = static_cast<int>(m_setDates.indexOf(m_table.date(QStringLiteral("Desde"))));
    if (row >= 0 && row != setList->currentRow()) {
        const QSignalBlocker blocker(setList);
        setList->setCurrentCell(row, 0);
    }
}

void TaxSettingsWindow::newRuleSet()
{
    if (editing())
        return;
    const QDate latest = m_setDates.isEmpty() ? QDate() : m_setDates.last();
    // Each January's set, as a rule.
    QDate proposal(QDate::currentDate().year(), 1, 1);
    if (latest.isValid() && proposal <= latest)
        proposal = QDate(latest.year() + 1, 1, 1);
    QString typed = Dates::typed(proposal);
    if (!m_prompter.inputQuery(QStringLiteral("Zelvarin - Nova vigência"), QStringLiteral("Vigência desde (dd/mm/aaaa):"), typed))
        return;
    const QDate since = Dates::fromTyped(typed);
    if (!since.isValid()) {
        refuse(QStringLiteral("Informe a data da nova vigência como dd/mm/aaaa"), setList);
        return;
    }
    // Receipts already issued from that date were computed with the latest
    // set: a set beginning before them could never be changed.
    if (latest.isValid() && since > latest && TaxRuleStore::isUsed(m_db, since)) {
        refuse(QStringLiteral("Já há recibos emitidos a partir de %1, calculados com a vigência de %2: "
                              "a nova vigência deve começar depois deles.")
                   .arg(Dates::typed(since), Dates::typed(latest)),
               setList);
        return;
    }
    try {
        TaxRuleStore::addCopyOfLatest(m_db, since);
    } catch (const DbError &error) {
        refuse(error.message(), setList);
        return;
    }
    fillSetList();
    m_table.locate(QStringLiteral("Desde"), since);
    showRecord();
    editRecord();
}

bool TaxSettingsWindow::mayEdit()
{
    const QDate since = m_table.date(QStringLiteral("Desde"));
    if (!TaxRuleStore::isUsed(m_db, since))
        return true;
    return refuse(QStringLiteral("A vigência de %1 já foi usada em recibos e não pode ser alterada: os recibos "
                                 "guardam o que foi calculado com ela. Para valores novos a partir de uma data, "
                                 "use \"Nova vigência\".")
                      .arg(Dates::typed(since)),
                  setList);
}

bool TaxSettingsWindow::validateRecord()
{
    if (controlText(inssCeilingEdit).trimmed().isEmpty())
        return refuse(QStringLiteral("Informe o limite de INSS"), inssCeilingEdit);
    const QString inssMes = controlText(inssMesEdit).trimmed();
    if (!inssMes.isEmpty() && inssMes != u'0' && inssMes != u'1')
        return refuse(QStringLiteral("INSS do mês: informe 1 (todo o INSS do mês) ou 0 (só o do recibo)"), inssMesEdit);
    const QString sestTeto = controlText(sestTetoEdit).trimmed();
    if (!sestTeto.isEmpty() && sestTeto != u'0' && sestTeto != u'1')
        return refuse(QStringLiteral("SEST/SENAT limitados ao teto: informe 1 (só a base dentro do teto) ou 0 (toda a base)"),
                      sestTetoEdit);
    if (const TaxParameterProblem problem = parametersProblem(typedSet().parameters); !problem.message.isEmpty()) {
        QWidget *control = inssCeilingEdit;
        for (QLineEdit *edit : findChildren<QLineEdit *>()) {
            if (m_binder.fieldOf(edit) == problem.column)
                control = edit;
        }
        return refuse(problem.message, control);
    }
    return confirm(inssCeilingEdit);
}

TaxRuleSet TaxSettingsWindow::typedSet() const
{
    auto decimal = [this](const char *field) { return Decimal::fromDouble(m_table.number(QString::fromLatin1(field))); };
    TaxRuleSet set;
    set.since = m_table.date(QStringLiteral("Desde"));
    TaxParameters &p = set.parameters;
    p.inssCeiling = decimal("Inss");
    p.dependantDeduction = decimal("Dep");
    p.monthInss = m_table.number(QStringLiteral("InssMes")) != 0;
    p.simplifiedDiscount = decimal("DescSimp");
    p.reductionExempt = decimal("RedIsento");
    p.reductionLimit = decimal("RedLimite");
    p.reductionA = decimal("RedA");
    p.reductionB = decimal("RedB");
    p.reductionMax = decimal("RedMax");
    p.minimumIrrf = decimal("MinIRRF");
    p.sest = decimal("Sest");
    p.senat = decimal("Senat");
    p.sestWithinCeiling = m_table.number(QStringLiteral("SestTeto")) != 0;
    return set;
}

void TaxSettingsWindow::postRecord()
{
    // Through the store, which refuses a set that receipts began to use since
    // it was opened for editing.
    TaxRuleStore::update(m_db, typedSet());
    m_table.cancel();
    m_table.refresh();
    fillSetList();
}
