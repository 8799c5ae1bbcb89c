#include "reportviews.h"

#include "data/query.h"
#include "receipts/receiptgenerator.h"
#include "reports/incomestatement.h"
#include "reports/transportir.h"

namespace ReportViews {

QStringList Printout::codes() const
{
    QStringList out;
    const QStringList names = views.names();
    const DataView *first = names.isEmpty() ? nullptr : views.find(names.first());
    const int column = first ? first->columnIndex(QStringLiteral("Cod")) : -1;
    if (column < 0)
        return out;
    const DataView list = first->collected({column});
    for (int row = 0; row < list.rowCount(); ++row)
        out << list.value(row, column).toString();
    return out;
}

Printout waitingReceipts(const Database &db)
{
    Query q(db, ReceiptGenerator::printStatement());
    q.exec();
    return {QStringLiteral("Erecibos.rav"), {DataView::fromQuery(QStringLiteral("QConectRecibo"), q.sqlQuery())}};
}

namespace {
// The list is read from its statement while the layout runs, not copied.
DataView listed(const Database &db, ReceiptList::Columns columns, const ReceiptList::Filter &filter, const QString &name)
{
    Query q(db, ReceiptList::statement(columns, filter));
    ReceiptList::bind(q, filter);
    return DataView::fromStatement(name, db, q.sqlQuery());
}
} // namespace

Printout reprint(const Database &db, const ReceiptList::Filter &filter)
{
    return {QStringLiteral("Recibos.rav"),
            {listed(db, ReceiptList::Columns::Reprint, filter, QStringLiteral("RvQueryConnection1"))}};
}

Printout issuedReceipts(const Database &db, const QStringList &codes)
{
    ReceiptList::Filter filter;
    filter.codes = codes;
    return {QStringLiteral("Erecibos.rav"),
            {listed(db, ReceiptList::Columns::Reprint, filter, QStringLiteral("QConectRecibo"))}};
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

Printout forLayoutFile(const Database &db, const QString &fileName)
{
    const ReceiptList::Filter all;
    const QString name = fileName.toLower();
    if (name == u"erecibos.rav")
        return waitingReceipts(db);
    if (name == u"recibos.rav")
        return reprint(db, all);
    const QList<QPair<QString, ReceiptList::View>> reports{{"relservicos.rav", ReceiptList::View::Services},
                                                           {"relimpforn.rav", ReceiptList::View::SupplierTaxes},
                                                           {"relimpostos.rav", ReceiptList::View::CollectedTaxes}};
    for (const auto &report : reports) {
        if (name == report.first)
            return periodReport(db, report.second, all, QString(), QString());
    }
    if (name == TransportIr::LayoutFile.toLower())
        return transportIr(db, {ReceiptList::emptyDate(), QDate::currentDate(), {}, {}}, QString(), QString());
    if (name == IncomeStatement::LayoutFile.toLower()) {
        IncomeStatement::Filter year;
        year.year = QDate::currentDate().year();
        return {IncomeStatement::LayoutFile, IncomeStatement::views(db, year, QDate::currentDate())};
    }
    return {};
}


Printout transportIr(const Database &db, const TransportIr::Filter &filter, const QString &secretaria,
                     const QString &fornecedor)
{
    Query q(db, TransportIr::listingStatement(filter));
    TransportIr::bind(q, filter);
    DataView head(QString::fromLatin1(TransportIr::HeadingView),
                  {QStringLiteral("Secretaria"), QStringLiteral("Fornecedor"), QStringLiteral("DataInicio"),
                   QStringLiteral("DataFim")});
    head.addRow({secretaria.left(40), fornecedor.left(40), filter.from, filter.to});
    DataViews views;
    views.add(DataView::fromStatement(QString::fromLatin1(TransportIr::ListView), db, q.sqlQuery()));
    views.add(head);
    return {TransportIr::LayoutFile, views};
}

} // namespace ReportViews
