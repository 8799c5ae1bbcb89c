// A copy and a restore of a database of 200,000 receipts, each beside the
// same work done by a plain sqlite3 program, round by round (rounds.h): wall
// time and peak memory.
#include "rounds.h"

#include "data/backup.h"
#include "data/database.h"
#include "data/query.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <string>

namespace {

constexpr int Receipts = 200000;

QTemporaryDir &workDir()
{
    static QTemporaryDir dir;
    return dir;
}

QString databasePath()
{
    static const QString path = [] {
        const QString file = workDir().filePath("BDRecibos.sqlite");
        Database db = Database::create(file);
        Transaction tx(db);
        Query(db, "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < :count) "
                  "INSERT INTO tbRecibos (Cod, Forn, Secretaria, Data, Tipo, Total, Inss, Iss, Irrf, Liquido, "
                  "Periodo, Hist, Objeto, Programa, Imprimir) "
                  "SELECT printf('%06d', i), printf('%06d', i % 2000 + 1), '000101', "
                  "date('2017-01-01', '+' || (i * 3650 / :count) || ' days'), 'SERVIÇOS', 1000 + i % 9000, "
                  "110, 50, 0, 840 + i % 9000, 'REFERENTE A MARCO/2026', "
                  "'SERVIÇOS PRESTADOS À SECRETARIA CONFORME CONTRATO E NOTA DE EMPENHO', "
                  "'MANUTENÇÃO', '000001', 0 FROM n")
            .bind("count", Receipts)
            .exec();
        tx.commit();
        return file;
    }();
    return path;
}

void run(sqlite3 *db, const std::string &sql)
{
    char *error = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        fprintf(stderr, "%s\n", error);
        std::abort();
    }
}

void copyWith(sqlite3 *to, sqlite3 *from)
{
    sqlite3_backup *backup = sqlite3_backup_init(to, "main", from, "main");
    if (!backup || sqlite3_backup_step(backup, -1) != SQLITE_DONE || sqlite3_backup_finish(backup) != SQLITE_OK)
        std::abort();
}

// Each side as it is timed: the file it leaves is removed outside the time.
void BM_Copy(benchmark::State &state)
{
    const Database db = Database::openExisting(databasePath());
    const QString folder = workDir().filePath("copias");
    QDateTime when(QDate(2026, 3, 16), QTime(18, 0));
    const std::string source = QFile::encodeName(databasePath()).toStdString();
    const std::string floorCopy = QFile::encodeName(workDir().filePath("floor.sqlite")).toStdString();
    alternate(
        state,
        [&] {
            QElapsedTimer clock;
            clock.start();
            sqlite3 *handle = nullptr;
            sqlite3_open_v2(source.c_str(), &handle, SQLITE_OPEN_READWRITE, nullptr);
            run(handle, "VACUUM INTO '" + floorCopy + "'");
            sqlite3_close(handle);
            const double seconds = clock.nsecsElapsed() / 1e9;
            std::remove(floorCopy.c_str());
            return seconds;
        },
        [&] {
            QElapsedTimer clock;
            clock.start();
            const QString copy = Backup::write(db, folder, when);
            const double seconds = clock.nsecsElapsed() / 1e9;
            QFile::remove(copy);
            when = when.addSecs(1);
            return seconds;
        });
}
BENCHMARK(BM_Copy)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(Rounds);

// Check, keep the current aside, put the copy in place.
void BM_Restore(benchmark::State &state)
{
    const QString copy = [] {
        const Database db = Database::openExisting(databasePath());
        return Backup::write(db, workDir().filePath("restaurar"), QDateTime(QDate(2026, 3, 16), QTime(9, 0)));
    }();
    QDateTime when(QDate(2026, 3, 16), QTime(18, 0));
    const std::string target = QFile::encodeName(databasePath()).toStdString();
    const std::string floorCopy = QFile::encodeName(workDir().filePath("restaurar/floor.sqlite")).toStdString();
    const std::string aside = QFile::encodeName(workDir().filePath("floor-aside.sqlite")).toStdString();
    {
        sqlite3 *db = nullptr;
        sqlite3_open_v2(target.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
        std::remove(floorCopy.c_str());
        run(db, "VACUUM INTO '" + floorCopy + "'");
        sqlite3_close(db);
    }
    alternate(
        state,
        [&] {
            QElapsedTimer clock;
            clock.start();
            sqlite3 *from = nullptr, *current = nullptr, *kept = nullptr;
            sqlite3_open_v2(floorCopy.c_str(), &from, SQLITE_OPEN_READONLY, nullptr);
            run(from, "PRAGMA integrity_check");
            sqlite3_open_v2(target.c_str(), &current, SQLITE_OPEN_READWRITE, nullptr);
            sqlite3_open_v2(aside.c_str(), &kept, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
            copyWith(kept, current);
            sqlite3_close(kept);
            copyWith(current, from);
            sqlite3_close(current);
            sqlite3_close(from);
            const double seconds = clock.nsecsElapsed() / 1e9;
            std::remove(aside.c_str());
            return seconds;
        },
        [&] {
            QElapsedTimer clock;
            clock.start();
            const Backup::Restored restored = Backup::restore(databasePath(), copy, when);
            const double seconds = clock.nsecsElapsed() / 1e9;
            QFile::remove(restored.keptAside);
            when = when.addSecs(1);
            return seconds;
        });
}
BENCHMARK(BM_Restore)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(Rounds);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Zelvarin"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
