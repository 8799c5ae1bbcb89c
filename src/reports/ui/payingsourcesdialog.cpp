#include "payingsourcesdialog.h"

#include "data/database.h"
#include "data/prompter.h"
#include "data/ui/errorguard.h"
#include "reports/incomestatement.h"
#include "reports/payingsourcestore.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
// The name as stored, kept on the item to tell a changed one.
constexpr int StoredRole = Qt::UserRole + 1;
}

PayingSourcesDialog::PayingSourcesDialog(const Database &db, Prompter &prompter, QWidget *parent)
    : WorkingDialog(parent), m_db(db), m_prompter(prompter)
{
    setObjectName(QStringLiteral("payingSourcesDialog"));
    setWindowTitle(QStringLiteral("Zelvarin - Fontes Pagadoras"));

    sourcesGrid = new QTableWidget(0, 3, this);
    sourcesGrid->setObjectName(QStringLiteral("sourcesGrid"));
    sourcesGrid->setHorizontalHeaderLabels({QStringLiteral("CNPJ"), QStringLiteral("Secretarias"),
                                            QStringLiteral("Nome empresarial")});
    sourcesGrid->verticalHeader()->hide();
    sourcesGrid->setSelectionBehavior(QAbstractItemView::SelectItems);
    sourcesGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    sourcesGrid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                                 | QAbstractItemView::AnyKeyPressed);
    sourcesGrid->horizontalHeader()->setStretchLastSection(true);
    sourcesGrid->setMinimumSize(760, 260);

    saveButton = new QPushButton(QStringLiteral("&Gravar"), this);
    saveButton->setObjectName(QStringLiteral("saveButton"));
    closeButton = new QPushButton(QStringLiteral("&Fechar"), this);
    closeButton->setObjectName(QStringLiteral("closeButton"));

    auto *hint = new QLabel(QStringLiteral("O comprovante de rendimentos traz no quadro 1 o nome empresarial do CNPJ; "
                                           "sem ele, o nome da secretaria."),
                            this);
    hint->setWordWrap(true);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(saveButton);
    buttons->addWidget(closeButton);
    auto *body = new QVBoxLayout(this);
    body->addWidget(hint);
    body->addWidget(sourcesGrid, 1);
    body->addLayout(buttons);

    connect(saveButton, &QPushButton::clicked, this, [this] { guarded(m_prompter, [this] { saveNames(); }); });
    connect(closeButton, &QPushButton::clicked, this, &QDialog::close);
    loadSources();
}

void PayingSourcesDialog::loadSources()
{
    const QList<PayingSourceStore::Source> sources = PayingSourceStore::sources(m_db);
    sourcesGrid->setRowCount(int(sources.size()));
    for (int row = 0; row < sources.size(); ++row) {
        const PayingSourceStore::Source &s = sources[row];
        auto *cnpj = new QTableWidgetItem(IncomeStatement::formattedCnpj(s.cnpj));
        cnpj->setData(Qt::UserRole, s.cnpj);
        cnpj->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        auto *departments = new QTableWidgetItem(s.departments.join(QStringLiteral(", ")));
        departments->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        auto *name = new QTableWidgetItem(s.name);
        name->setData(StoredRole, s.name);
        sourcesGrid->setItem(row, CnpjColumn, cnpj);
        sourcesGrid->setItem(row, DepartmentsColumn, departments);
        sourcesGrid->setItem(row, NameColumn, name);
    }
    sourcesGrid->resizeColumnToContents(CnpjColumn);
    sourcesGrid->setColumnWidth(DepartmentsColumn, 260);
    if (sourcesGrid->rowCount() > 0)
        sourcesGrid->setCurrentCell(0, NameColumn);
}

bool PayingSourcesDialog::hasChanges() const
{
    for (int row = 0; row < sourcesGrid->rowCount(); ++row) {
        const QTableWidgetItem *name = sourcesGrid->item(row, NameColumn);
        if (name->text().trimmed() != name->data(StoredRole).toString())
            return true;
    }
    return false;
}

bool PayingSourcesDialog::saveNames()
{
    if (!hasChanges())
        return false;
    Transaction tx(m_db);
    for (int row = 0; row < sourcesGrid->rowCount(); ++row) {
        const QTableWidgetItem *name = sourcesGrid->item(row, NameColumn);
        if (name->text().trimmed() != name->data(StoredRole).toString())
            PayingSourceStore::setName(m_db, sourcesGrid->item(row, CnpjColumn)->data(Qt::UserRole).toString(),
                                       name->text());
    }
    tx.commit();
    loadSources();
    return true;
}

bool PayingSourcesDialog::canClose()
{
    sourcesGrid->setCurrentItem(nullptr); // ends an edit under way, keeping what was typed
    if (!hasChanges())
        return true;
    const Prompter::Answer answer = m_prompter.askSaveChanges();
    if (answer == Prompter::Answer::Cancel)
        return false;
    if (answer != Prompter::Answer::Yes)
        return true;
    bool saved = false;
    guarded(m_prompter, [&] { saved = saveNames(); });
    return saved;
}
