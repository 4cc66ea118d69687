#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <thread>

#include "optics/Optics.h"

namespace {

using namespace orvanta::optics;
using orvanta::kSunAngularRadius;
using Clock = std::chrono::steady_clock;

// A 1.5 m dish of f = 0.6 m on the default disc at the focus.
TraceSettings benchDish(Surface surface, std::uint64_t rays, int threads)
{
    TraceSettings s;
    s.diameter = 1.5;
    s.focalLength = 0.6;
    s.surface = surface;
    s.rays = rays;
    s.threads = threads;
    return s;
}

// The floor: the plainest loop that samples the aperture and the sun, reflects off the
// smooth paraboloid and tests the disc, with nothing of the library.
std::uint64_t floorRun(std::uint64_t rays, double R, double f, double w)
{
    std::uint64_t state = 12345, caught = 0;
    const auto next = [&state] {
        std::uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return static_cast<double>((z ^ (z >> 31)) >> 11) * 0x1p-52 - 1.0;
    };
    const double sunC = 2 * std::sin(kSunAngularRadius / 2) * std::sin(kSunAngularRadius / 2);
    const double f4 = 4 * f, zTop = R * R / f4;
    for (std::uint64_t i = 0; i < rays; ++i) {
        double a, b;
        do {
            a = next();
            b = next();
        } while (a * a + b * b > 1);
        const double x = R * a, y = R * b;
        double c, d, r2;
        do {
            c = next();
            d = next();
            r2 = c * c + d * d;
        } while (r2 >= 1);
        const double k = std::sqrt(sunC * (2 - r2 * sunC));
        const double dx = -c * k, dy = -d * k, dz = -(1 - r2 * sunC);
        // The paraboloid's positive root from the rim plane.
        const double qa = dx * dx + dy * dy;
        const double qb = 2 * (x * dx + y * dy) - f4 * dz;
        const double qc = x * x + y * y - f4 * zTop;
        const double t = -2 * qc / (qb + std::sqrt(qb * qb - 4 * qa * qc));
        const double px = x + t * dx, py = y + t * dy, pz = zTop + t * dz;
        const double gx = px / (2 * f), gy = py / (2 * f), s = 1 / std::sqrt(1 + gx * gx + gy * gy);
        const double nx = -gx * s, ny = -gy * s, nz = s;
        const double dn = 2 * (dx * nx + dy * ny + dz * nz);
        const double rx = dx - dn * nx, ry = dy - dn * ny, rz = dz - dn * nz;
        if (rz > 0) {
            const double tp = (f - pz) / rz;
            const double hx = px + tp * rx, hy = py + tp * ry;
            caught += hx * hx + hy * hy <= w * w / 4;
        }
    }
    return caught;
}

// Each surface on one thread against the floor and against the smooth dish, the three
// timed in turn in one loop so that a busy machine slows them alike. rays_per_s is per
// core; ratio is the surface's cost per ray over the floor's, vs_smooth over the smooth
// dish's (the goal: at most 1.5).
void BM_OpticsAgainstFloor(benchmark::State& state, Surface surface)
{
    const std::uint64_t rays = 1 << 20;
    const TraceSettings s = benchDish(surface, rays, 1);
    const TraceSettings smooth = benchDish(Surface::smooth, rays, 1);
    double traceSeconds = 0, floorSeconds = 0, smoothSeconds = 0;
    double intercept = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        benchmark::DoNotOptimize(floorRun(rays, s.diameter / 2, s.focalLength, s.diameter / 6));
        const auto t1 = Clock::now();
        benchmark::DoNotOptimize(Trace(smooth).onReceiver);
        const auto t2 = Clock::now();
        const TraceResult r = Trace(s);
        benchmark::DoNotOptimize(r.onReceiver);
        const auto t3 = Clock::now();
        intercept = r.intercept;
        const double c = std::chrono::duration<double>(t3 - t2).count();
        traceSeconds += c;
        floorSeconds += std::chrono::duration<double>(t1 - t0).count();
        smoothSeconds += std::chrono::duration<double>(t2 - t1).count();
        state.SetIterationTime(c);
    }
    const double n = static_cast<double>(state.iterations()) * rays;
    state.counters["rays_per_s"] = n / traceSeconds;
    state.counters["floor_rays_per_s"] = n / floorSeconds;
    state.counters["ratio"] = traceSeconds / floorSeconds;
    state.counters["vs_smooth"] = traceSeconds / smoothSeconds;
    state.counters["intercept"] = intercept;
}

// A surface on 1, 2, 4 and every thread, each timed against one thread in turn: the
// speedup and the rays per second per core (near-linear scaling keeps the latter flat).
void BM_OpticsThreads(benchmark::State& state, Surface surface)
{
    const int hw = std::max(1u, std::thread::hardware_concurrency());
    const int threads = state.range(0) == 0 ? hw : static_cast<int>(state.range(0));
    const std::uint64_t rays = 1 << 22;
    const TraceSettings one = benchDish(surface, rays, 1);
    const TraceSettings many = benchDish(surface, rays, threads);
    double oneSeconds = 0, manySeconds = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        benchmark::DoNotOptimize(Trace(one).onReceiver);
        const auto t1 = Clock::now();
        benchmark::DoNotOptimize(Trace(many).onReceiver);
        const auto t2 = Clock::now();
        const double c = std::chrono::duration<double>(t2 - t1).count();
        manySeconds += c;
        oneSeconds += std::chrono::duration<double>(t1 - t0).count();
        state.SetIterationTime(c);
    }
    const double n = static_cast<double>(state.iterations()) * rays;
    state.counters["threads"] = threads;
    state.counters["rays_per_s"] = n / manySeconds;
    state.counters["rays_per_s_per_core"] = n / manySeconds / threads;
    state.counters["speedup"] = oneSeconds / manySeconds;
}

}  // namespace

BENCHMARK_CAPTURE(BM_OpticsAgainstFloor, smooth, Surface::smooth)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_OpticsAgainstFloor, rings_S16, Surface::rings)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_OpticsAgainstFloor, petals_k12, Surface::petals)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_OpticsAgainstFloor, facets_k12_S16, Surface::facets)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_OpticsThreads, smooth, Surface::smooth)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(0)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_OpticsThreads, rings_S16, Surface::rings)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(0)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
