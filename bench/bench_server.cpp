// The PostgreSQL back end beside SQLite in the same run, each engine beside a
// floor: the same statements run through the engine's own C library (sqlite3,
// libpq) with nothing around them.
//
//   BM_Receipts500/*     500 receipts, one transaction (one durable commit)
//                        each, through ReceiptGenerator::store as the issuing
//                        window stores them, on 1,000 earlier receipts; on the
//                        server beside a floor that pipelines the same work in
//                        two round trips a receipt
//   BM_ThreeIssuers/*    three `zelvarin-cli issue` processes, 200 receipts
//                        each, into one database at once (or one after
//                        another), SQLite and the server taking turns; the
//                        receipts are checked afterwards (distinct codes,
//                        counts, the counter, the INSS ceiling of each
//                        supplier's month). A batch is one transaction, so the
//                        issuers take turns on the counter; what runs at once
//                        is the rest.
//
// Every pair (ours and its floor, SQLite and the server) runs three rounds,
// its sides taking turns, and each side is reported at its fastest round.
//   BM_YearServices*/*   the year's "Geral de Serviços" to PDF and to CSV on
//                        the history benchmark's 1,000,000 receipts (built on
//                        first use, as bench_history builds it), copied into
//                        a server database by the program's copy (copy_s)
//
// Counters: x_floor is ours / the floor on the same engine; x_sqlite is
// PostgreSQL / SQLite for the same work. Peak memory is this process's; the
// server's own memory is not in it.
//
// The server benchmarks need a server; run beside a throwaway one:
//   scripts/with-postgres.sh ./build-bench/bench/bench_server
// Without ZELVARIN_TEST_POSTGRES they are skipped and SQLite runs alone.

#include "historydata.h"
#include "issuingdata.h"
#include "peakmemory.h"
#include "readfloor.h"

#include "data/collation.h"
#include "data/database.h"
#include "data/databasecopy.h"
#include "data/dberror.h"
#include "data/dialect.h"
#include "data/query.h"
#include "data/table.h"
#include "history/receiptlist.h"
#include "receipts/receiptgenerator.h"
#include "registries/receiptkind.h"
#include "layout/layoutengine.h"
#include "reports/reportcsv.h"
#include "reports/reportviews.h"
#include "history/receiptliststore.h"
#include "receipts/receiptstore.h"


#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QSaveFile>
#include <QSet>
#include <QTemporaryDir>
#include <QUrl>
#include <QVarLengthArray>

#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <sqlite3.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>

namespace {

constexpr int IssuerBatch = 200;
constexpr int Issuers = 3;

QString adminAddress()
{
    return qEnvironmentVariable("ZELVARIN_TEST_POSTGRES");
}

bool engineReady(benchmark::State &state, Engine engine)
{
    if (engine == Engine::SQLite || !adminAddress().isEmpty())
        return true;
    state.SkipWithError("ZELVARIN_TEST_POSTGRES is not set: run beside a throwaway server with "
                        "scripts/with-postgres.sh ./build-bench/bench/bench_server");
    return false;
}

// Runs `work`; a database failure ends the benchmark with its message.
template<typename Work>
void guarded(benchmark::State &state, Work work)
{
    try {
        work();
    } catch (const DbError &e) {
        state.SkipWithError(qPrintable(e.message() + u' ' + e.details()));
    }
}

// A new database of either engine, gone at the end: a file in a temporary
// folder, or a database made on the server and dropped with its connections.
class Scratch
{
public:
    explicit Scratch(Engine engine) : m_dir(QDir::temp().filePath(QStringLiteral("zelvarin-bench-XXXXXX")))
    {
        if (engine == Engine::SQLite) {
            m_location = m_dir.filePath(QStringLiteral("db.sqlite"));
            return;
        }
        static int serial = 0;
        m_name = QStringLiteral("zb_%1_%2").arg(QCoreApplication::applicationPid()).arg(++serial);
        Database::connect(adminAddress()).exec(QStringLiteral("CREATE DATABASE %1").arg(m_name));
        QUrl url(adminAddress());
        url.setPath(u'/' + m_name);
        m_location = url.toString();
    }
    ~Scratch()
    {
        if (m_name.isEmpty())
            return;
        try {
            Database::connect(adminAddress()).exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_name));
        } catch (const DbError &) {
        }
    }
    Scratch(const Scratch &) = delete;
    Scratch &operator=(const Scratch &) = delete;

    QString location() const { return m_location; }
    QString filePath(const QString &name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
    QString m_name;
    QString m_location;
};

