#include "receiptlistwindow.h"
#include "data/strcon.h"
#include <QRegularExpressionValidator>
#include <QSortFilterProxyModel>
#include "data/dates.h"

#include "data/dberror.h"
#include "data/prompter.h"
#include "data/ui/currencyedit.h"
#include "data/ui/dataentry.h"
#include "data/ui/dateedit.h"
#include "data/ui/errorguard.h"
#include "data/ui/lookupbox.h"
#include "data/ui/rowshading.h"
#include "history/receiptlistprintouts.h"
#include "layout/ui/layoutrunner.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QStatusBar>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Shades even rows and shows money and dates the pt-BR way.
class GridDelegate : public RowShadingDelegate
{
public:
    enum class Format { Text, Money, Date };
    GridDelegate(Format format, QObject *parent) : RowShadingDelegate(parent), m_format(format) {}

    QString displayText(const QVariant &value, const QLocale &locale) const override
    {
        switch (m_format) {
        case Format::Money:
            return value.isNull() ? QString()
                                  : MoneyFormat::currency(Money::fromReais(value.toDouble()),
                                                          QLocale(QLocale::Portuguese, QLocale::Brazil));
        case Format::Date: {
            const QDate d = Dates::fromStored(value);
            return d.isValid() ? Dates::typed(d) : value.toString();
        }
        case Format::Text:
            break;
        }
        return RowShadingDelegate::displayText(value, locale);
    }

    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        RowShadingDelegate::initStyleOption(option, index);
        if (m_format == Format::Money)
            option->displayAlignment = Qt::AlignRight | Qt::AlignVCenter;
    }

private:
    Format m_format;
};

} // namespace

ReceiptListWindow::ReceiptListWindow(const Database &db, Prompter &prompter, ReceiptListConfig config, QWidget *parent)
    : WorkingDialog(parent), m_db(db), m_prompter(prompter), m_config(std::move(config))
{
    setWindowTitle(m_config.title);
    m_secModel.reset(ReceiptList::lookupModel(m_db, ReceiptList::Lookup::Departments));
    m_secondModel.reset(ReceiptList::lookupModel(
        m_db, m_config.second == ReceiptListConfig::Second::Supplier ? ReceiptList::Lookup::Suppliers
                                                                     : ReceiptList::Lookup::Classifications));
    buildUi();
    if (m_config.requireSupplier) {
        // A report of one supplier: "TODOS" is not offered.
        auto *chosen = new QSortFilterProxyModel(rxForn);
        chosen->setSourceModel(m_secondModel.get());
        chosen->setFilterKeyColumn(0);
        chosen->setFilterRegularExpression(QRegularExpression(
            QStringLiteral("^(?!%1$)").arg(QRegularExpression::escape(ReceiptList::Empty))));
        rxForn->setModel(chosen);
        rxForn->setModelColumn(1);
        rxForn->setCurrentIndex(-1);
        rxForn->setPlaceholderText(QStringLiteral("(escolha o fornecedor)"));
    }
    fromDateEdit->setDate(QDate::currentDate().addDays(-30));
    toDateEdit->setDate(QDate::currentDate());
    connect(applyButton, &QPushButton::clicked, this, [this] { guarded(m_prompter, [this] { applyFilter(); }); });
    connect(actionButton, &QPushButton::clicked, this, [this] { guarded(m_prompter, [this] { runAction(); }); });
    connect(closeButton, &QPushButton::clicked, this, &QDialog::close);
    connect(receiptsGrid->horizontalHeader(), &QHeaderView::sectionResized, this, [this](int logical, int, int size) {
        if (!m_placingColumns && m_model && logical < m_model->record().count() && !receiptsGrid->isColumnHidden(logical))
            m_columnWidths.insert(m_model->record().fieldName(logical), size);
    });
    DataEntryConventions::install(this);
    rxSec->setFocus();
}

ReceiptListWindow::~ReceiptListWindow()
{
    receiptsGrid->setModel(nullptr);
}

