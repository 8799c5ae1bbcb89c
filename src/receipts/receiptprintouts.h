#pragma once

#include "layout/printout.h"

class Database;

namespace ReceiptPrintouts {

// "Erecibos.rav": every receipt waiting to be printed, as QConectRecibo.
Printout waitingReceipts(const Database &db);

} // namespace ReceiptPrintouts