// ---------------------------------------------------------------------------
// 500 receipts, one transaction each

// Each side runs this many rounds, the floor's and ours taking turns, and is
// reported at its fastest: a neighbour's load on a shared machine falls on
// both alike.
constexpr int Rounds = 3;

// The fastest round of each side, in seconds.
struct Best
{
    double floor = std::numeric_limits<double>::max();
    double ours = std::numeric_limits<double>::max();
};

// Wall seconds per receipt of our side, by engine.
std::map<Engine, double> oursPerReceipt;

// The amounts the floors store for receipt i (what the program would work out
// is not the floor's business).
struct FloorAmounts
{
    QByteArray total, inss, iss, irrf, liquido;
};

FloorAmounts floorAmounts(int i)
{
    const double total = 3500.0 + i / 100.0;
    auto text = [](double v) { return QByteArray::number(v, 'f', 2); };
    return {text(total), text(0.11 * total), text(0.05 * total), text(0.0), text(0.84 * total)};
}

void sqliteCheck(int rc, sqlite3 *db)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
        throw DbError(QStringLiteral("sqlite3: %1").arg(QString::fromUtf8(sqlite3_errmsg(db))));
}

// Per receipt: take the write lock, read the counter, read the supplier's CPF and
// that person's month from the paying source, write the counter, insert the row, commit durably.
Best sqliteFloor(const QString &path, const std::function<double()> &ours)
{
    sqlite3 *db = nullptr;
    sqliteCheck(sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr), db);
    sqliteCheck(sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; PRAGMA busy_timeout=10000",
                             nullptr, nullptr, nullptr),
                db);
    sqlite3_stmt *begin = nullptr, *readCounter = nullptr, *lookBack = nullptr, *writeCounter = nullptr,
                 *insert = nullptr, *commit = nullptr, *supplier = nullptr;
    auto prepare = [db](const char *sql, sqlite3_stmt **stmt) {
        sqliteCheck(sqlite3_prepare_v2(db, sql, -1, stmt, nullptr), db);
    };
    prepare("BEGIN IMMEDIATE", &begin);
    prepare("SELECT rowid, Rec FROM tbCod ORDER BY rowid LIMIT 1", &readCounter);
    prepare("SELECT CPF FROM tbForn WHERE CODIGO = ?1", &supplier);
    prepare("SELECT Total, BaseIR, Irrf, Inss, Encargos FROM tbRecibos WHERE RaizFonte = ?1 AND CpfForn = ?2 "
            "AND Data >= ?3 AND Data <= ?4",
            &lookBack);
    prepare("UPDATE tbCod SET Rec = ?1 WHERE rowid = ?2", &writeCounter);
    prepare("INSERT INTO tbRecibos (Cod, Forn, Secretaria, Data, Tipo, Total, Inss, Iss, Irrf, Liquido, Imprimir, "
            "CpfForn, CnpjFonte, RaizFonte) VALUES (?1, ?2, '000101', ?3, 'SERVIÇOS', ?4, ?5, ?6, ?7, ?8, 1, ?9, ?10, ?11)",
            &insert);
    prepare("COMMIT", &commit);
    auto step = [db](sqlite3_stmt *s) {
        sqliteCheck(sqlite3_step(s), db);
        sqlite3_reset(s);
    };
    Best best;
    for (int round = 0; round < Rounds; ++round) {
        QElapsedTimer clock;
        clock.start();
        for (int i = 1; i <= BatchSize; ++i) {
            step(begin);
            sqliteCheck(sqlite3_step(readCounter), db);
            const sqlite3_int64 row = sqlite3_column_int64(readCounter, 0);
            const QByteArray next = code(QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(readCounter, 1))).toInt() + 1).toLatin1();
            sqlite3_reset(readCounter);
            const QByteArray forn = code(i).toLatin1();
            sqlite3_bind_text(supplier, 1, forn.constData(), -1, SQLITE_TRANSIENT);
            sqliteCheck(sqlite3_step(supplier), db);
            const QByteArray cpf(reinterpret_cast<const char *>(sqlite3_column_text(supplier, 0)));
            sqlite3_reset(supplier);
            sqlite3_bind_text(lookBack, 1, SourceRoot, -1, SQLITE_STATIC);
            sqlite3_bind_text(lookBack, 2, cpf.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(lookBack, 3, "2024-03-01", -1, SQLITE_STATIC);
            sqlite3_bind_text(lookBack, 4, "2024-03-31", -1, SQLITE_STATIC);
            double sum = 0;
            while (sqlite3_step(lookBack) == SQLITE_ROW)
                sum += sqlite3_column_double(lookBack, 0);
            sqlite3_reset(lookBack);
            benchmark::DoNotOptimize(sum);
            sqlite3_bind_text(writeCounter, 1, next.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int64(writeCounter, 2, row);
            step(writeCounter);
            const FloorAmounts a = floorAmounts(i);
            sqlite3_bind_text(insert, 1, next.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 2, forn.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 3, "2024-03-15", -1, SQLITE_STATIC);
            int column = 4;
            for (const QByteArray *v : {&a.total, &a.inss, &a.iss, &a.irrf, &a.liquido})
                sqlite3_bind_double(insert, column++, v->toDouble());
            sqlite3_bind_text(insert, 9, cpf.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 10, SourceCnpj, -1, SQLITE_STATIC);
            sqlite3_bind_text(insert, 11, SourceRoot, -1, SQLITE_STATIC);
            step(insert);
            step(commit);
        }
        best.floor = std::min(best.floor, clock.nsecsElapsed() / 1e9);
        best.ours = std::min(best.ours, ours());
    }
    for (sqlite3_stmt *s : {begin, readCounter, lookBack, writeCounter, insert, commit, supplier})
        sqlite3_finalize(s);
    sqlite3_close(db);
    return best;
}

