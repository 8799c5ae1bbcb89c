// Issuing receipts on a table of 1,000 and of 1,000,000 earlier receipts (the
// history benchmark's data set), beside a bare sqlite3 loop that does the same
// look-back and durable insert per receipt, round by round (rounds.h). Wall
// time; time_ratio is ours over the bare loop of the same data set.
//
//   window: 500 print lists of one receipt from the batch window, one
//           transaction (one durable commit) each, by the window's issuer
//   list:   one print list of 500 receipts from the batch window (one
//           transaction), beside the bare loop in one transaction
//   cli:    the command-line companion issuing a 500-line batch (one transaction)
#include "issuingdata.h"
#include "rounds.h"

#include "data/database.h"
#include "data/query.h"
#include "data/structurecheck.h"
#include "receipts/batchissue.h"
#include "receipts/receiptgenerator.h"
#include "registries/receiptkind.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>


namespace {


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
                "BaseIR, CpfForn, CnpjFonte, RaizFonte) "
                "VALUES (:c, :f, '000101', :d, 'SERVIÇOS', 1000, 110, 50, 0, 840, 0, 100, :cpf, '11222333000181', "
                "'11222333')");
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

void check(int rc, sqlite3 *db)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
        qFatal("sqlite3: %s", sqlite3_errmsg(db));
}

// The floor: per receipt, take the write lock, read the supplier's CPF and
// the month of that person paid by the department's CNPJ, advance the code
// counter, insert the row and commit durably. On a copy of its own.
class BareLoop
{
public:
    explicit BareLoop(bool big)
        : m_dir(QDir::temp().filePath(QStringLiteral("zelvarin-bench-XXXXXX")))
    {
        const QString path = prepare(m_dir, big);
        check(sqlite3_open_v2(path.toUtf8().constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr), m_db);
        check(sqlite3_exec(m_db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; PRAGMA busy_timeout=10000",
                           nullptr, nullptr, nullptr),
              m_db);
        check(sqlite3_prepare_v2(m_db, "UPDATE tbCod SET Rec = ?1", -1, &m_counter, nullptr), m_db);
        check(sqlite3_prepare_v2(m_db, "SELECT CPF FROM tbForn WHERE CODIGO = ?1", -1, &m_supplier, nullptr), m_db);
        check(sqlite3_prepare_v2(m_db,
                                 "SELECT Total, BaseIR, Irrf, Inss, Encargos FROM tbRecibos WHERE RaizFonte = ?1 "
                                 "AND CpfForn = ?2 AND Data >= ?3 AND Data <= ?4",
                                 -1, &m_lookBack, nullptr),
              m_db);
        check(sqlite3_prepare_v2(m_db,
                                 "INSERT INTO tbRecibos (Cod, Forn, Secretaria, Data, Tipo, Total, Inss, Iss, Irrf, "
                                 "Liquido, Imprimir, CpfForn, CnpjFonte, RaizFonte) VALUES (?1, ?2, '000101', ?3, "
                                 "'SERVIÇOS', ?4, ?5, ?6, ?7, ?8, 1, ?9, '11222333000181', '11222333')",
                                 -1, &m_insert, nullptr),
              m_db);
        check(sqlite3_prepare_v2(m_db, "BEGIN IMMEDIATE", -1, &m_begin, nullptr), m_db);
        check(sqlite3_prepare_v2(m_db, "COMMIT", -1, &m_commit, nullptr), m_db);
    }
    ~BareLoop()
    {
        for (sqlite3_stmt *s : {m_lookBack, m_insert, m_begin, m_commit, m_counter, m_supplier})
            sqlite3_finalize(s);
        sqlite3_close(m_db);
    }

