#include "receiptprintouts.h"

#include "data/query.h"
#include "receipts/receiptgenerator.h"

namespace ReceiptPrintouts {

Printout waitingReceipts(const Database &db)
{
    Query q(db, ReceiptGenerator::printStatement());
    q.exec();
    return {QStringLiteral("Erecibos.rav"), {DataView::fromQuery(QStringLiteral("QConectRecibo"), q.sqlQuery())}};
}

} // namespace ReceiptPrintouts