// A libpq connection, closed at the end; a failed command throws.
class PgConnection
{
public:
    explicit PgConnection(const QString &address) : m_conn(PQconnectdb(address.toUtf8().constData()))
    {
        if (PQstatus(m_conn) != CONNECTION_OK)
            fail("connect");
    }
    ~PgConnection() { PQfinish(m_conn); }
    PgConnection(const PgConnection &) = delete;
    PgConnection &operator=(const PgConnection &) = delete;

    PGconn *handle() const { return m_conn; }

    [[noreturn]] void fail(const char *what) const
    {
        throw DbError(QStringLiteral("libpq %1: %2").arg(QString::fromLatin1(what), QString::fromUtf8(PQerrorMessage(m_conn))));
    }
    // A result of the expected status, handed over to the caller.
    PGresult *checked(PGresult *r, ExecStatusType expected, const char *what) const
    {
        if (PQresultStatus(r) != expected) {
            PQclear(r);
            fail(what);
        }
        return r;
    }
    void exec(const char *sql) const { PQclear(checked(PQexec(m_conn, sql), PGRES_COMMAND_OK, sql)); }
    void prepare(const char *name, const char *sql, int params) const
    {
        PQclear(checked(PQprepare(m_conn, name, sql, params, nullptr), PGRES_COMMAND_OK, sql));
    }
    // Text parameters; the caller clears the result.
    PGresult *run(const char *name, const QList<QByteArray> &params, ExecStatusType expected) const
    {
        QVarLengthArray<const char *, 8> values;
        for (const QByteArray &p : params)
            values.append(p.constData());
        return checked(PQexecPrepared(m_conn, name, int(values.size()), values.data(), nullptr, nullptr, 0),
                       expected, name);
    }

private:
    PGconn *m_conn;
};

