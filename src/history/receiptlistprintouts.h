#pragma once

#include "history/receiptlist.h"
#include "layout/printout.h"

#include <QString>

class Database;

// The printouts of the receipt lists. The list is read from its statement
// while the layout runs (see DataView::fromStatement): the Database must
// outlive the printout.
namespace ReceiptList {

// "Erecibos.rav" over exactly these receipts, waiting or not: one batch's
// receipts when several workstations issue at once (the web program).
Printout issuedReceipts(const Database &db, const QStringList &codes);
// "Recibos.rav": the listed receipts, as RvQueryConnection1.
Printout reprint(const Database &db, const Filter &filter);
// One of the three period reports: the listed receipts and the heading row
// (department, supplier, period).
Printout periodReport(const Database &db, View view, const Filter &filter, const QString &secretaria,
                      const QString &fornecedor);

} // namespace ReceiptList
