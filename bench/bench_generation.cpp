// Issuing receipts on a table of 1,000 and of 1,000,000 earlier receipts (the
// history benchmark's data set), beside a bare sqlite3 loop that does the same
// look-back and durable insert per receipt, in the same run. Wall time; the
// ratio to the bare loop of the same data set is the counter "x_bare".
//
//   window: 500 receipts, one transaction (one durable commit) each
//   cli:    the command-line companion issuing a 500-line batch (one transaction)
#include "issuingdata.h"

#include "data/database.h"
#include "data/query.h"
#include "data/structurecheck.h"
#include "receipts/receiptgenerator.h"
#include "receipts/receiptkind.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <ctime>
#include <sys/resource.h>
#include <map>

namespace {


double cpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

// User-mode CPU only: without the kernel's share of the durable commits.
double userSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec) + double(usage.ru_utime.tv_usec) / 1e6;
}

// 500 services of 500 suppliers in one department.
void seedServices(const Database &db)
{
    Transaction tx(db);
    db.exec("INSERT OR IGNORE INTO tbSec (COD, DESCRICAO, Ordenador, TituloOrd, CpfOrdenador, CNPJ) "
            "VALUES ('000101', 'SECRETARIA 1', 'ORDENADOR', 'SECRETARIO', '11122233344', '11.222.333/0001-81')");
    Query forn(db, "INSERT OR IGNORE INTO tbForn (CODIGO, NOME, DEP, CPF) VALUES (:c, :n, '1', :cpf)");
    Query serv(db, "INSERT INTO tbServicos (Doc, Fornecedor, Secretaria, Historico, Tipo, Inss, Iss, BaseIR, "
                   "BaseInss, Setor, Programa) VALUES (:d, :f, '000101', 'SERVICO', 'SERVIÇOS', 11, 5, 100, 100, "
                   "'NO SETOR DE OBRAS', '000001')");
    // The history data set has the department and the suppliers already,
    // registered without CNPJ or CPF: give them theirs, as the floor reads.
    db.exec("UPDATE tbSec SET CNPJ = '11.222.333/0001-81' WHERE COD = '000101'");
    Query cpf(db, "UPDATE tbForn SET CPF = :cpf WHERE CODIGO = :c");
    for (int i = 1; i <= BatchSize; ++i) {
        forn.bind("c", code(i)).bind("n", QStringLiteral("FORNECEDOR %1").arg(i)).bind("cpf", cpfOf(i)).exec();
        cpf.bind("c", code(i)).bind("cpf", cpfOf(i)).exec();
        serv.bind("d", code(i)).bind("f", code(i)).exec();
    }
    db.exec("UPDATE tbCod SET Rec = '000000'");
    tx.commit();
}

// A fresh copy of the data set with the services to issue against.
QString prepare(QTemporaryDir &dir, bool big)
{
    const QString path = dir.filePath(QStringLiteral("db.sqlite"));
    if (big) {
        QFile::copy(QDir::temp().filePath(QStringLiteral("zelvarin-bench-history.sqlite")), path);
        const Database db = Database::openExisting(path);
        upgradeStructure(db); // the data set may predate columns the program adds at start-up
        seedServices(db);
        return path;
    }
    const Database db = Database::create(path);
    seedServices(db);
    Transaction tx(db);
    Query r(db, "INSERT INTO tbRecibos (Cod, Forn, Secretaria, Data, Tipo, Total, Inss, Iss, Irrf, Liquido, Imprimir, "
                "BaseIR, CpfForn, CnpjFonte) "
                "VALUES (:c, :f, '000101', :d, 'SERVIÇOS', 1000, 110, 50, 0, 840, 0, 100, :cpf, '11222333000181')");
    for (int i = 1; i <= 1000; ++i)
        r.bind("c", QStringLiteral("A%1").arg(i, 5, 10, QLatin1Char('0')))
            .bind("f", code(1 + i % BatchSize))
            .bind("cpf", cpfOf(1 + i % BatchSize))
            .bind("d", QDate(2024, 1 + i % 12, 1 + i % 28).toString(Qt::ISODate))
            .exec();
    tx.commit();
    return path;
}

bool haveBigSet(benchmark::State &state)
{
    if (QFile::exists(QDir::temp().filePath(QStringLiteral("zelvarin-bench-history.sqlite"))))
        return true;
    state.SkipWithError("run bench_history first: it builds the 1,000,000-receipt data set");
    return false;
}

// Wall seconds per receipt of the bare loop, by data set.
std::map<bool, double> bareSecondsPerReceipt;

