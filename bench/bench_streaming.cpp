// Reports over a year of the large history (about 100,000 receipts), each
// beside its floor: the same statements run in plain sqlite3 in the same
// process run, reading every column of every row. Reported per benchmark:
//   floor_s, floor_MB   the bare statements' wall time and peak memory
//   time_ratio          wall time / floor_s
//   peak_MB, mem_ratio  peak resident memory of the run / floor_MB
// Peak memory is the process's high-water mark, reset before each measure
// (/proc/self/clear_refs), so it includes what the process already holds
// (Qt, fonts, the open database); the floor holds the same.

#include "historydata.h"
#include "peakmemory.h"
#include "readfloor.h"

#include "data/collation.h"
#include "data/database.h"
#include "data/table.h"
#include "history/receiptlist.h"
#include "layout/layoutengine.h"
#include "layout/ui/reportpreviewdialog.h"
#include "reports/incomestatement.h"
#include "reports/reportcsv.h"
#include "reports/reportviews.h"
#include "reports/transportir.h"
#include "history/receiptliststore.h"
#include "reports/reportstore.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTest>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <limits>
#include <sqlite3.h>

namespace {


const Database &db()
{
    static Database instance = Database::openExisting(bigDatabase());
    return instance;
}

// Runs `work` beside the floor (the statements read bare through SQLite's
// interface), round by round (rounds.h).
template<typename Work>
void besideFloor(benchmark::State &state, const QList<Statement> &statements, Work work)
{
    alternate(state, [&] { return floorOf(statements); }, [&] { work(state); });
}

// The same beside the statement run by the sqlite3 shell, which prints every
// column of every row (to /dev/null).
template<typename Work>
void besideShell(benchmark::State &state, const Statement &statement, Work work)
{
    alternate(state, [&] { return shellFloorOf(statement); }, [&] { work(state); });
}

void servicesToPdf(benchmark::State &state, const QDate &to)
{
    ReceiptList::Filter filter = yearFilter();
    filter.to = to;
    Statement list{ReceiptListStore::statement(ReceiptList::Columns::Report, filter), yearBinds()};
    list.binds[1].second = to.toString(Qt::ISODate).toUtf8();
    const QString pdf = QDir::temp().filePath(QStringLiteral("zelvarin-bench-servicos.pdf"));
    const Layout layout = LayoutEngine::load(QStringLiteral(ZELVARIN_SOURCE_DIR "/Relatrios/RelServicos.rav"));
    besideShell(state, list, [&](benchmark::State &s) {
        const ReportViews::Printout printout =
            ReportViews::periodReport(db(), ReceiptList::View::Services, filter, QStringLiteral("TODAS"), QStringLiteral("TODOS"));
        const Paginator::Outcome outcome = LayoutEngine::writePdf(layout, printout.views, pdf);
        s.counters["pages"] = outcome.pages;
    });
    state.counters["pdf_MB"] = QFileInfo(pdf).size() / (1024.0 * 1024.0);
    QFile::remove(pdf);
}

// "Geral de Serviços" for a quarter and for the year: the peak must not grow
// with the pages.
void BM_QuarterServicesToPdf(benchmark::State &state)
{
    servicesToPdf(state, QDate(2024, 3, 31));
}
BENCHMARK(BM_QuarterServicesToPdf)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(Rounds);

void BM_YearServicesToPdf(benchmark::State &state)
{
    servicesToPdf(state, YearEnd);
}
BENCHMARK(BM_YearServicesToPdf)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(Rounds);

// The transport IR report through its layout file, a month and four years
// (about 100,000 receipts a year): read as it is laid out, its peak must not
// grow with the period.
void transportIrToPdf(benchmark::State &state, const QDate &from, const QDate &to)
{
    const TransportIr::Filter filter{from, to, {}, {}};
    const Statement list{ReportStore::transportStatement(filter),
                         {{":di", from.toString(Qt::ISODate).toUtf8()}, {":df", to.toString(Qt::ISODate).toUtf8()}}};
    const QString pdf = QDir::temp().filePath(QStringLiteral("zelvarin-bench-irt.pdf"));
    const Layout layout = LayoutEngine::load(QStringLiteral(ZELVARIN_SOURCE_DIR "/Relatrios/RelIRTransportes.rav"));
    besideFloor(state, {list}, [&](benchmark::State &s) {
        const ReportViews::Printout printout =
            ReportViews::transportIr(db(), filter, QStringLiteral("TODAS"), QStringLiteral("TODOS"));
        const Paginator::Outcome outcome = LayoutEngine::writePdf(layout, printout.views, pdf);
        s.counters["pages"] = outcome.pages;
    });
    state.counters["pdf_MB"] = QFileInfo(pdf).size() / (1024.0 * 1024.0);
    QFile::remove(pdf);
}

void BM_MonthTransportIrToPdf(benchmark::State &state)
{
    transportIrToPdf(state, QDate(2024, 3, 1), QDate(2024, 3, 31));
}
BENCHMARK(BM_MonthTransportIrToPdf)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(Rounds);

void BM_FourYearsTransportIrToPdf(benchmark::State &state)
{
    transportIrToPdf(state, QDate(2021, 1, 1), YearEnd);
}
BENCHMARK(BM_FourYearsTransportIrToPdf)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(Rounds);

// The income statements of a year, every source and beneficiary (one page
// each), beside their statement read bare: the peak must not grow with them.
void BM_YearIncomeStatementsToPdf(benchmark::State &state)
{
    const QList<QPair<QByteArray, QByteArray>> year{{":di", "2024-01-01"}, {":dn", "2025-01-01"}};
    const QString pdf = QDir::temp().filePath(QStringLiteral("zelvarin-bench-comprovantes.pdf"));
    const Layout layout =
        LayoutEngine::load(QStringLiteral(ZELVARIN_SOURCE_DIR "/Relatrios/") + IncomeStatement::LayoutFile);
    IncomeStatement::Filter filter;
    filter.year = 2024;
    besideFloor(state, {{ReportStore::IncomeRows::everyStatementSql(Dialect::of(Engine::SQLite)), year}}, [&](benchmark::State &s) {
        const Paginator::Outcome outcome =
            LayoutEngine::writePdf(layout, IncomeStatement::views(db(), filter, YearEnd), pdf);
        s.counters["pages"] = outcome.pages;
    });
    QFile::remove(pdf);
}
BENCHMARK(BM_YearIncomeStatementsToPdf)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(Rounds);

void BM_YearServicesCsv(benchmark::State &state)
{
    const auto grid = ReceiptList::gridColumns(ReceiptList::View::Services);
    QStringList names;
    for (const auto &c : grid)
        names << c.first;
    const ReceiptList::Filter filter = yearFilter();
    const Statement printed{ReceiptListStore::statement(ReceiptList::Columns::Report, filter, names), yearBinds()};
    const QString csv = QDir::temp().filePath(QStringLiteral("zelvarin-bench-servicos.csv"));
    besideFloor(state, {printed}, [&](benchmark::State &) {
        QSaveFile file(csv);
        file.open(QIODevice::WriteOnly);
        ReportCsv::receipts(db(), ReceiptList::View::Services, filter, file);
        file.commit();
    });
    state.counters["csv_MB"] = QFileInfo(csv).size() / (1024.0 * 1024.0);
    QFile::remove(csv);
}
BENCHMARK(BM_YearServicesCsv)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(Rounds);

// The preview of a prepared 2,000-page report (what the runner hands it
// after laying the pages out), from opening to the first page on screen;
// the old preview drew every page into a picture before it showed.
void BM_PreviewOpens2000Pages(benchmark::State &state)
{
    ReceiptList::Filter filter = yearFilter();
    filter.to = QDate(2024, 12, 10); // about 2,000 pages
    const ReportViews::Printout printout =
        ReportViews::periodReport(db(), ReceiptList::View::Services, filter, QStringLiteral("TODAS"), QStringLiteral("TODOS"));
    const Layout layout = LayoutEngine::load(QStringLiteral(ZELVARIN_SOURCE_DIR "/Relatrios/RelServicos.rav"));
    class Spool : public PageSink
    {
    public:
        explicit Spool(PageSpool &s) : spool(s) {}
        bool page(Page &&page, int) override
        {
            spool.append(page);
            return true;
        }
        PageSpool &spool;
    };
    PageModel model = PageModel::describing(layout);
    auto spool = std::make_shared<PageSpool>();
    Spool sink(*spool);
    QElapsedTimer clock;
    clock.start();
    Paginator(layout, printout.views).run(sink);
    // Laying the pages out into the spool, before the options dialog: not
    // part of opening the preview, given for the whole picture.
    state.counters["spool_s"] = clock.nsecsElapsed() / 1e9;
    model.spool = spool;
    for (auto _ : state) {
        ReportPreviewDialog preview(model);
        preview.resize(1280, 800);
        preview.show();
        benchmark::DoNotOptimize(QTest::qWaitForWindowExposed(&preview));
        QCoreApplication::processEvents();
        while (preview.drawnPages() == 0)
            QCoreApplication::processEvents();
        state.counters["drawn_pages"] = preview.drawnPages();
    }
    state.counters["pages"] = model.pageCount();
}
BENCHMARK(BM_PreviewOpens2000Pages)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv); // fonts, and the preview's window
    db(); // build the data set outside the timings
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