    // One batch of BatchSize receipts, each in a transaction of its own or
    // all in one.
    void batch(bool oneTransaction = false)
    {
        if (oneTransaction) {
            check(sqlite3_step(m_begin), m_db);
            sqlite3_reset(m_begin);
        }
        for (int i = 1; i <= BatchSize; ++i) {
            if (!oneTransaction) {
                check(sqlite3_step(m_begin), m_db);
                sqlite3_reset(m_begin);
            }
            const QByteArray forn = code(i).toLatin1();
            sqlite3_bind_text(m_supplier, 1, forn.constData(), -1, SQLITE_TRANSIENT);
            check(sqlite3_step(m_supplier), m_db);
            const QByteArray cpf(reinterpret_cast<const char *>(sqlite3_column_text(m_supplier, 0)));
            sqlite3_reset(m_supplier);
            sqlite3_bind_text(m_lookBack, 1, "11222333", -1, SQLITE_STATIC);
            sqlite3_bind_text(m_lookBack, 2, cpf.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(m_lookBack, 3, "2024-03-01", -1, SQLITE_STATIC);
            sqlite3_bind_text(m_lookBack, 4, "2024-03-31", -1, SQLITE_STATIC);
            double sum = 0;
            while (sqlite3_step(m_lookBack) == SQLITE_ROW)
                sum += sqlite3_column_double(m_lookBack, 0);
            sqlite3_reset(m_lookBack);
            const double total = 3500.0 + i / 100.0;
            const QByteArray cod = QStringLiteral("B%1").arg(++m_serial, 5, 10, QLatin1Char('0')).toLatin1();
            sqlite3_bind_text(m_counter, 1, cod.constData(), -1, SQLITE_TRANSIENT);
            check(sqlite3_step(m_counter), m_db);
            sqlite3_reset(m_counter);
            sqlite3_bind_text(m_insert, 1, cod.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(m_insert, 2, forn.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(m_insert, 3, "2024-03-15", -1, SQLITE_STATIC);
            sqlite3_bind_double(m_insert, 4, total + sum * 0);
            sqlite3_bind_double(m_insert, 5, 0.11 * total);
            sqlite3_bind_double(m_insert, 6, 0.05 * total);
            sqlite3_bind_double(m_insert, 7, 0.0);
            sqlite3_bind_double(m_insert, 8, 0.84 * total);
            sqlite3_bind_text(m_insert, 9, cpf.constData(), -1, SQLITE_TRANSIENT);
            check(sqlite3_step(m_insert), m_db);
            sqlite3_reset(m_insert);
            if (!oneTransaction) {
                check(sqlite3_step(m_commit), m_db);
                sqlite3_reset(m_commit);
            }
        }
        if (oneTransaction) {
            check(sqlite3_step(m_commit), m_db);
            sqlite3_reset(m_commit);
        }
    }

private:
    QTemporaryDir m_dir;
    sqlite3 *m_db = nullptr;
    sqlite3_stmt *m_lookBack = nullptr, *m_insert = nullptr, *m_begin = nullptr, *m_commit = nullptr,
                 *m_counter = nullptr, *m_supplier = nullptr;
    int m_serial = 0;
};

void perReceipt(benchmark::State &state, const Sides &sides)
{
    state.counters["ms_per_receipt"] = sides.ours.seconds * 1000.0 / BatchSize;
    state.counters["floor_ms_per_receipt"] = sides.floor.seconds * 1000.0 / BatchSize;
}

// The batch window's print list as the clerk typed it: the services and
// suppliers are read again when it is issued.
QList<TypedReceipt> typedList()
{
    QList<TypedReceipt> out;
    for (const BatchEntry &e : issuingBatch())
        out << TypedReceipt{e.Doc, e.payment.payingSource, e.payment.amount, e.payment.date, e.competencia, {}};
    return out;
}

// 500 print lists of one receipt from the window, one transaction (one
// durable commit) each, the window's issuer kept open across them as the
// window keeps it.
void BM_WindowReceipts(benchmark::State &state, bool big)
{
    if (big && !haveBigSet(state))
        return;
    BareLoop floor(big);
    QTemporaryDir dir(QDir::temp().filePath(QStringLiteral("zelvarin-bench-XXXXXX")));
    const Database db = Database::openExisting(prepare(dir, big));
    const QList<TypedReceipt> typed = typedList();
    BatchIssue::Issuer issuer(db);
    QString failed;
    const Sides sides = alternate(state, [&] { floor.batch(); }, [&] {
        for (const TypedReceipt &t : typed) {
            const BatchIssue::Outcome issued = issuer.issue(ReceiptKind::Servicos, {t});
            if (issued.receipts.size() != 1)
                failed = issued.errors.join(u'\n');
        }
    });
    if (!failed.isEmpty()) {
        state.SkipWithError(failed.toStdString().c_str());
        return;
    }
    perReceipt(state, sides);
}

// One print list of 500 receipts from the window (one transaction), beside
// the bare loop's 500 receipts in one transaction.
void BM_WindowList(benchmark::State &state, bool big)
{
    if (big && !haveBigSet(state))
        return;
    BareLoop floor(big);
    QTemporaryDir dir(QDir::temp().filePath(QStringLiteral("zelvarin-bench-XXXXXX")));
    const Database db = Database::openExisting(prepare(dir, big));
    const QList<TypedReceipt> typed = typedList();
    BatchIssue::Issuer issuer(db);
    QString failed;
    const Sides sides = alternate(state, [&] { floor.batch(true); }, [&] {
        const BatchIssue::Outcome issued = issuer.issue(ReceiptKind::Servicos, typed);
        if (issued.receipts.size() != typed.size())
            failed = issued.errors.join(u'\n');
    });
    if (!failed.isEmpty()) {
        state.SkipWithError(failed.toStdString().c_str());
        return;
    }
    perReceipt(state, sides);
}

// The command-line companion issuing a 500-line batch (one transaction),
// against the bare loop's 500 durable receipts.
void BM_CliBatch(benchmark::State &state, bool big)
{
    if (big && !haveBigSet(state))
        return;
    BareLoop floor(big);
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
    QString failed;
    const Sides sides = alternate(state, [&] { floor.batch(); }, [&] {
        QProcess cli;
        // The same file each round: issued again on purpose.
        cli.start(QStringLiteral(ZELVARIN_CLI), {"issue", "--database", path, "--kind", "SERVIÇOS", "--department",
                                                 "000101", "--csv", csv, "--novamente"});
        cli.waitForFinished(-1);
        if (cli.exitCode() != 0)
            failed = QString::fromUtf8(cli.readAllStandardError());
    });
    if (!failed.isEmpty()) {
        state.SkipWithError(failed.toStdString().c_str());
        return;
    }
    perReceipt(state, sides);
}

BENCHMARK_CAPTURE(BM_WindowReceipts, thousand, false)->Unit(benchmark::kMillisecond)->Iterations(Rounds)->UseManualTime();
BENCHMARK_CAPTURE(BM_WindowList, thousand, false)->Unit(benchmark::kMillisecond)->Iterations(Rounds)->UseManualTime();
BENCHMARK_CAPTURE(BM_CliBatch, thousand, false)->Unit(benchmark::kMillisecond)->Iterations(Rounds)->UseManualTime();
BENCHMARK_CAPTURE(BM_WindowReceipts, million, true)->Unit(benchmark::kMillisecond)->Iterations(Rounds)->UseManualTime();
BENCHMARK_CAPTURE(BM_WindowList, million, true)->Unit(benchmark::kMillisecond)->Iterations(Rounds)->UseManualTime();
BENCHMARK_CAPTURE(BM_CliBatch, million, true)->Unit(benchmark::kMillisecond)->Iterations(Rounds)->UseManualTime();

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