void check(int rc, sqlite3 *db)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
        qFatal("sqlite3: %s", sqlite3_errmsg(db));
}

// The floor: per receipt, take the write lock, read the supplier's CPF and
// the month of that person paid by the department's CNPJ, advance the code
// counter, insert the row and commit durably.
void bareLoop(benchmark::State &state, bool big)
{
    if (big && !haveBigSet(state))
        return;
    QTemporaryDir dir(QDir::temp().filePath(QStringLiteral("zelvarin-bench-XXXXXX")));
    const QString path = prepare(dir, big);
    sqlite3 *db = nullptr;
    check(sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr), db);
    check(sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; PRAGMA busy_timeout=10000", nullptr,
                       nullptr, nullptr),
          db);
    sqlite3_stmt *lookBack = nullptr, *insert = nullptr, *begin = nullptr, *commit = nullptr, *counter = nullptr,
                 *supplier = nullptr;
    check(sqlite3_prepare_v2(db, "UPDATE tbCod SET Rec = ?1", -1, &counter, nullptr), db);
    check(sqlite3_prepare_v2(db, "SELECT CPF FROM tbForn WHERE CODIGO = ?1", -1, &supplier, nullptr), db);
    check(sqlite3_prepare_v2(db,
                             "SELECT Total, BaseIR, Irrf, Inss, Encargos FROM tbRecibos WHERE CnpjFonte = ?1 "
                             "AND CpfForn = ?2 AND Data >= ?3 AND Data <= ?4",
                             -1, &lookBack, nullptr),
          db);
    check(sqlite3_prepare_v2(db,
                             "INSERT INTO tbRecibos (Cod, Forn, Secretaria, Data, Tipo, Total, Inss, Iss, Irrf, "
                             "Liquido, Imprimir, CpfForn, CnpjFonte) VALUES (?1, ?2, '000101', ?3, 'SERVIÇOS', ?4, ?5, "
                             "?6, ?7, ?8, 1, ?9, '11222333000181')",
                             -1, &insert, nullptr),
          db);
    check(sqlite3_prepare_v2(db, "BEGIN IMMEDIATE", -1, &begin, nullptr), db);
    check(sqlite3_prepare_v2(db, "COMMIT", -1, &commit, nullptr), db);
    int serial = 0;
    double wall = 0, cpu = 0, user = 0;
    for (auto _ : state) {
        const double c0 = cpuSeconds(), u0 = userSeconds();
        const auto w0 = std::chrono::steady_clock::now();
        for (int i = 1; i <= BatchSize; ++i) {
            check(sqlite3_step(begin), db);
            sqlite3_reset(begin);
            const QByteArray forn = code(i).toLatin1();
            sqlite3_bind_text(supplier, 1, forn.constData(), -1, SQLITE_TRANSIENT);
            check(sqlite3_step(supplier), db);
            const QByteArray cpf(reinterpret_cast<const char *>(sqlite3_column_text(supplier, 0)));
            sqlite3_reset(supplier);
            sqlite3_bind_text(lookBack, 1, "11222333000181", -1, SQLITE_STATIC);
            sqlite3_bind_text(lookBack, 2, cpf.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(lookBack, 3, "2024-03-01", -1, SQLITE_STATIC);
            sqlite3_bind_text(lookBack, 4, "2024-03-31", -1, SQLITE_STATIC);
            double sum = 0;
            while (sqlite3_step(lookBack) == SQLITE_ROW)
                sum += sqlite3_column_double(lookBack, 0);
            sqlite3_reset(lookBack);
            const double total = 3500.0 + i / 100.0;
            const QByteArray cod = QStringLiteral("B%1").arg(++serial, 5, 10, QLatin1Char('0')).toLatin1();
            sqlite3_bind_text(counter, 1, cod.constData(), -1, SQLITE_TRANSIENT);
            check(sqlite3_step(counter), db);
            sqlite3_reset(counter);
            sqlite3_bind_text(insert, 1, cod.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 2, forn.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 3, "2024-03-15", -1, SQLITE_STATIC);
            sqlite3_bind_double(insert, 4, total + sum * 0);
            sqlite3_bind_double(insert, 5, 0.11 * total);
            sqlite3_bind_double(insert, 6, 0.05 * total);
            sqlite3_bind_double(insert, 7, 0.0);
            sqlite3_bind_double(insert, 8, 0.84 * total);
            sqlite3_bind_text(insert, 9, cpf.constData(), -1, SQLITE_TRANSIENT);
            check(sqlite3_step(insert), db);
            sqlite3_reset(insert);
            check(sqlite3_step(commit), db);
            sqlite3_reset(commit);
        }
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - w0).count();
        cpu += cpuSeconds() - c0;
        user += userSeconds() - u0;
    }
    for (sqlite3_stmt *s : {lookBack, insert, begin, commit, counter, supplier})
        sqlite3_finalize(s);
    sqlite3_close(db);
    const double receipts = double(state.iterations()) * BatchSize;
    bareSecondsPerReceipt[big] = wall / receipts;
    state.counters["ms_per_receipt"] = wall * 1000.0 / receipts;
    state.counters["cpu_ms_per_receipt"] = cpu * 1000.0 / receipts;
    state.counters["user_ms_per_receipt"] = user * 1000.0 / receipts;
}

