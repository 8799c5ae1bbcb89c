#include "reportviews.h"

#include "data/query.h"
#include "reports/incomestatement.h"
#include "reports/transportir.h"

namespace ReportViews {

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
