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

#include <QElapsedTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <limits>
#include <type_traits>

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
