#pragma once

// The floor of a report: its statements run bare on the file through
// SQLite's own interface, every column of every row read.

#include "historydata.h"
#include "peakmemory.h"
#include "rounds.h"

#include "data/collation.h"
#include "data/digits.h"
#include "data/table.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QPair>
#include <QString>

#include <benchmark/benchmark.h>
#include <algorithm>
#include <limits>
#include <sqlite3.h>

#include <stdlib.h>
#include <unistd.h>

struct Statement
{
    QString sql; // as the program writes it
    QList<QPair<QByteArray, QByteArray>> binds; // ":NAME", text value
};

inline Measure floorOf(const QList<Statement> &statements)
{
    sqlite3 *handle = nullptr;
    sqlite3_open_v2(qPrintable(bigDatabase()), &handle, SQLITE_OPEN_READONLY, nullptr);
    Collation::install(handle); // the statements order names with it
    Digits::install(handle);
    resetPeak();
    QElapsedTimer clock;
    clock.start();
    qint64 cells = 0;
    for (const Statement &s : statements) {
        sqlite3_stmt *stmt = nullptr;
        const QByteArray sql = TableNames::translateSql(s.sql).toUtf8();
        if (sqlite3_prepare_v2(handle, sql.constData(), int(sql.size()), &stmt, nullptr) != SQLITE_OK)
            qFatal("%s", sqlite3_errmsg(handle));
        for (const auto &b : s.binds)
            sqlite3_bind_text(stmt, sqlite3_bind_parameter_index(stmt, b.first.constData()), b.second.constData(),
                              int(b.second.size()), SQLITE_TRANSIENT);
        const int columns = sqlite3_column_count(stmt);
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            for (int c = 0; c < columns; ++c) {
                switch (sqlite3_column_type(stmt, c)) {
                case SQLITE_INTEGER:
                    cells += sqlite3_column_int64(stmt, c) != 0;
                    break;
                case SQLITE_FLOAT:
                    cells += sqlite3_column_double(stmt, c) != 0;
                    break;
                case SQLITE_NULL:
                    break;
                default:
                    cells += sqlite3_column_bytes(stmt, c) > 0 && sqlite3_column_text(stmt, c);
                }
            }
        }
        sqlite3_finalize(stmt);
    }
    Measure m;
    m.seconds = clock.nsecsElapsed() / 1e9;
    m.mb = peakMB();
    benchmark::DoNotOptimize(cells);
    sqlite3_close(handle);
    return m;
}

// The floor at its fastest of `runs` (memory at its highest), so that it is
// not charged for a cold start.
template<typename Floor>
Measure fastestFloor(int runs, Floor floor)
{
    Measure best = floor();
    for (int i = 1; i < runs; ++i) {
        const Measure again = floor();
        best.seconds = std::min(best.seconds, again.seconds);
        best.mb = std::max(best.mb, again.mb);
    }
    return best;
}

// Each iteration of `work` timed; the fastest, and the highest peak memory.
template<typename Work>
Measure fastestRun(benchmark::State &state, Work work)
{
    Measure best{std::numeric_limits<double>::max(), 0};
    for (auto _ : state) {
        resetPeak();
        QElapsedTimer clock;
        clock.start();
        work(state);
        best.seconds = std::min(best.seconds, clock.nsecsElapsed() / 1e9);
        best.mb = std::max(best.mb, peakMB());
    }
    return best;
}

// The statement run by the sqlite3 shell in a process of its own, its rows
// printed (list mode) to /dev/null: wall time from start to exit, and the
// shell's own peak memory (rounds.h, runChild).
inline Measure shellFloorOf(const Statement &s)
{
    QString sql = TableNames::translateSql(s.sql);
    QByteArray script = ".bail on\n";
    for (const auto &b : s.binds) {
        QByteArray value = b.second;
        value.replace('\'', "''");
        script += ".parameter set " + b.first + " \"'" + value + "'\"\n";
    }
    script += sql.toUtf8() + ";\n";
    char scriptPath[] = "/tmp/zelvarin-bench-shellXXXXXX";
    const int fd = mkstemp(scriptPath);
    if (fd < 0 || write(fd, script.constData(), size_t(script.size())) != script.size())
        qFatal("shell floor: cannot write the script");
    ::close(fd);
    const ChildRun run = runChild({"sqlite3", "-readonly", "-batch", QFile::encodeName(bigDatabase())},
                                  QByteArray(scriptPath), "/dev/null");
    ::unlink(scriptPath);
    if (run.status != 0)
        qFatal("shell floor: sqlite3 failed");
    return run.measure;
}
