#include "historywindows.h"
#include "history/receiptliststore.h"

#include "data/money.h"
#include "data/prompter.h"

#include <QLocale>

namespace {

using C = ReceiptListConfig;

C reprintConfig()
{
    C c;
    c.title = QStringLiteral("Zelvarin - Reimpressão de Recibos");
    c.view = ReceiptList::View::Reprint;
    c.dateCheck = C::DateCheck::None;
    c.errors = C::Errors::Shown;
    c.centredHeaders = false;
    c.actionCaption = QStringLiteral("&Imprimir Recibos");
    c.nothingToPrint = QStringLiteral("Não existem recibos para serem impressos!");
    return c;
}

C maintenanceConfig()
{
    C c;
    c.title = QStringLiteral("Zelvarin - Exclusão de Recibos");
    c.view = ReceiptList::View::Maintenance;
    c.actionCaption = QStringLiteral("&Excluir Recibo");
    return c;
}

C servicesConfig()
{
    C c = maintenanceConfig();
    c.title = QStringLiteral("Zelvarin - Relatório Geral de Serviços e Aluguéis");
    c.view = ReceiptList::View::Services;
    c.totals = C::Totals::Total;
    c.actionCaption = QStringLiteral("&Imprimir Relatório");
    return c;
}

C supplierTaxesConfig()
{
    C c;
    c.title = QStringLiteral("Zelvarin - Relatório Geral de Impostos por fornecedor");
    c.supplierAboveDepartment = true;
    c.requireSupplier = true;
    c.errors = C::Errors::Shown;
    c.totals = C::Totals::Taxes;
    c.view = ReceiptList::View::SupplierTaxes;
    c.actionCaption = QStringLiteral("&Imprimir Relatório");
    return c;
}

C collectedTaxesConfig()
{
    C c;
    c.title = QStringLiteral("Zelvarin - Relatório Geral de Impostos Recolhidos");
    c.view = ReceiptList::View::CollectedTaxes;
    c.second = C::Second::Classification;
    c.kindBox = true;
    c.totals = C::Totals::Taxes;
    c.actionCaption = QStringLiteral("&Imprimir Relatório");
    return c;
}

} // namespace

ReprintWindow::ReprintWindow(const Database &db, Prompter &prompter, QWidget *parent)
    : ReceiptListWindow(db, prompter, reprintConfig(), parent)
{
    setObjectName(QStringLiteral("reprintWindow"));
}

ReceiptDeletionWindow::ReceiptDeletionWindow(const Database &db, Prompter &prompter, QWidget *parent)
    : ReceiptListWindow(db, prompter, maintenanceConfig(), parent)
{
    setObjectName(QStringLiteral("receiptDeletionWindow"));
}

void ReceiptDeletionWindow::runAction()
{
    const QString code = selectedCode();
    QString question = QStringLiteral("Tem certeza que deseja excluir este recibo?");
    if (!code.isEmpty()) // which one, so the clerk can check it against the paper
        question += QStringLiteral("\n\nRecibo nº %1 — %2 — %3")
                        .arg(code, currentValue(QStringLiteral("NOME")).toString(),
                             MoneyFormat::currency(Money::fromReais(currentValue(QStringLiteral("Total")).toDouble()),
                                                   QLocale(QLocale::Portuguese, QLocale::Brazil)));
    if (m_prompter.askDefaultNo(question) != Prompter::Answer::Yes)
        return;
    if (!ReceiptListStore::deleteReceipt(m_db, code)) {
        m_prompter.message(QStringLiteral("Erro ao excluir recibo.\nSe persistir, contate o fabricante."));
        return;
    }
    applyFilter();
}

ServicesReportWindow::ServicesReportWindow(const Database &db, Prompter &prompter, QWidget *parent)
    : ReceiptListWindow(db, prompter, servicesConfig(), parent)
{
    setObjectName(QStringLiteral("servicesReportWindow"));
}

SupplierTaxReportWindow::SupplierTaxReportWindow(const Database &db, Prompter &prompter, QWidget *parent)
    : ReceiptListWindow(db, prompter, supplierTaxesConfig(), parent)
{
    setObjectName(QStringLiteral("supplierTaxReportWindow"));
}

TaxesCollectedWindow::TaxesCollectedWindow(const Database &db, Prompter &prompter, QWidget *parent)
    : ReceiptListWindow(db, prompter, collectedTaxesConfig(), parent)
{
    setObjectName(QStringLiteral("taxesCollectedWindow"));
}
