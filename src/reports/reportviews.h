#pragma once

#include "history/receiptlistprintouts.h"
#include "layout/printout.h"
#include "receipts/receiptprintouts.h"
#include "reports/transportir.h"

#include <QDate>
#include <QString>

class Database;

// The data views each layout reads, built the same way for the windows and
// for zelvarin-cli. The receipt lists are read from their statements while
// the layout runs (see DataView::fromStream): the Database must outlive
// the printout.
namespace ReportViews {

using ::Printout;
// The printouts of the receipts waiting to be printed and of the receipt
// lists, built beside their windows.
using ReceiptPrintouts::waitingReceipts;
using ReceiptList::issuedReceipts;
using ReceiptList::reprint;
using ReceiptList::periodReport;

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
