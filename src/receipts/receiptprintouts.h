#pragma once

#include "layout/printout.h"

#include <QStringList>

class Database;

namespace ReceiptPrintouts {

// "Erecibos.rav": every receipt waiting to be printed, as QConectRecibo.
Printout waitingReceipts(const Database &db);
// The same printout of these receipts only (a batch just issued, or those
// chosen from the list waiting to be printed).
Printout receipts(const Database &db, const QStringList &codes);

} // namespace ReceiptPrintouts
