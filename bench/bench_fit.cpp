#include <benchmark/benchmark.h>

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <sstream>
#include <string>

#include "fit/MeasuredPoints.h"
#include "fit/Paraboloid.h"

namespace {

using Clock = std::chrono::steady_clock;
using orvanta::fit::MeasuredPoints;

// A measured dish of 10^6 points: 1.2 m across, f 0.6 m, in millimetres, 0.5 mm of noise,
// its axis leaning 1 degree toward x.
const MeasuredPoints& millionPoints()
{
    static const MeasuredPoints mp = [] {
        MeasuredPoints m;
        m.layout = orvanta::fit::PointsLayout::Cloud;
        std::mt19937 gen(1);
        std::uniform_real_distribution<double> u(-600, 600);
        std::normal_distribution<double> noise(0, 0.5);
        const double lean = 3.14159265358979323846 / 180;
        const double c = std::cos(lean);
        const double s = std::sin(lean);
        while (m.points.size() < 1'000'000) {
            const double x = u(gen);
            const double y = u(gen);
            if (x * x + y * y > 600.0 * 600) continue;
            const double z = (x * x + y * y) / 2400 + noise(gen);
            m.points.push_back({c * x + s * z + 40, y - 25, -s * x + c * z + 10});
            m.lines.push_back(static_cast<std::uint32_t>(m.points.size()));
        }
        return m;
    }();
    return mp;
}

// The floor: the normal equations of z = a (x^2 + y^2) + b x + c y + e summed in a plain
// loop and solved, with nothing of the residuals, the outliers or the other fits.
double floorFit(const MeasuredPoints& mp)
{
    double m[4][5] = {};
    for (const orvanta::fit::MeasuredPoint& p : mp.points) {
        const double row[4] = {p.x * p.x + p.y * p.y, p.x, p.y, 1};
        for (int i = 0; i < 4; ++i) {
            for (int j = 0; j < 4; ++j) m[i][j] += row[i] * row[j];
            m[i][4] += row[i] * p.z;
        }
    }
    for (int k = 0; k < 4; ++k)
        for (int i = k + 1; i < 4; ++i) {
            const double q = m[i][k] / m[k][k];
            for (int j = k; j < 5; ++j) m[i][j] -= q * m[k][j];
        }
    double beta[4];
    for (int i = 3; i >= 0; --i) {
        double v = m[i][4];
        for (int j = i + 1; j < 4; ++j) v -= m[i][j] * beta[j];
        beta[i] = v / m[i][i];
    }
    return 1 / (4 * beta[0]);
}

double checkFit(const MeasuredPoints& mp, bool tilt)
{
    orvanta::fit::CheckOptions o;
    o.tilt = tilt;
    return orvanta::fit::CheckMeasuredDish(mp, o).focalLength;
}

void BM_CheckCloud(benchmark::State& state, bool tilt)
{
    const MeasuredPoints& mp = millionPoints();
    for (auto _ : state) benchmark::DoNotOptimize(checkFit(mp, tilt));
}

void BM_CheckFloor(benchmark::State& state)
{
    const MeasuredPoints& mp = millionPoints();
    for (auto _ : state) benchmark::DoNotOptimize(floorFit(mp));
}

// Times work and its floor alternately, so both see the same machine state: the
// iteration's time is the work's, and the counter "ratio" is work / floor.
template <class Work, class Floor>
void againstFloor(benchmark::State& state, Work work, Floor floor)
{
    double workSeconds = 0;
    double floorSeconds = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        benchmark::DoNotOptimize(floor());
        const auto t1 = Clock::now();
        benchmark::DoNotOptimize(work());
        const auto t2 = Clock::now();
        const double w = std::chrono::duration<double>(t2 - t1).count();
        workSeconds += w;
        floorSeconds += std::chrono::duration<double>(t1 - t0).count();
        state.SetIterationTime(w);
    }
    state.counters["ratio"] = floorSeconds > 0 ? workSeconds / floorSeconds : 0;
}

// The whole check (the fit, the residuals three ways, the outliers and the fit without them,
// the elliptical fit) against its floor. The goal: the check of 10^6 points in under a
// second on one core.
void BM_CheckAgainstFloor(benchmark::State& state, bool tilt)
{
    const MeasuredPoints& mp = millionPoints();
    // The floor fits the same points to the same paraboloid.
    if (!tilt && std::fabs(floorFit(mp) - checkFit(mp, false)) > 1e-4 * checkFit(mp, false)) {
        state.SkipWithError("the floor's focal length differs from the check's");
        return;
    }
    againstFloor(
        state, [&] { return checkFit(mp, tilt); }, [&] { return floorFit(mp); });
}

// The same points as a file: "x y z" to 0.01 mm, a line each.
const std::string& millionLines()
{
    static const std::string text = [] {
        std::string t;
        t.reserve(32 * 1'000'000);
        char line[96];
        for (const orvanta::fit::MeasuredPoint& p : millionPoints().points) {
            const int n = std::snprintf(line, sizeof line, "%.2f %.2f %.2f\n", p.x, p.y, p.z);
            t.append(line, static_cast<std::size_t>(n));
        }
        return t;
    }();
    return text;
}

// The reader's floor: the same numbers taken from the same text by from_chars between
// spaces and line ends, with no separators to tell, no comments and no checks.
double floorRead(const std::string& text)
{
    const char* p = text.data();
    const char* end = p + text.size();
    double sum = 0;
    while (p < end) {
        double v = 0;
        const auto r = std::from_chars(p, end, v);
        sum += v;
        p = r.ptr + 1;
    }
    return sum;
}

double readPoints(const std::string& text)
{
    std::istringstream in(text);
    return orvanta::fit::ReadMeasuredPoints(in).points.back().z;
}

// Reading 10^6 points against its floor.
void BM_ReadAgainstFloor(benchmark::State& state)
{
    const std::string& text = millionLines();
    againstFloor(
        state, [&] { return readPoints(text); }, [&] { return floorRead(text); });
}

}  // namespace

BENCHMARK_CAPTURE(BM_CheckCloud, axis_z_1e6, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_CheckCloud, tilted_1e6, true)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CheckFloor)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_CheckAgainstFloor, axis_z_1e6, false)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_CheckAgainstFloor, tilted_1e6, true)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadAgainstFloor)->UseManualTime()->Unit(benchmark::kMillisecond);
