// Listing and totals over a database of 1,000,000 receipts in ten years.
#include "historydata.h"

#include "data/database.h"
#include "data/query.h"
#include "history/receiptlist.h"
#include "report/layoutengine.h"
#include "reports/reportviews.h"
#include "reports/transportir.h"

#include <QGuiApplication>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlQueryModel>

#include <benchmark/benchmark.h>

namespace {

const Database &db()
{
    static Database instance = Database::openExisting(bigDatabase());
    return instance;
}

void listAndTotal(benchmark::State &state, const QDate &from, const QDate &to, const QString &department)
{
    const ReceiptList::Filter filter{department, ReceiptList::Empty, from, to, {}};
    for (auto _ : state) {
        std::unique_ptr<QSqlQueryModel> model(ReceiptList::model(db(), ReceiptList::Columns::Report, filter));
        // What a grid shows at first: the first screenful.
        benchmark::DoNotOptimize(model->index(30, 0).data());
        const ReceiptList::Totals totals = ReceiptList::totals(db(), ReceiptList::Columns::Report, filter);
        state.counters["rows"] = totals.count;
    }
}

void BM_MonthListWithTotals(benchmark::State &state)
{
    listAndTotal(state, QDate(2024, 3, 1), QDate(2024, 3, 31), ReceiptList::Empty);
}
BENCHMARK(BM_MonthListWithTotals)->Unit(benchmark::kMillisecond);

void BM_MonthListOneDepartment(benchmark::State &state)
{
    listAndTotal(state, QDate(2024, 3, 1), QDate(2024, 3, 31), QStringLiteral("000105"));
}
BENCHMARK(BM_MonthListOneDepartment)->Unit(benchmark::kMillisecond);

void BM_YearListWithTotals(benchmark::State &state)
{
    listAndTotal(state, QDate(2024, 1, 1), QDate(2024, 12, 31), ReceiptList::Empty);
}
BENCHMARK(BM_YearListWithTotals)->Unit(benchmark::kMillisecond);

void BM_YearTransportIrData(benchmark::State &state)
{
    for (auto _ : state) {
        const auto suppliers = TransportIr::load(db(), {QDate(2024, 1, 1), QDate(2024, 12, 31), {}, {}});
        state.counters["suppliers"] = suppliers.size();
    }
}
BENCHMARK(BM_YearTransportIrData)->Unit(benchmark::kMillisecond);


} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv); // fonts, for the PDF
    db(); // build the data set outside the timings
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