// The same work as the program's on the server, bare, in two round trips a
// receipt (libpq's pipeline mode): the transaction begun, the department, the
// service and the supplier read, the counter advanced by one UPDATE …
// RETURNING, the advisory lock on the supplier's month taken and the month
// read; then the row, its audit line and the commit. The floor knows the
// month's key (the program works it out from the rows it reads).
double postgresRound(const PgConnection &pg)
{
    PGconn *c = pg.handle();
    auto send = [&](const char *name, const QList<QByteArray> &params) {
        QVarLengthArray<const char *, 16> values;
        for (const QByteArray &p : params)
            values.append(p.constData());
        if (!PQsendQueryPrepared(c, name, int(values.size()), values.data(), nullptr, nullptr, 0))
            pg.fail(name);
    };
    // Every result up to the sync's; the caller reads those it needs.
    auto sync = [&](QList<PGresult *> &results) {
        if (!PQpipelineSync(c))
            pg.fail("sync");
        for (;;) {
            PGresult *r = PQgetResult(c);
            if (!r)
                continue;
            const ExecStatusType status = PQresultStatus(r);
            if (status == PGRES_PIPELINE_SYNC) {
                PQclear(r);
                return;
            }
            if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
                PQclear(r);
                pg.fail("pipeline");
            }
            results << r;
        }
    };
    QElapsedTimer clock;
    clock.start();
    const QByteArray first = QDate(IssueDate.year(), IssueDate.month(), 1).toString(Qt::ISODate).toLatin1();
    const QByteArray last = QDate(IssueDate.year(), IssueDate.month(), IssueDate.daysInMonth()).toString(Qt::ISODate).toLatin1();
    const QByteArray day = IssueDate.toString(Qt::ISODate).toLatin1();
    for (int i = 1; i <= BatchSize; ++i) {
        const QByteArray forn = code(i).toLatin1();
        const QByteArray cpf = cpfOf(i).toLatin1();
        QList<PGresult *> results;
        send("begin", {});
        send("department", {"000101"});
        send("service", {forn});
        send("supplier", {forn});
        send("advance", {});
        send("lock", {QByteArray("recibo/") + SourceRoot + '/' + cpf});
        send("lookback", {SourceRoot, cpf, first, last});
        sync(results);
        const QByteArray next = PQgetvalue(results.at(4), 0, 0);
        double sum = 0;
        for (int r = 0; r < PQntuples(results.at(6)); ++r)
            sum += QByteArray(PQgetvalue(results.at(6), r, 1)).toDouble();
        benchmark::DoNotOptimize(sum);
        for (PGresult *r : results)
            PQclear(r);
        results.clear();
        const FloorAmounts a = floorAmounts(i);
        send("insert", {next, forn, day, a.total, a.inss, a.iss, a.irrf, a.liquido, cpf, SourceCnpj, SourceRoot});
        send("audit", {QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toLatin1(),
                       next, QByteArray("FORNECEDOR ") + forn});
        send("commit", {});
        sync(results);
        for (PGresult *r : results)
            PQclear(r);
    }
    return clock.nsecsElapsed() / 1e9;
}

Best postgresFloor(const QString &address, const std::function<double()> &ours)
{
    const PgConnection pg(address);
    pg.prepare("begin", "BEGIN", 0);
    pg.prepare("commit", "COMMIT", 0);
    pg.prepare("department", "SELECT ordenador, tituloord, cpfordenador, cnpj FROM tbsec WHERE cod = $1", 1);
    pg.prepare("service", "SELECT historico, baseir FROM tbservicos WHERE doc = $1", 1);
    pg.prepare("supplier", "SELECT cpf FROM tbforn WHERE codigo = $1", 1);
    pg.prepare("advance",
               "UPDATE tbcod SET rec = lpad(CAST(CAST(rec AS INTEGER) + 1 AS VARCHAR), 6, '0') "
               "WHERE rowid = (SELECT min(rowid) FROM tbcod) RETURNING rec",
               0);
    pg.prepare("lock", "SELECT pg_advisory_xact_lock(hashtextextended($1, 0))", 1);
    pg.prepare("lookback",
               "SELECT cod, total, baseir, irrf, inss, encargos FROM tbrecibos WHERE raizfonte = $1 AND cpfforn = $2 "
               "AND data >= $3 AND data <= $4",
               4);
    pg.prepare("insert",
               "INSERT INTO tbrecibos (cod, forn, secretaria, data, tipo, total, inss, iss, irrf, liquido, imprimir, "
               "cpfforn, cnpjfonte, raizfonte) VALUES ($1, $2, '000101', $3, 'SERVIÇOS', $4, $5, $6, $7, $8, 1, $9, $10, $11)",
               11);
    pg.prepare("audit",
               "INSERT INTO tbauditoria (quando, usuario, estacao, acao, tabela, registro, detalhe) "
               "VALUES ($1, 'bench', 'bench', 'Recibo emitido', 'tbRecibos', $2, $3)",
               3);
    if (!PQenterPipelineMode(pg.handle()))
        pg.fail("pipeline mode");
    Best best;
    for (int round = 0; round < Rounds; ++round) {
        best.floor = std::min(best.floor, postgresRound(pg));
        best.ours = std::min(best.ours, ours());
    }
    PQexitPipelineMode(pg.handle());
    return best;
}

