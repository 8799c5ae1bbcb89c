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

Printout receipts(const Database &db, const QStringList &codes)
{
    QueryRows::Copied chosen = ReceiptStore::toPrint(db, codes);
    return {QStringLiteral("Erecibos.rav"),
            {DataView::fromRows(QStringLiteral("QConectRecibo"), chosen.columns, std::move(chosen.rows))}};
}

} // namespace ReceiptPrintouts
