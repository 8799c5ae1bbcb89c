// Importing an old installation with 100,000 receipts (the sample tables of
// the import tests, written with the Paradox writer once per run), beside a
// bare sqlite3 program that makes the same inserts, values already decoded,
// with the same schema, journal and sync settings, one transaction, and the
// same two password derivations, the two sides round by round (rounds.h).
// The import runs in a child process, so that peak_MB is its own; floor_MB is
// this process's (the decoded rows included). rows/s is items_per_second.
#include "legacyfixture.h"
#include "rounds.h"

#include "data/database.h"
#include "import/legacyimport.h"

#include <QCoreApplication>
#include <QDate>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

#include <stdlib.h>
#include <unistd.h>

namespace {

constexpr int ExtraReceipts = 100000;

// The installation, written once.
const QTemporaryDir &installation()
{
    static QTemporaryDir dir;
    static bool written = [] {
        QString error;
        LegacyFixture::Options options;
        options.extraReceipts = ExtraReceipts;
        if (!LegacyFixture::write(dir.path(), options, &error))
            qFatal("fixture: %s", qPrintable(error));
        return true;
    }();
    Q_UNUSED(written);
    return dir;
}

qint64 rowsOf(const QList<ParadoxWriter::Table> &tables)
{
    qint64 n = 0;
    for (const auto &t : tables)
        n += t.rows.size();
    return n;
}

QList<ParadoxWriter::Table> tables()
{
    return {LegacyFixture::suppliers(true), LegacyFixture::departments(), LegacyFixture::services(),
            LegacyFixture::classifications(), LegacyFixture::receipts(ExtraReceipts),
            LegacyFixture::counters(ExtraReceipts), LegacyFixture::brackets(), LegacyFixture::users()};
}

qint64 totalRows = 0;

// The argument that makes this program one import's child run.
constexpr const char *OneImport = "--one-import";

void check(int rc, sqlite3 *db)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
        qFatal("sqlite3: %s", sqlite3_errmsg(db));
}

// One value, already decoded, as the floor binds it.
struct Value
{
    enum Kind { Null, Text, Real, Int } kind = Null;
    std::string text;
    double real = 0;
    sqlite3_int64 integer = 0;
};

struct Rows
{
    std::string insert;
    std::vector<std::vector<Value>> rows;
    int password = -1; // the column that is derived before it is stored
};

std::vector<Rows> decoded()
{
    std::vector<Rows> out;
    for (const auto &table : tables()) {
        Rows r;
        QString name = table.fileName.left(table.fileName.indexOf(u'.'));
        for (const char *ours : {"tbForn", "tbSec", "tbServicos", "tbControles", "tbRecibos", "tbCod", "tbIR", "tbuser"}) {
            if (name.compare(QLatin1String(ours), Qt::CaseInsensitive) == 0)
                name = QLatin1String(ours);
        }
        QStringList columns, marks;
        int printFlag = -1;
        for (int i = 0; i < table.fields.size(); ++i) {
            if (table.fields[i].name == QLatin1String("Imprimir"))
                printFlag = i;
            columns << table.fields[i].name;
            marks << QStringLiteral("?");
            if (table.fields[i].name == QLatin1String("Senha"))
                r.password = i;
        }
        r.insert = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(name, columns.join(u','), marks.join(u',')).toStdString();
        for (const QVariantList &row : table.rows) {
            std::vector<Value> values;
            for (int c = 0; c < int(row.size()); ++c) {
                const QVariant &v = row[c];
                Value value;
                if (v.isNull()) {
                    if (c == printFlag) { // an empty flag is stored as printed
                        value.kind = Value::Int;
                        value.integer = 0;
                    }
                } else if (v.typeId() == QMetaType::QDate) {
                    value = {Value::Text, v.toDate().toString(Qt::ISODate).toStdString()};
                } else if (v.typeId() == QMetaType::Double) {
                    value.kind = Value::Real;
                    value.real = v.toDouble();
                } else if (v.typeId() == QMetaType::Bool || v.typeId() == QMetaType::Int) {
                    value.kind = Value::Int;
                    value.integer = v.toInt();
                } else {
                    value = {Value::Text, v.toString().toStdString()};
                }
                values.push_back(value);
            }
            r.rows.push_back(std::move(values));
        }
        out.push_back(std::move(r));
    }
    return out;
}

std::string schema()
{
    std::ifstream in(ZELVARIN_SCHEMA);
    std::string text, line;
    while (std::getline(in, line)) {
        const auto comment = line.find("--");
        text += (comment == std::string::npos ? line : line.substr(0, comment)) + '\n';
    }
    return text;
}

