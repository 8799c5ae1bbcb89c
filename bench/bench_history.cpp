// Listing and totals over a database of 1,000,000 receipts in ten years, each
// beside its statements read bare through SQLite's interface, round by round
// (rounds.h).
#include "historydata.h"
#include "readfloor.h"

#include "data/database.h"
#include "data/query.h"
#include "history/receiptlist.h"
#include "layout/layoutengine.h"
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

// The list's first screenful and its totals, beside the list's statement
// read bare to its last row (as the totals read every row), round by round.
void listAndTotal(benchmark::State &state, const QDate &from, const QDate &to, const QString &department)
{
    const ReceiptList::Filter filter{department, ReceiptList::Empty, from, to, {}};
    const Statement list{ReceiptList::statement(ReceiptList::Columns::Report, filter),
                         {{":DI", from.toString(Qt::ISODate).toUtf8()},
                          {":DF", to.toString(Qt::ISODate).toUtf8()},
                          {":SEC", department.toUtf8()},
                          {":Forn", "000000"}}};
    int rows = 0;
    alternate(state, [&] { return floorOf({list}); }, [&] {
        std::unique_ptr<QSqlQueryModel> model(ReceiptList::model(db(), ReceiptList::Columns::Report, filter));
        // What a grid shows at first: the first screenful.
        benchmark::DoNotOptimize(model->index(30, 0).data());
        rows = ReceiptList::totals(db(), ReceiptList::Columns::Report, filter).count;
    });
    state.counters["rows"] = rows;
}

void BM_MonthListWithTotals(benchmark::State &state)
{
    listAndTotal(state, QDate(2024, 3, 1), QDate(2024, 3, 31), ReceiptList::Empty);
}
BENCHMARK(BM_MonthListWithTotals)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(Rounds);

void BM_MonthListOneDepartment(benchmark::State &state)
{
    listAndTotal(state, QDate(2024, 3, 1), QDate(2024, 3, 31), QStringLiteral("000105"));
}
BENCHMARK(BM_MonthListOneDepartment)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(Rounds);

void BM_YearListWithTotals(benchmark::State &state)
{
    listAndTotal(state, QDate(2024, 1, 1), QDate(2024, 12, 31), ReceiptList::Empty);
}
BENCHMARK(BM_YearListWithTotals)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(Rounds);

// The transport report's data, beside its two statements read bare.
void BM_YearTransportIrData(benchmark::State &state)
{
    const TransportIr::Filter filter{QDate(2024, 1, 1), QDate(2024, 12, 31), {}, {}};
    const QList<Statement> statements{
        {TransportIr::listingStatement(filter), {{":di", "2024-01-01"}, {":df", "2024-12-31"}}}};
    qsizetype suppliers = 0;
    alternate(state, [&] { return floorOf(statements); },
              [&] { suppliers = TransportIr::load(db(), filter).size(); });
    state.counters["suppliers"] = suppliers;
}
BENCHMARK(BM_YearTransportIrData)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(Rounds);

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