// 500 receipts stored one by one, each in a transaction of its own, through
// ReceiptGenerator::store as the issuing window stores them, beside the
// floor's 500 on a database of its own seeded alike; the two take turns.
void BM_Receipts500(benchmark::State &state, Engine engine)
{
    if (!engineReady(state, engine))
        return;
    guarded(state, [&] {
        Scratch floorScratch(engine);
        seedIssuing(Database::create(floorScratch.location()), BatchSize, 1000);
        Scratch scratch(engine);
        const Database db = Database::create(scratch.location());
        seedIssuing(db, BatchSize, 1000);
        const QList<BatchEntry> entries = issuingBatch();
        auto ours = [&] {
            QElapsedTimer clock;
            clock.start();
            ReceiptGenerator generator(db);
            for (const BatchEntry &e : entries)
                benchmark::DoNotOptimize(generator.store(e));
            return clock.nsecsElapsed() / 1e9;
        };
        Best best;
        for (auto _ : state) // one pass: the rounds alternate inside
            best = engine == Engine::SQLite ? sqliteFloor(floorScratch.location(), ours)
                                            : postgresFloor(floorScratch.location(), ours);
        oursPerReceipt[engine] = best.ours / BatchSize;
        state.counters["ms_per_receipt"] = best.ours / BatchSize * 1000.0;
        state.counters["floor_ms_per_receipt"] = best.floor / BatchSize * 1000.0;
        state.counters["x_floor"] = best.ours / best.floor;
        if (engine == Engine::PostgreSQL && oursPerReceipt.count(Engine::SQLite))
            state.counters["x_sqlite"] = best.ours / BatchSize / oursPerReceipt[Engine::SQLite];
    });
}

BENCHMARK_CAPTURE(BM_Receipts500, sqlite, Engine::SQLite)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK_CAPTURE(BM_Receipts500, postgresql, Engine::PostgreSQL)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// ---------------------------------------------------------------------------
// Three issuers at once

// The batch issuer `issuer` runs in month `month`: every issuer the same 200
// services, so that each supplier gets three receipts in the month from
// three processes, and the third reaches the INSS ceiling only if it saw the
// other two. Each workstation's file is its own (its competence names it),
// as three offices issue three batches.
QString issuerBatch(const Scratch &scratch, int month, int issuer)
{
    const QString path = scratch.filePath(QStringLiteral("lote%1-%2.csv").arg(month).arg(issuer));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        throw DbError(QStringLiteral("cannot write %1").arg(path));
    f.write("servico;valor;emissao;competencia\n");
    for (int i = 1; i <= IssuerBatch; ++i)
        f.write(QStringLiteral("%1;3.500,00;15/%2/2024;REFERENTE AO MES (ESTACAO %3)\n")
                    .arg(code(i))
                    .arg(month, 2, 10, QLatin1Char('0'))
                    .arg(issuer)
                    .toUtf8());
    return path;
}

// The receipts after `months` rounds, as a failure message (empty when right).
QString checkIssued(const Database &db, int months, const QSet<QString> &printed)
{
    const int expected = months * Issuers * IssuerBatch;
    Query totals(db, "SELECT count(*), count(DISTINCT Cod) FROM tbRecibos");
    totals.exec().next();
    if (totals.value(0).toInt() != expected || totals.value(1).toInt() != expected)
        return QStringLiteral("%1 receipts, %2 codes, %3 expected")
            .arg(totals.value(0).toInt())
            .arg(totals.value(1).toInt())
            .arg(expected);
    QSet<QString> stored;
    Query codes(db, "SELECT Cod FROM tbRecibos");
    for (codes.exec(); codes.next();)
        stored.insert(codes.value(0).toString());
    if (stored != printed)
        return QStringLiteral("the codes the issuers printed are not the codes stored");
    const QString counter = Query(db, "SELECT Rec FROM tbCod").scalar().toString();
    if (counter != code(expected))
        return QStringLiteral("the counter stands at %1, %2 expected").arg(counter, code(expected));
    // Each supplier's month: three receipts whose INSS adds up to the ceiling
    // exactly (385 + 385 + the rest): none missed another in its look-back.
    const double ceiling = Query(db, "SELECT Inss FROM tbVigencias WHERE Desde <= :d ORDER BY Desde DESC LIMIT 1")
                               .bind("d", IssueDate)
                               .scalar()
                               .toDouble();
    Query months3(db, "SELECT count(*) FROM (SELECT Forn, Data, count(*) AS n, sum(Inss) AS s FROM tbRecibos "
                      "GROUP BY Forn, Data) AS m WHERE n <> 3 OR s < :low OR s > :high");
    months3.bind("low", ceiling - 0.005).bind("high", ceiling + 0.005).exec().next();
    if (months3.value(0).toInt() != 0)
        return QStringLiteral("%1 supplier months without three receipts at the INSS ceiling of %2")
            .arg(months3.value(0).toInt())
            .arg(ceiling);
    return {};
}

