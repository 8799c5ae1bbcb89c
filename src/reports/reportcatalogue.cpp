#include "reportcatalogue.h"

#include "history/receiptliststore.h"
#include "registries/codelookup.h"
#include "reports/reportcsv.h"
#include "reports/transportir.h"

namespace ReportCatalogue {

const QList<Report> &all()
{
    using F = Filter;
    static const QList<Report> reports{
        {"servicos", "Geral de Serviços", "servicesReportAction", Family::ReceiptList,
         {F::Period, F::Department, F::Supplier}, {F::Period}, ReceiptList::View::Services},
        {"impostos-fornecedor", "Impostos por Fornecedor", "supplierTaxReportAction", Family::ReceiptList,
         {F::Period, F::Department, F::Supplier}, {F::Period, F::Supplier}, ReceiptList::View::SupplierTaxes},
        {"impostos-recolhidos", "Geral de impostos recolhidos", "taxesCollectedAction", Family::ReceiptList,
         {F::Period, F::Department, F::Classification, F::Kind}, {F::Period}, ReceiptList::View::CollectedTaxes},
        {"ir-transportes", "Total de Recolhimento de IR", "transportIrAction", Family::TransportIr,
         {F::Period, F::Department, F::Supplier}, {F::Period}},
        {"comprovante", "Comprovante de Rendimentos", "incomeStatementItem", Family::IncomeStatement,
         {F::Year, F::Department, F::Supplier}, {F::Year}},
        {"resumo-mes", "Resumo do mês", "monthSummaryAction", Family::MonthSummary, {F::Month}, {F::Month}},
    };
    return reports;
}

const Report *find(const QString &name)
{
    for (const Report &report : all()) {
        if (name == QLatin1String(report.name))
            return &report;
    }
    return nullptr;
}

QString names()
{
    QStringList list;
    for (const Report &report : all())
        list << QString::fromLatin1(report.name);
    const QString last = list.takeLast();
    return list.join(QStringLiteral(", ")) + QStringLiteral(" ou ") + last;
}

QString option(Filter filter)
{
    switch (filter) {
    case Filter::Period: return QStringLiteral("de");
    case Filter::Year: return QStringLiteral("ano");
    case Filter::Month: return QStringLiteral("mes");
    case Filter::Department: return QStringLiteral("secretaria");
    case Filter::Supplier: return QStringLiteral("fornecedor");
    case Filter::Classification: return QStringLiteral("classificacao");
    case Filter::Kind: return QStringLiteral("tipo");
    }
    return {};
}

bool applies(const Report &report, Filter filter)
{
    return report.filters.contains(filter);
}

bool needs(const Report &report, Filter filter)
{
    return report.required.contains(filter);
}

namespace {
CodeLookup lookupOf(Filter filter)
{
    return filter == Filter::Department ? CodeLookup::departments()
        : filter == Filter::Classification ? CodeLookup::classifications()
                                            : CodeLookup::suppliers();
}
ReceiptList::Lookup listLookupOf(Filter filter)
{
    return filter == Filter::Department ? ReceiptList::Lookup::Departments
        : filter == Filter::Classification ? ReceiptList::Lookup::Classifications
                                            : ReceiptList::Lookup::Suppliers;
}
} // namespace

bool registered(const Database &db, Filter filter, const QString &code)
{
    return code.isEmpty() || code == ReceiptList::Empty || lookupOf(filter).exists(db, code);
}

QString nameOf(const Database &db, Filter filter, const QString &code)
{
    return ReceiptListStore::lookupText(db, listLookupOf(filter), code);
}

Filter secondFilter(const Report &report)
{
    return applies(report, Filter::Classification) ? Filter::Classification : Filter::Supplier;
}

namespace {
TransportIr::Filter transportFilter(const ReceiptList::Filter &filter)
{
    const auto code = [](const QString &c) { return c == ReceiptList::Empty ? QString() : c; };
    return {filter.from, filter.to, code(filter.department), code(filter.second)};
}
} // namespace

ReportViews::Printout printout(const Database &db, const Report &report, const ReceiptList::Filter &filter)
{
    const QString secretaria = nameOf(db, Filter::Department, filter.department);
    const QString second = nameOf(db, secondFilter(report), filter.second);
    return report.family == Family::TransportIr
        ? ReportViews::transportIr(db, transportFilter(filter), secretaria, second)
        : ReportViews::periodReport(db, report.view, filter, secretaria, second);
}

bool writeCsv(const Database &db, const Report &report, const ReceiptList::Filter &filter, QIODevice &out,
              QString *why)
{
    return report.family == Family::TransportIr ? ReportCsv::transportIr(db, transportFilter(filter), out, why)
                                                : ReportCsv::receipts(db, report.view, filter, out, why);
}

} // namespace ReportCatalogue