void reportAgainstBare(benchmark::State &state, bool big, double wallSeconds, double cpu, double user, bool perReceipt)
{
    const double receipts = double(state.iterations()) * BatchSize;
    state.counters["ms_per_receipt"] = wallSeconds * 1000.0 / receipts;
    state.counters["cpu_ms_per_receipt"] = cpu * 1000.0 / receipts;
    state.counters["user_ms_per_receipt"] = user * 1000.0 / receipts;
    const auto bare = bareSecondsPerReceipt.find(big);
    if (bare != bareSecondsPerReceipt.end() && bare->second > 0)
        state.counters[perReceipt ? "x_bare" : "x_bare_500"] = (wallSeconds / receipts) / bare->second;
}

// Runs first: its figure is the ratios' floor for the benchmarks after it.
void BM_BareLoop(benchmark::State &state, bool big)
{
    bareLoop(state, big);
}

void BM_WindowReceipts(benchmark::State &state, bool big)
{
    if (big && !haveBigSet(state))
        return;
    QTemporaryDir dir(QDir::temp().filePath(QStringLiteral("zelvarin-bench-XXXXXX")));
    const Database db = Database::openExisting(prepare(dir, big));
    const QList<BatchEntry> entries = issuingBatch();
    double wall = 0, cpu = 0, user = 0;
    for (auto _ : state) {
        const double c0 = cpuSeconds(), u0 = userSeconds();
        const auto w0 = std::chrono::steady_clock::now();
        ReceiptGenerator generator(db);
        for (const BatchEntry &e : entries)
            benchmark::DoNotOptimize(generator.store(e));
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - w0).count();
        cpu += cpuSeconds() - c0;
        user += userSeconds() - u0;
    }
    reportAgainstBare(state, big, wall, cpu, user, true);
}

void BM_CliBatch(benchmark::State &state, bool big)
{
    if (big && !haveBigSet(state))
        return;
    QTemporaryDir dir(QDir::temp().filePath(QStringLiteral("zelvarin-bench-XXXXXX")));
    const QString path = prepare(dir, big);
    const QString csv = dir.filePath(QStringLiteral("lote.csv"));
    {
        QFile f(csv);
        f.open(QIODevice::WriteOnly);
        f.write("servico;valor;emissao;competencia\n");
        for (int i = 1; i <= BatchSize; ++i)
            f.write(QStringLiteral("%1;3.500,%2;15/03/2024;REFERENTE A MARCO\n").arg(code(i)).arg(i % 100, 2, 10, QLatin1Char('0')).toUtf8());
    }
    double wall = 0;
    for (auto _ : state) {
        const auto w0 = std::chrono::steady_clock::now();
        QProcess cli;
        cli.start(QStringLiteral(ZELVARIN_CLI), {"issue", "--database", path, "--kind", "SERVIÇOS", "--department",
                                                 "000101", "--csv", csv});
        cli.waitForFinished(-1);
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - w0).count();
        if (cli.exitCode() != 0) {
            state.SkipWithError(cli.readAllStandardError().constData());
            return;
        }
    }
    // Against the bare loop's time for 500 durable receipts.
    reportAgainstBare(state, big, wall, 0, 0, false);
    state.counters.erase("cpu_ms_per_receipt");
    state.counters.erase("user_ms_per_receipt");
}

BENCHMARK_CAPTURE(BM_BareLoop, thousand, false)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK_CAPTURE(BM_WindowReceipts, thousand, false)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK_CAPTURE(BM_CliBatch, thousand, false)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK_CAPTURE(BM_BareLoop, million, true)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK_CAPTURE(BM_WindowReceipts, million, true)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK_CAPTURE(BM_CliBatch, million, true)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
