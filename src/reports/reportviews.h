#pragma once

#include "history/receiptlist.h"
#include "report/dataview.h"
#include "reports/transportir.h"

#include <QDate>
#include <QString>

class Database;

// The data views each layout reads, built the same way for the windows and
// for zelvarin-cli. The receipt lists are read from their statements while
// the layout runs (see DataView::fromStatement): the Database must outlive
// the printout.
namespace ReportViews {

// What a layout file and its views are for one kind of printout.
struct Printout
{
    QString layoutFile;
    DataViews views;
    // The receipt codes (column Cod) of the first view, in print order (a
    // view kept in memory: the receipts waiting to be printed).
    QStringList codes() const;
};

// "Erecibos.rav": every receipt waiting to be printed, as QConectRecibo.
Printout waitingReceipts(const Database &db);
// "Erecibos.rav" over exactly these receipts, waiting or not: one batch's
// receipts when several workstations issue at once (the web program).
Printout issuedReceipts(const Database &db, const QStringList &codes);
// "Recibos.rav": the listed receipts, as RvQueryConnection1.
Printout reprint(const Database &db, const ReceiptList::Filter &filter);
// One of the three period reports: the listed receipts and the heading row
// (department, supplier, period).
Printout periodReport(const Database &db, ReceiptList::View view, const ReceiptList::Filter &filter,
                      const QString &secretaria, const QString &fornecedor);
// The printout of a layout file of the program by its name, over every
// receipt of the database (empty filter; the income statement of the current
// year): what the file must read. An empty layoutFile when the name is not
// one of the program's.
Printout forLayoutFile(const Database &db, const QString &fileName);
// "RelIRTransportes.rav": the transport receipts of the filter, read while
// the layout runs, and the heading row (department, supplier, period).
Printout transportIr(const Database &db, const TransportIr::Filter &filter, const QString &secretaria,
                     const QString &fornecedor);

} // namespace ReportViews
