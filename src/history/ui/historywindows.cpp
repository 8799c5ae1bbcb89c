#include "historywindows.h"

#include "data/prompter.h"
#include "report/ui/layoutrunner.h"
#include "reports/reportviews.h"

namespace {

using C = ReceiptListConfig;

C reprintConfig()
{
    C c;
    c.title = QStringLiteral("Zelvarin - Reimpressão de Recibos");
    c.columns = ReceiptList::columnsOf(ReceiptList::View::Reprint);
    c.dateCheck = C::DateCheck::None;
    c.errors = C::Errors::Shown;
    c.centredHeaders = false;
    c.grid = ReceiptList::gridColumns(ReceiptList::View::Reprint);
    c.actionCaption = QStringLiteral("&Imprimir Recibos");
    return c;
}

C maintenanceConfig()
{
    C c;
    c.title = QStringLiteral("Exclusão de Recibos");
    c.grid = ReceiptList::gridColumns(ReceiptList::View::Maintenance);
    c.actionCaption = QStringLiteral("&Excluir Recibo");
    return c;
}

C servicesConfig()
{
    C c = maintenanceConfig();
    c.title = QStringLiteral("Relatório Geral de Serviços e Alugueis");
    c.totals = C::Totals::Total;
    c.actionCaption = QStringLiteral("&Imprimir Relatório");
    return c;
}

C supplierTaxesConfig()
{
    C c;
    c.title = QStringLiteral("Relatório Geral de Impostos por fornecedor");
    c.supplierAboveDepartment = true;
    c.requireSupplier = true;
    c.errors = C::Errors::Shown;
    c.totals = C::Totals::Four;
    c.grid = ReceiptList::gridColumns(ReceiptList::View::SupplierTaxes);
    c.actionCaption = QStringLiteral("&Imprimir Relatório");
    return c;
}

C collectedTaxesConfig()
{
    C c;
    c.title = QStringLiteral("Relatório Geral de Impostos Recolhidos");
    c.columns = ReceiptList::columnsOf(ReceiptList::View::CollectedTaxes);
    c.second = C::Second::Classification;
    c.kindBox = true;
    c.totals = C::Totals::Four;
    c.grid = ReceiptList::gridColumns(ReceiptList::View::CollectedTaxes);
    c.actionCaption = QStringLiteral("&Imprimir Relatório");
    return c;
}

} // namespace

void ReceiptListWindow::printReport(ReceiptList::View view)
{
    const ReportViews::Printout printout =
        ReportViews::periodReport(m_db, view, m_listedFilter, m_heading.secretaria, m_heading.fornecedor);
    LayoutRunner(m_prompter, this).run(printout.layoutFile, printout.views);
}

TfrmReimpressao::TfrmReimpressao(const Database &db, Prompter &prompter, QWidget *parent)
    : ReceiptListWindow(db, prompter, reprintConfig(), parent)
{
    setObjectName(QStringLiteral("frmReimpressao"));
}

void TfrmReimpressao::SpeedButton3Click()
{
    if (!somethingToPrint(QStringLiteral("Não existem recibos para serem impressos!")))
        return;
    const ReportViews::Printout printout = ReportViews::reprint(m_db, listedFilter());
    LayoutRunner(m_prompter, this).run(printout.layoutFile, printout.views);
}

TfrmMatRecibos::TfrmMatRecibos(const Database &db, Prompter &prompter, QWidget *parent)
    : ReceiptListWindow(db, prompter, maintenanceConfig(), parent)
{
    setObjectName(QStringLiteral("frmMatRecibos"));
}

void TfrmMatRecibos::SpeedButton3Click()
{
    if (m_prompter.Mensagem(QStringLiteral("tem certeza que deseja excluir este recibo?"), QStringLiteral("?"))
        != Prompter::IdYes)
        return;
    if (!ReceiptList::deleteReceipt(m_db, selectedCode())) {
        m_prompter.Mensagem(QStringLiteral("Erro ao excluir recibo,\n\rSe pessistir contate o fabricante"),
                            QStringLiteral("!"));
        return;
    }
    SpeedButton1Click();
}

TfrmRelRecibos::TfrmRelRecibos(const Database &db, Prompter &prompter, QWidget *parent)
    : ReceiptListWindow(db, prompter, servicesConfig(), parent)
{
    setObjectName(QStringLiteral("frmRelRecibos"));
}

void TfrmRelRecibos::SpeedButton3Click()
{
    if (!somethingToPrint(QStringLiteral("Não existem dados para serem impressos!")))
        return;
    printReport(ReceiptList::View::Services);
}

TfrmRelImpostos::TfrmRelImpostos(const Database &db, Prompter &prompter, QWidget *parent)
    : ReceiptListWindow(db, prompter, supplierTaxesConfig(), parent)
{
    setObjectName(QStringLiteral("frmRelImpostos"));
}

void TfrmRelImpostos::SpeedButton3Click()
{
    if (!somethingToPrint(QStringLiteral("Não existem dados para serem impressos!")))
        return;
    printReport(ReceiptList::View::SupplierTaxes);
}

TfrmRelImpostosRec::TfrmRelImpostosRec(const Database &db, Prompter &prompter, QWidget *parent)
    : ReceiptListWindow(db, prompter, collectedTaxesConfig(), parent)
{
    setObjectName(QStringLiteral("frmRelImpostosRec"));
}

void TfrmRelImpostosRec::SpeedButton3Click()
{
    if (!somethingToPrint(QStringLiteral("Não existem dados para serem impressos!")))
        return;
    printReport(ReceiptList::View::CollectedTaxes);
}