// One round: three issuers of their batches into the scratch database, at
// once or one after another; the codes they printed added to `printed`. Returns the
// wall seconds; throws DbError when an issuer failed.
double issuersRound(const Scratch &scratch, const QStringList &batches, bool atOnce, QSet<QString> &printed)
{
    std::vector<std::unique_ptr<QProcess>> issuers;
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < Issuers; ++i) {
        auto issuer = std::make_unique<QProcess>();
        issuer->start(QStringLiteral(ZELVARIN_CLI), {"issue", "--database", scratch.location(), "--kind", "SERVIÇOS",
                                                     "--department", "000101", "--csv", batches.at(i)});
        if (!atOnce)
            issuer->waitForFinished(-1);
        issuers.push_back(std::move(issuer));
    }
    for (auto &issuer : issuers)
        issuer->waitForFinished(-1);
    const double wall = clock.nsecsElapsed() / 1e9;
    for (auto &issuer : issuers) {
        if (issuer->exitStatus() != QProcess::NormalExit || issuer->exitCode() != 0)
            throw DbError(QString::fromUtf8(issuer->readAllStandardError()));
        for (const QByteArray &line : issuer->readAllStandardOutput().split('\n'))
            if (!line.isEmpty())
                printed.insert(QString::fromUtf8(line.left(line.indexOf(';'))));
    }
    return wall;
}

// Three issuers on SQLite and on the server, the engines taking turns round
// by round, each at its fastest round.
void BM_ThreeIssuers(benchmark::State &state, bool atOnce)
{
    guarded(state, [&] {
        std::vector<Engine> engines{Engine::SQLite};
        if (!adminAddress().isEmpty())
            engines.push_back(Engine::PostgreSQL);
        struct Side
        {
            std::unique_ptr<Scratch> scratch;
            std::unique_ptr<Database> db;
            QList<QStringList> batches;
            QSet<QString> printed;
            double best = std::numeric_limits<double>::max();
        };
        std::map<Engine, Side> sides;
        for (Engine engine : engines) {
            Side &side = sides[engine];
            side.scratch = std::make_unique<Scratch>(engine);
            side.db = std::make_unique<Database>(Database::create(side.scratch->location()));
            seedIssuing(*side.db, IssuerBatch, 0);
            // March on: the months of the issuing date's rules.
            for (int round = 0; round < Rounds; ++round) {
                QStringList files;
                for (int issuer = 1; issuer <= Issuers; ++issuer)
                    files << issuerBatch(*side.scratch, IssueDate.month() + round, issuer);
                side.batches << files;
            }
        }
        for (auto _ : state) { // one pass: the rounds alternate inside
            for (int round = 0; round < Rounds; ++round)
                for (Engine engine : engines) {
                    Side &side = sides[engine];
                    side.best = std::min(side.best,
                                         issuersRound(*side.scratch, side.batches.at(round), atOnce, side.printed));
                }
        }
        for (Engine engine : engines) {
            const QString wrong = checkIssued(*sides[engine].db, Rounds, sides[engine].printed);
            if (!wrong.isEmpty()) {
                state.SkipWithError(qPrintable(wrong));
                return;
            }
        }
        const double sqlite = sides[Engine::SQLite].best;
        state.counters["sqlite_ms"] = sqlite * 1000.0;
        state.counters["sqlite_receipts_per_s"] = Issuers * IssuerBatch / sqlite;
        if (sides.count(Engine::PostgreSQL)) {
            const double server = sides[Engine::PostgreSQL].best;
            state.counters["postgresql_ms"] = server * 1000.0;
            state.counters["postgresql_receipts_per_s"] = Issuers * IssuerBatch / server;
            state.counters["x_sqlite"] = server / sqlite;
        }
    });
}

BENCHMARK_CAPTURE(BM_ThreeIssuers, one_after_another, false)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK_CAPTURE(BM_ThreeIssuers, at_once, true)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// ---------------------------------------------------------------------------
// The year's services report on the history data set

// The history data set on each engine, made once (the server's copy lives
// until the end of the run).
struct History
{
    std::unique_ptr<Database> file;
    std::unique_ptr<Scratch> scratch;
    std::unique_ptr<Database> server;
    double copySeconds = 0;
    double analyzeSeconds = 0;
};
History &history()
{
    static History h;
    return h;
}

