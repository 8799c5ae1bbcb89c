#pragma once

// Ours beside its floor, round by round. Each iteration of a benchmark is one
// round that runs both sides, one after the other (which goes first swaps
// from round to round), so that a slow moment of a shared machine falls on
// both and not on one side's whole series. Each side is reported at its
// fastest round (neither is charged for a cold start) and at its highest
// peak memory. Register with ->Iterations(Rounds)->UseManualTime(): the
// time Google Benchmark prints is ours; the counters give
//   ours_s, floor_s     fastest round of each side, seconds
//   time_ratio          ours_s / floor_s
//   peak_MB, floor_MB   highest peak resident memory of each side
//   mem_ratio           peak_MB / floor_MB
// Peak memory is the process's high-water mark, reset before each side
// (peakmemory.h), so it includes what the process already holds.

#include "peakmemory.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QList>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <limits>
#include <type_traits>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

inline constexpr int Rounds = 3;

struct Measure
{
    double seconds = 0;
    double mb = 0;
};

struct Sides
{
    Measure ours{std::numeric_limits<double>::max(), 0};
    Measure floor{std::numeric_limits<double>::max(), 0};
    double timeRatio() const { return floor.seconds > 0 ? ours.seconds / floor.seconds : 0; }
};

// One run of a side. A side that returns nothing is timed whole; one that
// returns a Measure or a number of seconds times itself (setup left out, or
// memory taken elsewhere: a child process).
template<typename Side>
Measure runSide(Side &side)
{
    using Result = std::invoke_result_t<Side &>;
    resetPeak();
    QElapsedTimer clock;
    clock.start();
    Measure m;
    if constexpr (std::is_void_v<Result>) {
        side();
        m.seconds = clock.nsecsElapsed() / 1e9;
        m.mb = peakMB();
    } else if constexpr (std::is_same_v<Result, Measure>) {
        m = side();
    } else {
        m.seconds = double(side());
        m.mb = peakMB();
    }
    return m;
}

inline void keepBest(Measure &best, const Measure &run)
{
    best.seconds = std::min(best.seconds, run.seconds);
    best.mb = std::max(best.mb, run.mb);
}

inline void reportSides(benchmark::State &state, const Sides &s)
{
    state.counters["ours_s"] = s.ours.seconds;
    state.counters["floor_s"] = s.floor.seconds;
    state.counters["time_ratio"] = s.timeRatio();
    state.counters["peak_MB"] = s.ours.mb;
    state.counters["floor_MB"] = s.floor.mb;
    state.counters["mem_ratio"] = s.floor.mb > 0 ? s.ours.mb / s.floor.mb : 0;
}

// Runs the rounds of `state` and reports them; gives the figures for more
// counters.
template<typename Floor, typename Ours>
Sides alternate(benchmark::State &state, Floor floor, Ours ours)
{
    Sides best;
    int round = 0;
    for (auto _ : state) {
        Measure f, o;
        if (round++ % 2 == 0) {
            f = runSide(floor);
            o = runSide(ours);
        } else {
            o = runSide(ours);
            f = runSide(floor);
        }
        state.SetIterationTime(o.seconds);
        keepBest(best.floor, f);
        keepBest(best.ours, o);
    }
    reportSides(state, best);
    return best;
}

// A program run in a process of its own, from start to exit: its wall time
// and its own peak memory. The peak is read from /proc while it runs: the
// system's count of a child's peak (getrusage, wait4) carries over the peak
// of the process that started it, which here is this one.
struct ChildRun
{
    int status = -1; // exit status; -1 when it did not exit normally
    Measure measure;
};

inline double peakMBOf(pid_t pid)
{
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return 0;
}

// `input` and `output` name files for its standard input and output (empty:
// this process's own).
inline ChildRun runChild(const QList<QByteArray> &args, const QByteArray &input = {}, const QByteArray &output = {})
{
    std::vector<char *> argv;
    QList<QByteArray> words = args;
    for (QByteArray &w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!input.isEmpty())
        posix_spawn_file_actions_addopen(&actions, 0, input.constData(), O_RDONLY, 0);
    if (!output.isEmpty())
        posix_spawn_file_actions_addopen(&actions, 1, output.constData(), O_WRONLY | O_TRUNC, 0);
    ChildRun run;
    QElapsedTimer clock;
    clock.start();
    pid_t pid = 0;
    const int started = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0)
        return run;
    int status = 0;
    for (;;) {
        const double mb = peakMBOf(pid);
        run.measure.mb = std::max(run.measure.mb, mb);
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid || done < 0)
            break;
        usleep(2000);
    }
    run.measure.seconds = clock.nsecsElapsed() / 1e9;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}
