// Listing and totals over a database of 1,000,000 receipts in ten years.
#include "data/database.h"
#include "data/query.h"
#include "history/receiptlist.h"
#include "report/irtransportlayout.h"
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

QString bigDatabase()
{
    const QString path = QDir::temp().filePath(QStringLiteral("zelvarin-bench-history.sqlite"));
    if (QFileInfo::exists(path))
        return path;
    const QString building = path + QStringLiteral(".building");
    QFile::remove(building);
    {
        Database db = Database::create(building);
        // Bulk load: no journal, no sync, indexes built once at the end.
        db.exec("PRAGMA journal_mode=OFF");
        db.exec("PRAGMA synchronous=OFF");
        QStringList indexes;
        {
            QSqlQuery idx(db.connection());
            idx.exec("SELECT sql FROM sqlite_master WHERE type = 'index' AND tbl_name = 'tbRecibos' AND sql IS NOT NULL");
            while (idx.next())
                indexes << idx.value(0).toString();
            for (const QString &sql : indexes)
                db.exec("DROP INDEX " + sql.section(' ', 2, 2));
        }
        db.exec("BEGIN");
        QSqlQuery q(db.connection());
        q.prepare("INSERT INTO tbSec (COD, DESCRICAO) VALUES (?, ?)");
        for (int i = 1; i <= 20; ++i) {
            q.addBindValue(QString::asprintf("%06d", i + 100));
            q.addBindValue(QStringLiteral("SECRETARIA %1").arg(i));
            q.exec();
        }
        q.prepare("INSERT INTO tbForn (CODIGO, NOME, DEP) VALUES (?, ?, '1')");
        for (int i = 1; i <= 2000; ++i) {
            q.addBindValue(QString::asprintf("%06d", i));
            q.addBindValue(QStringLiteral("FORNECEDOR %1").arg(i, 4, 10, QLatin1Char('0')));
            q.exec();
        }
        q.prepare("INSERT INTO tbRecibos (Cod, Forn, Secretaria, Data, Tipo, Total, Inss, Iss, Irrf, Liquido, "
                  "Programa, Imprimir) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, '000001', 0)");
        const QStringList kinds{"SERVIÇOS", "TRANSPORTES", "ALUGUEL DE IMÓVEIS", "VIAGENS"};
        QRandomGenerator rng(42);
        const QDate start(2017, 1, 1);
        const int count = qEnvironmentVariableIntValue("ZELVARIN_BENCH_RECEIPTS") > 0
            ? qEnvironmentVariableIntValue("ZELVARIN_BENCH_RECEIPTS")
            : 1000000;
        for (int i = 1; i <= count; ++i) {
            const double total = rng.bounded(100000, 900000) / 100.0;
            q.addBindValue(QString::asprintf("%07d", i)); // seven digits only in this synthetic set
            q.addBindValue(QString::asprintf("%06d", rng.bounded(1, 2001)));
            q.addBindValue(QString::asprintf("%06d", rng.bounded(1, 21) + 100));
            q.addBindValue(start.addDays(qint64(i) * 3650 / count).toString(Qt::ISODate));
            q.addBindValue(kinds[rng.bounded(4)]);
            q.addBindValue(total);
            q.addBindValue(0.11 * total);
            q.addBindValue(0.05 * total);
            q.addBindValue(0.0);
            q.addBindValue(0.84 * total);
            if (!q.exec())
                qFatal("%s", qPrintable(q.lastError().text()));
        }
        db.exec("COMMIT");
        for (const QString &sql : indexes)
            db.exec(sql);
        db.exec("ANALYZE");
        db.exec("PRAGMA journal_mode=WAL");
    }
    QFile::rename(building, path);
    return path;
}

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
        const auto suppliers = TransportIr::load(db(), QDate(2024, 1, 1), QDate(2024, 12, 31));
        state.counters["suppliers"] = suppliers.size();
    }
}
BENCHMARK(BM_YearTransportIrData)->Unit(benchmark::kMillisecond);

void BM_YearTransportIrToPdf(benchmark::State &state)
{
    const QString pdf = QDir::temp().filePath(QStringLiteral("zelvarin-bench-irt.pdf"));
    for (auto _ : state) {
        const PageModel pages = LayoutEngine::paginate(IrTransportLayout::build(),
                                                       ReportViews::transportIr(db(), QDate(2024, 1, 1), QDate(2024, 12, 31)));
        LayoutEngine::writePdf(pages, pdf);
        state.counters["pages"] = pages.pageCount();
    }
    QFile::remove(pdf);
}
BENCHMARK(BM_YearTransportIrToPdf)->Unit(benchmark::kMillisecond)->Iterations(2);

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