void ReceiptListWindow::buildUi()
{
    rxSec = lookupBox(this, "rxSec", m_secModel.get());
    QComboBox *second = lookupBox(this, m_config.second == ReceiptListConfig::Second::Supplier ? "rxForn" : "rxProg",
                                  m_secondModel.get());
    (m_config.second == ReceiptListConfig::Second::Supplier ? rxForn : rxProg) = second;
    fromDateEdit = new DateEdit(this);
    fromDateEdit->setObjectName(QStringLiteral("fromDateEdit"));
    toDateEdit = new DateEdit(this);
    toDateEdit->setObjectName(QStringLiteral("toDateEdit"));
    applyButton = new QPushButton(QStringLiteral("&Aplicar"), this);
    applyButton->setObjectName(QStringLiteral("applyButton"));
    actionButton = new QPushButton(m_config.actionCaption, this);
    actionButton->setObjectName(QStringLiteral("actionButton"));
    closeButton = new QPushButton(QStringLiteral("&Fechar"), this);
    closeButton->setObjectName(QStringLiteral("closeButton"));
    for (QPushButton *b : {applyButton, closeButton, actionButton})
        b->setAutoDefault(true);

    // Filter panel.
    auto *panel = new QGridLayout;
    int row = 0;
    auto addBox = [&](const QString &label, QWidget *box) {
        panel->addWidget(new QLabel(label, this), row++, 0, 1, 4);
        panel->addWidget(box, row++, 0, 1, 4);
    };
    const QString secLabel = QStringLiteral("Selecione a secretaria");
    if (m_config.second == ReceiptListConfig::Second::Supplier) {
        if (m_config.supplierAboveDepartment) {
            addBox(QStringLiteral("Selecione o Fornecedor"), rxForn);
            addBox(secLabel, rxSec);
        } else {
            addBox(secLabel, rxSec);
            addBox(QStringLiteral("Selecione o Fornecedor"), rxForn);
        }
    } else {
        addBox(secLabel, rxSec);
        if (m_config.kindBox) {
            kindBox = new QComboBox(this);
            kindBox->setObjectName(QStringLiteral("kindBox"));
            kindBox->setEditable(true);
            kindBox->setInsertPolicy(QComboBox::NoInsert);
            kindBox->addItems({"TODOS", "ALUGUEL DE IMÓVEIS", "SERVIÇOS", "TRANSPORTES", "VIAGENS"});
            kindBox->setCurrentIndex(0);
            addBox(QStringLiteral("Tipo:"), kindBox);
        }
        addBox(QStringLiteral("Classificação:"), rxProg);
    }
    if (m_config.view == ReceiptList::View::Reprint || m_config.view == ReceiptList::View::Maintenance) {
        codeEdit = new QLineEdit(this);
        codeEdit->setObjectName(QStringLiteral("codeEdit"));
        codeEdit->setMaxLength(6);
        codeEdit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,6}")), codeEdit));
        codeEdit->setStatusTip(QStringLiteral("Informe o número de um recibo para encontrá-lo, qualquer que seja o período"));
        panel->addWidget(new QLabel(QStringLiteral("Recibo nº"), this), row, 0);
        panel->addWidget(codeEdit, row++, 1);
    }
    panel->addWidget(new QLabel(QStringLiteral("Período: de"), this), row, 0);
    panel->addWidget(fromDateEdit, row, 1);
    panel->addWidget(new QLabel(QStringLiteral("a"), this), row, 2);
    panel->addWidget(toDateEdit, row, 3);
    panel->addWidget(applyButton, row, 4);
    panel->setColumnStretch(5, 1);

    receiptsGrid = new QTableView(this);
    receiptsGrid->setObjectName(QStringLiteral("receiptsGrid"));
    receiptsGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    receiptsGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Reprint prints the rows selected, or every row listed when none is.
    receiptsGrid->setSelectionMode(m_config.view == ReceiptList::View::Reprint ? QAbstractItemView::ExtendedSelection
                                                                          : QAbstractItemView::SingleSelection);
    receiptsGrid->verticalHeader()->setDefaultSectionSize(receiptsGrid->fontMetrics().height() + 6);
    receiptsGrid->verticalHeader()->hide();
    // Room for a department's and a supplier's whole names beside the date
    // and the amount (the columns are sized to the list).
    receiptsGrid->setMinimumSize(std::max(720, receiptsGrid->fontMetrics().horizontalAdvance(QString(128, u'0'))), 300);
    QPalette p = receiptsGrid->palette();
    p.setColor(QPalette::Base, p.color(QPalette::ToolTipBase));
    receiptsGrid->setPalette(p);

    statusLine = new QStatusBar(this);
    statusLine->setObjectName(QStringLiteral("statusLine"));
    statusLine->setSizeGripEnabled(false);

    auto *layout = new QVBoxLayout(this);
    if (m_config.view == ReceiptList::View::Reprint) {
        // Reprint: the buttons stand beside the panel.
        auto *top = new QHBoxLayout;
        top->addLayout(panel, 1);
        auto *side = new QVBoxLayout;
        side->addWidget(actionButton);
        side->addWidget(closeButton);
        side->addStretch();
        top->addLayout(side);
        layout->addLayout(top);
        layout->addWidget(receiptsGrid, 1);
    } else {
        layout->addLayout(panel);
        layout->addWidget(receiptsGrid, 1);
        auto *bottom = new QHBoxLayout;
        auto *buttons = new QHBoxLayout;
        buttons->addWidget(actionButton);
        buttons->addWidget(closeButton);
        bottom->addLayout(buttons);
        bottom->addStretch();
        auto makeTotal = [this](const char *name) {
            auto *e = new CurrencyEdit(this);
            e->setObjectName(QString::fromLatin1(name));
            e->makeTotalBox();
            e->setValue(Money());
            return e;
        };
        if (m_config.totals == ReceiptListConfig::Totals::Total) {
            totalEdit = makeTotal("totalEdit");
            bottom->addWidget(new QLabel(QStringLiteral("Total"), this));
            bottom->addWidget(totalEdit);
        } else if (m_config.totals == ReceiptListConfig::Totals::Taxes) {
            irrfTotalEdit = makeTotal("irrfTotalEdit");
            inssTotalEdit = makeTotal("inssTotalEdit");
            issTotalEdit = makeTotal("issTotalEdit");
            sestSenatTotalEdit = makeTotal("sestSenatTotalEdit");
            totalEdit = makeTotal("totalEdit");
            auto *totals = new QGridLayout;
            const QList<QPair<QString, CurrencyEdit *>> boxes{
                {QStringLiteral("Valor Total de IRRF"), irrfTotalEdit},
                {QStringLiteral("Valor total de INSS"), inssTotalEdit},
                {QStringLiteral("Valor total de ISS"), issTotalEdit},
                {QStringLiteral("Valor total de SEST/SENAT"), sestSenatTotalEdit},
                {QStringLiteral("Valor total dos serviços"), totalEdit}};
            for (int i = 0; i < boxes.size(); ++i) {
                totals->addWidget(new QLabel(boxes[i].first, this), i, 0, Qt::AlignRight);
                totals->addWidget(boxes[i].second, i, 1);
            }
            bottom->addLayout(totals);
        }
        layout->addLayout(bottom);
    }
    layout->addWidget(statusLine);

    // Focus: department, supplier (or kind, classification), start, end.
    QList<QWidget *> order{rxSec};
    if (rxForn)
        order << rxForn;
    if (kindBox)
        order << kindBox;
    if (rxProg)
        order << rxProg;
    order << fromDateEdit->lineEdit() << toDateEdit->lineEdit();
    if (codeEdit)
        order << codeEdit;
    order << applyButton;
    for (int i = 0; i + 1 < order.size(); ++i)
        setTabOrder(order[i], order[i + 1]);
}

