#include "receiptlistprintouts.h"

#include "history/receiptliststore.h"

namespace ReceiptList {

namespace {
// The list is read from its statement while the layout runs, not copied.
DataView listed(const Database &db, ReceiptList::Columns columns, const ReceiptList::Filter &filter, const QString &name)
{
    return DataView::fromStream(name, ReceiptListStore::rows(db, columns, filter));
}
} // namespace

Printout reprint(const Database &db, const ReceiptList::Filter &filter)
{
    return {QStringLiteral("Recibos.rav"),
            {listed(db, ReceiptList::Columns::Reprint, filter, QStringLiteral("RvQueryConnection1"))}};
}

Printout issuedReceipts(const Database &db, const QStringList &codes)
{
    Filter filter;
    filter.codes = codes;
    return {QStringLiteral("Erecibos.rav"), {listed(db, Columns::Reprint, filter, QStringLiteral("QConectRecibo"))}};
}

Printout periodReport(const Database &db, ReceiptList::View view, const ReceiptList::Filter &filter,
                      const QString &secretaria, const QString &fornecedor)
{
    QString file, list, heading;
    bool withSupplier = true;
    switch (view) {
    case ReceiptList::View::SupplierTaxes:
        file = QStringLiteral("RelImpForn.rav");
        list = QStringLiteral("rvConectForn");
        heading = QStringLiteral("rvTempIForn");
        break;
    case ReceiptList::View::CollectedTaxes:
        file = QStringLiteral("RelImpostos.rav");
        list = QStringLiteral("rvConectImpostos");
        heading = QStringLiteral("rvTempImpostos");
        withSupplier = false;
        break;
    default:
        file = QStringLiteral("RelServicos.rav");
        list = QStringLiteral("rvConectServ");
        heading = QStringLiteral("rvTemp");
        break;
    }
    QStringList columns{QStringLiteral("Secretaria")};
    QVariantList row{secretaria.left(40)};
    if (withSupplier) {
        columns << QStringLiteral("Fornecedor");
        row << fornecedor.left(40);
    } else {
        // Every filter that made the list is stated in the heading.
        const bool anyKind = filter.kind.isEmpty() || filter.kind == QStringLiteral("TODOS");
        columns << QStringLiteral("Classificacao") << QStringLiteral("Tipo");
        row << fornecedor.left(40) << (anyKind ? QStringLiteral("TODOS") : filter.kind);
    }
    columns << QStringLiteral("DataInicio") << QStringLiteral("DataFim");
    row << QVariant(filter.from.isValid() ? filter.from : ReceiptList::emptyDate())
        << QVariant(filter.to.isValid() ? filter.to : ReceiptList::emptyDate());
    DataView head(heading, columns);
    head.addRow(row);
    DataViews views;
    views.add(listed(db, ReceiptList::columnsOf(view), filter, list));
    views.add(head);
    return {file, views};
}

} // namespace ReceiptList