const Database &historyOn(Engine engine)
{
    History &h = history();
    if (engine == Engine::SQLite) {
        if (!h.file)
            h.file = std::make_unique<Database>(Database::openExisting(bigDatabase()));
        return *h.file;
    }
    if (!h.server) {
        h.scratch = std::make_unique<Scratch>(Engine::PostgreSQL);
        QElapsedTimer clock;
        clock.start();
        {
            const Database from = Database::openReadOnly(bigDatabase());
            const Database to = Database::connect(h.scratch->location());
            DatabaseCopy::run(from, to);
        }
        h.copySeconds = clock.nsecsElapsed() / 1e9;
        // The planner's statistics, which autovacuum would gather a minute
        // later, gathered before the first report.
        clock.restart();
        PgConnection(h.scratch->location()).exec("ANALYZE");
        h.analyzeSeconds = clock.nsecsElapsed() / 1e9;
        h.server = std::make_unique<Database>(Database::openExisting(h.scratch->location()));
    }
    return *h.server;
}


// ":NAME" parameters as libpq's $1, $2… (a name used twice keeps its number),
// with the values in that order; unbound names are NULL.
QByteArray positional(const QString &sql, const QList<QPair<QByteArray, QByteArray>> &binds,
                      QList<std::optional<QByteArray>> &values)
{
    QString out;
    QStringList names;
    QChar quote;
    for (qsizetype i = 0; i < sql.size(); ++i) {
        const QChar c = sql.at(i);
        if (!quote.isNull()) {
            out += c;
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == u'\'' || c == u'"') {
            quote = c;
            out += c;
            continue;
        }
        const bool cast = (i > 0 && sql.at(i - 1) == u':') || (i + 1 < sql.size() && sql.at(i + 1) == u':');
        if (c != u':' || cast || i + 1 >= sql.size() || !sql.at(i + 1).isLetter()) {
            out += c;
            continue;
        }
        qsizetype end = i + 1;
        while (end < sql.size() && (sql.at(end).isLetterOrNumber() || sql.at(end) == u'_'))
            ++end;
        const QString name = sql.mid(i, end - i);
        if (!names.contains(name))
            names << name;
        out += u'$' + QString::number(names.indexOf(name) + 1);
        i = end - 1;
    }
    for (const QString &name : names) {
        std::optional<QByteArray> value;
        for (const auto &b : binds)
            if (QString::fromUtf8(b.first).compare(name, Qt::CaseInsensitive) == 0)
                value = b.second;
        values << value;
    }
    return out.toUtf8();
}

// The statements bare on the server as the program sends them: rows read one
// at a time (libpq's single-row mode), every column of every row read.
Measure postgresReadFloor(const QList<Statement> &statements)
{
    const PgConnection pg(history().scratch->location());
    resetPeak();
    QElapsedTimer clock;
    clock.start();
    qint64 cells = 0;
    for (const Statement &s : statements) {
        QList<std::optional<QByteArray>> values;
        const QByteArray sql = positional(Dialect::of(Engine::PostgreSQL).translate(s.sql), s.binds, values);
        QVarLengthArray<const char *, 8> params;
        for (const auto &v : values)
            params.append(v ? v->constData() : nullptr);
        if (!PQsendQueryParams(pg.handle(), sql.constData(), int(params.size()), nullptr, params.data(), nullptr,
                               nullptr, 0)
            || !PQsetSingleRowMode(pg.handle()))
            pg.fail("query");
        while (PGresult *r = PQgetResult(pg.handle())) {
            const ExecStatusType status = PQresultStatus(r);
            if (status != PGRES_SINGLE_TUPLE && status != PGRES_TUPLES_OK) {
                PQclear(r);
                pg.fail("query");
            }
            const int columns = PQnfields(r);
            for (int row = 0; row < PQntuples(r); ++row)
                for (int c = 0; c < columns; ++c)
                    cells += !PQgetisnull(r, row, c) && PQgetlength(r, row, c) > 0 && *PQgetvalue(r, row, c);
            PQclear(r);
        }
    }
    Measure m{clock.nsecsElapsed() / 1e9, peakMB()};
    benchmark::DoNotOptimize(cells);
    return m;
}

// The fastest run of each engine's report, by report, for the ratio.
std::map<QString, Measure> sqliteReport;

