// Importing an old installation with 100,000 receipts (the sample tables of
// the import tests, written with the Paradox writer once per run), beside a
// bare sqlite3 program that makes the same inserts, values already decoded,
// with the same schema, journal and sync settings, one transaction, and the
// same two password derivations. Wall time; rows/s is items_per_second;
// "x_bare" is the import's time over the floor's; peak_MB is the peak
// resident memory during the benchmark (reset before each one), grown_MB its
// rise over the memory held when the benchmark started.
#include "legacyfixture.h"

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
#include <fstream>
#include <string>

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

// Peak resident memory: reset before a benchmark, read after.
void resetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

double peakMB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stod(line.substr(6)) / 1024.0;
    }
    return 0;
}

double bareSeconds = 0;
qint64 totalRows = 0;

double rssMB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stod(line.substr(6)) / 1024.0;
    }
    return 0;
}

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

void BM_BareInserts(benchmark::State &state)
{
    const std::vector<Rows> all = decoded();
    const std::string ddl = schema();
    const qint64 rows = totalRows;
    resetPeak();
    const double startMB = rssMB();
    double seconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        sqlite3 *db = nullptr;
        check(sqlite3_open(QFile::encodeName(dir.filePath("floor.sqlite")).constData(), &db), db);
        check(sqlite3_exec(db, ddl.c_str(), nullptr, nullptr, nullptr), db);
        check(sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL", nullptr, nullptr, nullptr), db);
        state.ResumeTiming();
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
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.PauseTiming();
        sqlite3_close(db);
        state.ResumeTiming();
    }
    bareSeconds = seconds / double(state.iterations());
    state.SetItemsProcessed(state.iterations() * rows);
    state.counters["peak_MB"] = peakMB();
    state.counters["grown_MB"] = peakMB() - startMB;
}

void BM_Import(benchmark::State &state)
{
    const QString folder = installation().path();
    const qint64 rows = totalRows;
    resetPeak();
    const double startMB = rssMB();
    double seconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        const Database db = Database::create(dir.filePath("target.sqlite"));
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        const LegacyImport::Summary summary = LegacyImport::run(db, folder);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize(summary.imported.total);
    }
    state.SetItemsProcessed(state.iterations() * rows);
    state.counters["peak_MB"] = peakMB();
    state.counters["grown_MB"] = peakMB() - startMB;
    if (bareSeconds > 0)
        state.counters["x_bare"] = seconds / double(state.iterations()) / bareSeconds;
}

} // namespace

// The floor runs first: the import's ratio is taken against it.
BENCHMARK(BM_BareInserts)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_Import)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    installation(); // written before anything is measured
    totalRows = rowsOf(tables());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
