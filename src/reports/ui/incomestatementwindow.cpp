#include "incomestatementwindow.h"

#include "data/dates.h"
#include "data/prompter.h"
#include "data/ui/dataentry.h"
#include "data/ui/errorguard.h"
#include "data/ui/lookupbox.h"
#include "history/receiptlist.h"
#include "layout/layoutengine.h"
#include "layout/ui/layoutrunner.h"
#include "reports/ui/payingsourcesdialog.h"

#include <QComboBox>
#include <QDate>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QSqlQueryModel>
#include <QVBoxLayout>

IncomeStatementWindow::IncomeStatementWindow(const Database &db, Prompter &prompter, QWidget *parent)
    : WorkingDialog(parent), m_db(db), m_prompter(prompter)
{
    setObjectName(QStringLiteral("incomeStatementWindow"));
    setWindowTitle(QStringLiteral("Zelvarin - Comprovante de Rendimentos"));
    runDialog = [](QDialog &dialog) { return dialog.exec(); };
    layoutFolder = LayoutEngine::layoutFolder();
    m_departments.reset(ReceiptList::lookupModel(m_db, ReceiptList::Lookup::Departments));
    m_suppliers.reset(ReceiptList::lookupModel(m_db, ReceiptList::Lookup::Suppliers));

    yearEdit = new QSpinBox(this);
    yearEdit->setObjectName(QStringLiteral("yearEdit"));
    yearEdit->setRange(Dates::FirstYear, Dates::LastYear);
    // Statements are handed out by the end of February for the year before.
    yearEdit->setValue(QDate::currentDate().year() - 1);
    departmentBox = lookupBox(this, "departmentBox", m_departments.get());
    supplierBox = lookupBox(this, "supplierBox", m_suppliers.get());
    sourcesButton = new QPushButton(QStringLiteral("Fontes &pagadoras…"), this);
    sourcesButton->setObjectName(QStringLiteral("sourcesButton"));
    printButton = new QPushButton(QStringLiteral("&Imprimir"), this);
    printButton->setObjectName(QStringLiteral("printButton"));
    closeButton = new QPushButton(QStringLiteral("&Fechar"), this);
    closeButton->setObjectName(QStringLiteral("closeButton"));

    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Ano-calendário:"), this), 0, 0);
    grid->addWidget(yearEdit, 0, 1, Qt::AlignLeft);
    grid->addWidget(new QLabel(QStringLiteral("Selecione a secretaria"), this), 1, 0);
    grid->addWidget(departmentBox, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Selecione o Fornecedor"), this), 2, 0);
    grid->addWidget(supplierBox, 2, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(sourcesButton);
    buttons->addStretch();
    buttons->addWidget(printButton);
    buttons->addWidget(closeButton);
    auto *body = new QVBoxLayout(this);
    body->addLayout(grid);
    body->addLayout(buttons);
    setTabOrder(yearEdit, departmentBox);
    setTabOrder(departmentBox, supplierBox);
    setTabOrder(supplierBox, printButton);
    setTabOrder(printButton, closeButton);
    setTabOrder(closeButton, sourcesButton);

    connect(printButton, &QPushButton::clicked, this, [this] { guarded(m_prompter, [this] { printStatements(); }); });
    connect(sourcesButton, &QPushButton::clicked, this, [this] { guarded(m_prompter, [this] { editSources(); }); });
    connect(closeButton, &QPushButton::clicked, this, &QDialog::close);
    DataEntryConventions::install(this);
    yearEdit->setFocus();
}

IncomeStatementWindow::~IncomeStatementWindow()
{
    // The boxes go before their models.
    delete departmentBox;
    delete supplierBox;
}

IncomeStatement::Filter IncomeStatementWindow::filter() const
{
    return {.year = yearEdit->value(), .department = chosenCode(departmentBox), .supplier = chosenCode(supplierBox)};
}

void IncomeStatementWindow::printStatements()
{
    const IncomeStatement::Filter f = filter();
    {
        IncomeStatement::Reader reader(m_db, f);
        IncomeStatement::Statement first;
        const bool any = reader.next(first);
        reader.finish();
        if (!any) {
            m_prompter.message(QStringLiteral("Não existem dados para serem impressos!"), QStringLiteral("!"));
            return;
        }
    }
    LayoutRunner runner(m_prompter, this);
    runner.runDialog = runDialog;
    runner.setLayoutFolder(layoutFolder);
    // The statements are read as the pages are laid out.
    runner.run(IncomeStatement::LayoutFile, IncomeStatement::views(m_db, f, QDate::currentDate()));
}

void IncomeStatementWindow::editSources()
{
    PayingSourcesDialog dialog(m_db, m_prompter, this);
    runDialog(dialog);
}