// Runs `work` once per iteration beside the floor on the same engine, each
// at its fastest run (neither side is charged for a cold start) and its
// highest peak.
template<typename Work>
void besideFloor(benchmark::State &state, Engine engine, const QString &report, const QList<Statement> &statements,
                 Work work)
{
    auto floorOnce = [&] {
        return engine == Engine::SQLite ? floorOf(statements) : postgresReadFloor(statements);
    };
    const Measure floor = fastestFloor(int(state.max_iterations), floorOnce);
    const Measure run = fastestRun(state, work);
    state.counters["best_s"] = run.seconds;
    state.counters["floor_s"] = floor.seconds;
    state.counters["x_floor"] = run.seconds / floor.seconds;
    state.counters["peak_MB"] = run.mb;
    state.counters["floor_MB"] = floor.mb;
    state.counters["x_floor_MB"] = run.mb / floor.mb;
    if (engine == Engine::SQLite) {
        sqliteReport[report] = run;
    } else {
        state.counters["copy_s"] = history().copySeconds;
        state.counters["analyze_s"] = history().analyzeSeconds;
        if (sqliteReport.count(report)) {
            state.counters["x_sqlite"] = run.seconds / sqliteReport[report].seconds;
            state.counters["x_sqlite_MB"] = run.mb / sqliteReport[report].mb;
        }
    }
}

void BM_YearServicesToPdf(benchmark::State &state, Engine engine)
{
    if (!engineReady(state, engine))
        return;
    guarded(state, [&] {
        const Database &db = historyOn(engine);
        const ReceiptList::Filter filter = yearFilter();
        const Statement list{ReceiptListStore::statement(ReceiptList::Columns::Report, filter), yearBinds()};
        const QString pdf = QDir::temp().filePath(QStringLiteral("zelvarin-bench-server-servicos.pdf"));
        const Layout layout = LayoutEngine::load(QStringLiteral(ZELVARIN_SOURCE_DIR "/Relatrios/RelServicos.rav"));
        besideFloor(state, engine, QStringLiteral("pdf"), {list}, [&](benchmark::State &s) {
            const ReportViews::Printout printout = ReportViews::periodReport(
                db, ReceiptList::View::Services, filter, QStringLiteral("TODAS"), QStringLiteral("TODOS"));
            s.counters["pages"] = LayoutEngine::writePdf(layout, printout.views, pdf).pages;
        });
        state.counters["pdf_MB"] = QFileInfo(pdf).size() / (1024.0 * 1024.0);
        QFile::remove(pdf);
    });
}

void BM_YearServicesCsv(benchmark::State &state, Engine engine)
{
    if (!engineReady(state, engine))
        return;
    guarded(state, [&] {
        const Database &db = historyOn(engine);
        QStringList names;
        for (const auto &c : ReceiptList::gridColumns(ReceiptList::View::Services))
            names << c.first;
        const ReceiptList::Filter filter = yearFilter();
        const Statement printed{ReceiptListStore::statement(ReceiptList::Columns::Report, filter, names), yearBinds()};
        const QString csv = QDir::temp().filePath(QStringLiteral("zelvarin-bench-server-servicos.csv"));
        besideFloor(state, engine, QStringLiteral("csv"), {printed}, [&](benchmark::State &) {
            QSaveFile file(csv);
            file.open(QIODevice::WriteOnly);
            ReportCsv::receipts(db, ReceiptList::View::Services, filter, file);
            file.commit();
        });
        state.counters["csv_MB"] = QFileInfo(csv).size() / (1024.0 * 1024.0);
        // Both engines must have written the same lines, or the times compare
        // different work. Only their order may differ: the report orders by
        // date alone, and the server returns one day's receipts in an order
        // of its own.
        QFile written(csv);
        written.open(QIODevice::ReadOnly);
        QList<QByteArray> lines = written.readAll().split('\n');
        written.close();
        std::sort(lines.begin(), lines.end());
        QCryptographicHash hash(QCryptographicHash::Sha1);
        for (const QByteArray &line : lines)
            hash.addData(line + '\n');
        const QByteArray digest = hash.result();
        QFile::remove(csv);
        static QByteArray sqliteDigest;
        if (engine == Engine::SQLite)
            sqliteDigest = digest;
        else if (!sqliteDigest.isEmpty() && digest != sqliteDigest)
            state.SkipWithError("the server's CSV holds other lines than the file's");
    });
}

BENCHMARK_CAPTURE(BM_YearServicesToPdf, sqlite, Engine::SQLite)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK_CAPTURE(BM_YearServicesToPdf, postgresql, Engine::PostgreSQL)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK_CAPTURE(BM_YearServicesCsv, sqlite, Engine::SQLite)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK_CAPTURE(BM_YearServicesCsv, postgresql, Engine::PostgreSQL)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv); // fonts for the PDF
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The server's copy of the history goes before the server does.
    History &h = history();
    h.server.reset();
    h.file.reset();
    h.scratch.reset();
    return 0;
}
