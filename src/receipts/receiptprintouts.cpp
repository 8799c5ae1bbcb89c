#include "receiptprintouts.h"

#include "data/queryrows.h"
#include "receipts/receiptstore.h"

namespace ReceiptPrintouts {

Printout waitingReceipts(const Database &db)
{
    QueryRows::Copied waiting = ReceiptStore::waitingToPrint(db);
    return {QStringLiteral("Erecibos.rav"),
            {DataView::fromRows(QStringLiteral("QConectRecibo"), waiting.columns, std::move(waiting.rows))}};
}

} // namespace ReceiptPrintouts