std::string derive(const std::string &password)
{
    unsigned char salt[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    unsigned char hash[32];
    PKCS5_PBKDF2_HMAC(password.data(), int(password.size()), salt, sizeof salt, 600000, EVP_sha256(), sizeof hash, hash);
    return std::string(reinterpret_cast<char *>(hash), sizeof hash);
}

// The floor: the decoded rows inserted into a new file. Seconds of the load
// alone (the file made and closed outside them).
double bareInserts(const std::vector<Rows> &all, const std::string &ddl)
{
    QTemporaryDir dir;
    sqlite3 *db = nullptr;
    check(sqlite3_open(QFile::encodeName(dir.filePath("floor.sqlite")).constData(), &db), db);
    check(sqlite3_exec(db, ddl.c_str(), nullptr, nullptr, nullptr), db);
    check(sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL", nullptr, nullptr, nullptr), db);
    const auto start = std::chrono::steady_clock::now();
    check(sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), db);
    for (const Rows &r : all) {
        sqlite3_stmt *stmt = nullptr;
        check(sqlite3_prepare_v2(db, r.insert.c_str(), -1, &stmt, nullptr), db);
        for (const auto &row : r.rows) {
            for (int i = 0; i < int(row.size()); ++i) {
                const Value &v = row[i];
                if (i == r.password) {
                    const std::string hash = derive(v.text);
                    sqlite3_bind_blob(stmt, i + 1, hash.data(), int(hash.size()), SQLITE_TRANSIENT);
                } else if (v.kind == Value::Text) {
                    sqlite3_bind_text(stmt, i + 1, v.text.c_str(), int(v.text.size()), SQLITE_STATIC);
                } else if (v.kind == Value::Real) {
                    sqlite3_bind_double(stmt, i + 1, v.real);
                } else if (v.kind == Value::Int) {
                    sqlite3_bind_int64(stmt, i + 1, v.integer);
                } else {
                    sqlite3_bind_null(stmt, i + 1);
                }
            }
            check(sqlite3_step(stmt), db);
            sqlite3_reset(stmt);
        }
        sqlite3_finalize(stmt);
    }
    check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    sqlite3_close(db);
    return seconds;
}

// One import into a new file, in this process: what a child run does.
double importOnce(const QString &folder)
{
    QTemporaryDir dir;
    const Database db = Database::create(dir.filePath("target.sqlite"));
    const auto start = std::chrono::steady_clock::now();
    const LegacyImport::Summary summary = LegacyImport::run(db, folder);
    benchmark::DoNotOptimize(summary.imported.total);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The import in a process of its own (this program, started again), so that
// its peak memory is its own and not what the floor's run left behind: its
// time and its peak as the child measured them.
Measure importInChild(const QString &folder)
{
    char outPath[] = "/tmp/zelvarin-bench-importXXXXXX";
    const int fd = mkstemp(outPath);
    ::close(fd);
    const ChildRun run = runChild({QFile::encodeName(QCoreApplication::applicationFilePath()), OneImport,
                                   QFile::encodeName(folder)},
                                  {}, outPath);
    QFile out(QString::fromLocal8Bit(outPath));
    out.open(QIODevice::ReadOnly);
    const QList<QByteArray> figures = out.readAll().trimmed().split(' ');
    out.close();
    ::unlink(outPath);
    Measure m;
    m.seconds = figures.value(0).toDouble();
    m.mb = std::max(figures.value(1).toDouble(), run.measure.mb);
    if (run.status != 0 || m.seconds <= 0)
        qFatal("import: the child failed");
    return m;
}

void BM_Import(benchmark::State &state)
{
    const std::vector<Rows> all = decoded();
    const std::string ddl = schema();
    const QString folder = installation().path();
    const Sides sides = alternate(state, [&] { return bareInserts(all, ddl); }, [&] { return importInChild(folder); });
    state.SetItemsProcessed(state.iterations() * totalRows);
    state.counters["rows_per_s_floor"] = double(totalRows) / sides.floor.seconds;
}

} // namespace

BENCHMARK(BM_Import)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(Rounds);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 3 && qstrcmp(argv[1], OneImport) == 0) {
        const double seconds = importOnce(QString::fromLocal8Bit(argv[2]));
        std::printf("%.9f %.3f\n", seconds, peakMB());
        return 0;
    }
    installation(); // written before anything is measured
    totalRows = rowsOf(tables());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