ReceiptList::Filter ReceiptListWindow::currentFilter() const
{
    ReceiptList::Filter f;
    f.department = chosenCode(rxSec);
    f.second = chosenCode(rxForn ? rxForn : rxProg);
    f.from = fromDateEdit->date();
    f.to = toDateEdit->date();
    if (kindBox) {
        f.byKind = true;
        f.kind = kindBox->currentText();
    }
    if (codeEdit && !codeEdit->text().trimmed().isEmpty())
        f.codes = {StrCon::PadCode(codeEdit->text().trimmed())};
    return f;
}

void ReceiptListWindow::applyFilter()
{
    if (m_config.requireSupplier && chosenCode(rxForn) == ReceiptList::Empty) {
        m_prompter.message(QStringLiteral("Por favor, selecione um fornecedor"), QStringLiteral("!"));
        rxForn->setFocus();
        return;
    }
    if (m_config.dateCheck == ReceiptListConfig::DateCheck::Strict
        && (!fromDateEdit->date().isValid() || !toDateEdit->date().isValid())) {
        m_prompter.message(QStringLiteral("Datas inválidas!\nInforme uma data válida."), QStringLiteral("!"));
        fromDateEdit->setFocus();
        return;
    }
    if (m_config.errors == ReceiptListConfig::Errors::Swallowed) {
        try {
            apply();
        } catch (const DbError &) {
            // this window reports nothing past the date check
        }
    } else {
        apply();
    }
}

void ReceiptListWindow::apply()
{
    clearList();
    const ReceiptList::Filter filter = currentFilter();
    std::unique_ptr<QSqlQueryModel> model(ReceiptList::model(m_db, ReceiptList::columnsOf(m_config.view), filter));
    m_totals = ReceiptList::totals(m_db, ReceiptList::columnsOf(m_config.view), filter);
    m_listedFilter = filter;
    m_listed = true;
    showList(std::move(model));
    m_heading = HeadingRow{rxSec->currentText(), (rxForn ? rxForn : rxProg)->currentText(), filter.from, filter.to};
    showTotals();
}

void ReceiptListWindow::clearList()
{
    m_listed = false;
    m_totals = {};
    receiptsGrid->setModel(nullptr);
    m_model.reset();
    showTotals();
}

