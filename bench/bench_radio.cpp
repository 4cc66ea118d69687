#include <benchmark/benchmark.h>

#include <chrono>

#include "optics/Radio.h"

namespace {

using namespace orvanta::optics;
using Clock = std::chrono::steady_clock;

// A 1.5 m dish of f = 0.6 m with the default feed (-10 dB at the rim), its best place sought.
RadioSettings radioDish(Surface surface, int segments, int petals, double hz)
{
    RadioSettings s;
    s.diameter = 1.5;
    s.focalLength = 0.6;
    s.surface = surface;
    s.segments = segments;
    s.petals = petals;
    s.frequency = hz;
    return s;
}

// A whole radio run on one core against its floor, the same run for the smooth dish (the
// one integral over the radius), timed in turn in one loop so that a busy machine slows
// both alike. seconds is the run's time (the goal: at most 0.2 s); ratio is its cost over
// the floor's.
void BM_RadioAgainstFloor(benchmark::State& state, Surface surface, int segments, int petals, double hz)
{
    const RadioSettings s = radioDish(surface, segments, petals, hz);
    const RadioSettings smooth = radioDish(Surface::smooth, segments, petals, hz);
    double runSeconds = 0, floorSeconds = 0, gain = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        benchmark::DoNotOptimize(Radio(smooth).gainDbi);
        const auto t1 = Clock::now();
        const RadioResult r = Radio(s);
        benchmark::DoNotOptimize(r.gainDbi);
        const auto t2 = Clock::now();
        gain = r.gainDbi;
        const double c = std::chrono::duration<double>(t2 - t1).count();
        runSeconds += c;
        floorSeconds += std::chrono::duration<double>(t1 - t0).count();
        state.SetIterationTime(c);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["seconds"] = runSeconds / n;
    state.counters["floor_seconds"] = floorSeconds / n;
    state.counters["ratio"] = runSeconds / floorSeconds;
    state.counters["gain_dbi"] = gain;
}

}  // namespace

BENCHMARK_CAPTURE(BM_RadioAgainstFloor, rings_S16_10GHz, Surface::rings, 16, 12, 10e9)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RadioAgainstFloor, rings_S200_10GHz, Surface::rings, 200, 12, 10e9)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RadioAgainstFloor, rings_S200_24GHz, Surface::rings, 200, 12, 24e9)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RadioAgainstFloor, petals_k12_10GHz, Surface::petals, 16, 12, 10e9)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RadioAgainstFloor, petals_k72_10GHz, Surface::petals, 16, 72, 10e9)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RadioAgainstFloor, petals_k6_24GHz, Surface::petals, 16, 6, 24e9)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RadioAgainstFloor, petals_k3_24GHz, Surface::petals, 16, 3, 24e9)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RadioAgainstFloor, facets_k12_S16_10GHz, Surface::facets, 16, 12, 10e9)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RadioAgainstFloor, facets_k72_S200_10GHz, Surface::facets, 200, 72, 10e9)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RadioAgainstFloor, facets_k72_S200_24GHz, Surface::facets, 200, 72, 24e9)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
