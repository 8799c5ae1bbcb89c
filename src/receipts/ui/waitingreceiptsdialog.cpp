#include "waitingreceiptsdialog.h"

#include "data/database.h"
#include "data/dates.h"
#include "data/money.h"
#include "data/prompter.h"
#include "data/ui/errorguard.h"
#include "receipts/batchstore.h"
#include "receipts/receiptprintouts.h"
#include "receipts/receiptstore.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

WaitingReceiptsDialog::WaitingReceiptsDialog(const Database &db, Prompter &prompter, const QString &kind, QWidget *parent)
    : QDialog(parent), m_db(db), m_prompter(prompter), m_kind(kind)
{
    setObjectName(QStringLiteral("waitingReceiptsDialog"));
    setWindowTitle(QStringLiteral("A imprimir - %1").arg(kind));
    print = [this](const Printout &printout) {
        LayoutRunner runner(m_prompter, this);
        const LayoutRunner::Outcome outcome = runner.run(printout.layoutFile, printout.views);
        return outcome == LayoutRunner::Outcome::Output && !runner.delivered() ? LayoutRunner::Outcome::Cancelled
                                                                              : outcome;
    };
    list = new QTableWidget(0, 5, this);
    list->setObjectName(QStringLiteral("list"));
    list->setHorizontalHeaderLabels({QStringLiteral("RECIBO"), QStringLiteral("DATA"), QStringLiteral("FORNECEDOR"),
                                     QStringLiteral("TOTAL"), QStringLiteral("EMITIDO POR")});
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    list->verticalHeader()->hide();
    everyClerkBox = new QCheckBox(QStringLiteral("De &todos os usuários"), this);
    everyClerkBox->setObjectName(QStringLiteral("everyClerkBox"));
    printButton = new QPushButton(QStringLiteral("&Imprimir"), this);
    printButton->setObjectName(QStringLiteral("printButton"));
    printButton->setToolTip(QStringLiteral("Imprime os recibos selecionados, ou todos os da lista"));
    closeButton = new QPushButton(QStringLiteral("&Fechar"), this);
    closeButton->setObjectName(QStringLiteral("closeButton"));
    statusLabel = new QLabel(this);
    statusLabel->setObjectName(QStringLiteral("statusLabel"));

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(everyClerkBox);
    buttons->addStretch();
    buttons->addWidget(printButton);
    buttons->addWidget(closeButton);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(list, 1);
    layout->addWidget(statusLabel);
    layout->addLayout(buttons);
    resize(720, 420);

    connect(everyClerkBox, &QCheckBox::toggled, this, [this] { guarded(m_prompter, [this] { reload(); }); });
    connect(printButton, &QPushButton::clicked, this, [this] { guarded(m_prompter, [this] { printChosen(); }); });
    connect(closeButton, &QPushButton::clicked, this, &QDialog::accept);
    guarded(m_prompter, [this] { reload(); });
}

void WaitingReceiptsDialog::reload()
{
    const QString clerk = everyClerkBox->isChecked() ? QString() : m_db.user().name;
    const QList<ReceiptStore::WaitingReceipt> waiting = ReceiptStore::waitingList(m_db, m_kind, clerk);
    const QLocale brazil(QLocale::Portuguese, QLocale::Brazil);
    list->setRowCount(0);
    list->setRowCount(int(waiting.size()));
    for (int row = 0; row < waiting.size(); ++row) {
        const ReceiptStore::WaitingReceipt &r = waiting.at(row);
        const QStringList cells{r.code, Dates::typed(Dates::fromStored(r.date)), r.supplier,
                                MoneyFormat::currency(Money::fromReais(r.total), brazil), r.clerk};
        for (int column = 0; column < cells.size(); ++column)
            list->setItem(row, column, new QTableWidgetItem(cells.at(column)));
    }
    printButton->setEnabled(!waiting.isEmpty());
    statusLabel->setText(QStringLiteral("%1 recibo(s) aguardando impressão.").arg(waiting.size()));
}

QStringList WaitingReceiptsDialog::listedCodes() const
{
    QStringList codes;
    for (int row = 0; row < list->rowCount(); ++row)
        codes << list->item(row, 0)->text();
    return codes;
}

void WaitingReceiptsDialog::printChosen()
{
    QStringList codes;
    for (const QModelIndex &row : list->selectionModel()->selectedRows())
        codes << list->item(row.row(), 0)->text();
    if (codes.isEmpty())
        codes = listedCodes();
    if (codes.isEmpty())
        return;
    std::sort(codes.begin(), codes.end());
    const LayoutRunner::Outcome outcome = print(ReceiptPrintouts::receipts(m_db, codes));
    if (outcome != LayoutRunner::Outcome::Output) {
        m_prompter.message(QStringLiteral("Nada foi impresso: os recibos continuam aguardando impressão."));
        return;
    }
    ReceiptStore::markPrinted(m_db, codes);
    reload();
    statusLabel->setText(QStringLiteral("Recibos impressos: %1.").arg(BatchStore::ranges(codes)));
}