void ReceiptListWindow::showList(std::unique_ptr<QSqlQueryModel> model)
{
    m_placingColumns = true; // the resizes below are ours, not the user's
    m_model = std::move(model);
    receiptsGrid->setModel(m_model.get());
    const QSqlRecord record = m_model->record();
    QHeaderView *header = receiptsGrid->horizontalHeader();
    for (int c = 0; c < record.count(); ++c)
        receiptsGrid->setColumnHidden(c, true);
    int visual = 0;
    for (const auto &[field, heading] : ReceiptList::gridColumns(m_config.view)) {
        const int c = record.indexOf(field);
        if (c < 0)
            continue;
        receiptsGrid->setColumnHidden(c, false);
        m_model->setHeaderData(c, Qt::Horizontal, heading);
        const auto format = ReceiptList::isMoneyField(field) ? GridDelegate::Format::Money
            : field.compare(QStringLiteral("Data"), Qt::CaseInsensitive) == 0 ? GridDelegate::Format::Date
                                                                                : GridDelegate::Format::Text;
        receiptsGrid->setItemDelegateForColumn(c, new GridDelegate(format, receiptsGrid));
        header->moveSection(header->visualIndex(c), visual++);
    }
    header->setDefaultAlignment(m_config.centredHeaders ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignVCenter);
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setStretchLastSection(true);
    // Every list is measured (an empty first list does not fix narrow widths
    // for the next); a later Aplicar or a deletion does not shrink a column to
    // a shorter list, and a width the user set is kept.
    receiptsGrid->resizeColumnsToContents();
    for (int c = 0; c < record.count(); ++c) {
        if (receiptsGrid->isColumnHidden(c))
            continue;
        const QString field = record.fieldName(c);
        const int measured = std::max(receiptsGrid->columnWidth(c), m_measuredWidths.value(field));
        m_measuredWidths.insert(field, measured);
        receiptsGrid->setColumnWidth(c, m_columnWidths.value(field, measured));
    }
    m_placingColumns = false;
    if (m_model->rowCount() > 0) {
        if (m_config.view == ReceiptList::View::Reprint)
            receiptsGrid->selectionModel()->setCurrentIndex(m_model->index(0, 0), QItemSelectionModel::NoUpdate);
        else
            receiptsGrid->selectRow(0);
    }
}

void ReceiptListWindow::showTotals()
{
    if (totalEdit)
        totalEdit->setValue(m_totals.total);
    if (irrfTotalEdit)
        irrfTotalEdit->setValue(m_totals.irrf);
    if (inssTotalEdit)
        inssTotalEdit->setValue(m_totals.inss);
    if (issTotalEdit)
        issTotalEdit->setValue(m_totals.iss);
    if (sestSenatTotalEdit)
        sestSenatTotalEdit->setValue(m_totals.sestSenat);
}

QVariant ReceiptListWindow::currentValue(const QString &field) const
{
    if (!m_model)
        return {};
    const QModelIndex current = receiptsGrid->currentIndex();
    if (!current.isValid())
        return {};
    return m_model->index(current.row(), m_model->record().indexOf(field)).data();
}

QString ReceiptListWindow::selectedCode() const
{
    if (!m_model)
        return {};
    const QModelIndex current = receiptsGrid->currentIndex();
    if (!current.isValid())
        return {};
    return m_model->index(current.row(), m_model->record().indexOf(QStringLiteral("Cod"))).data().toString();
}

void ReceiptListWindow::runAction()
{
    if (!m_listed || m_totals.count == 0) {
        m_prompter.message(m_config.nothingToPrint, QStringLiteral("!"));
        return;
    }
    ReceiptList::Filter reprinted = m_listedFilter;
    if (m_config.view == ReceiptList::View::Reprint) {
        QStringList codes;
        const int cod = m_model->record().indexOf(QStringLiteral("Cod"));
        for (const QModelIndex &row : receiptsGrid->selectionModel()->selectedRows())
            codes << m_model->index(row.row(), cod).data().toString();
        if (!codes.isEmpty())
            reprinted.codes = codes;
    }
    const Printout printout = m_config.view == ReceiptList::View::Reprint
        ? ReceiptList::reprint(m_db, reprinted)
        : ReceiptList::periodReport(m_db, m_config.view, m_listedFilter, m_heading.secretaria, m_heading.fornecedor);
    const bool reprint = m_config.view == ReceiptList::View::Reprint;
    if (runPrintout) {
        runPrintout(printout);
        if (reprint)
            ReceiptList::recordReprint(m_db, printout.codes());
    } else if (LayoutRunner(m_prompter, this).run(printout.layoutFile, printout.views) == LayoutRunner::Outcome::Output
               && reprint) {
        ReceiptList::recordReprint(m_db, printout.codes());
    }
}
