#include <benchmark/benchmark.h>

#include <cmath>
#include <chrono>
#include <cstring>
#include <string>

#include "dish/DishComputation.h"
#include "dish/ListingWriter.h"

namespace {

// What a calculation run does without the window: compute, then list row by row.
std::string coreRun(double diameter, double depth, std::int16_t segments, const std::string& diameterText,
                    const std::string& depthText)
{
    orvanta::DishCalculation calc;
    calc.Diameter = diameter;
    calc.Depth = depth;
    orvanta::CreateFit(calc);
    orvanta::ComputeMaxDimension(calc);
    orvanta::ComputeFocalLength(calc);
    orvanta::ListingWriter writer(calc, diameterText, depthText, ".");
    orvanta::ComputeXStep(calc, segments);
    writer.reserveRows(2 * static_cast<std::size_t>(segments) + 2);
    orvanta::SampleCurve(calc, [&](float x, double y) { writer.addRow(x, y); });
    orvanta::SumSegmentLengths(calc);
    writer.finish(calc.TotalLength);
    return writer.takeText();
}

// A number rounded to hundredths the plain way, right-aligned in a field of width
// characters ending just before end; returns the field's first character.
char* plainField(char* end, double v, int width)
{
    const long long h = std::llround(v * 100);
    unsigned long long u =
        h < 0 ? 0ULL - static_cast<unsigned long long>(h) : static_cast<unsigned long long>(h);
    char* p = end;
    *--p = static_cast<char>('0' + u % 10);
    u /= 10;
    *--p = static_cast<char>('0' + u % 10);
    u /= 10;
    *--p = '.';
    do {
        *--p = static_cast<char>('0' + u % 10);
        u /= 10;
    } while (u != 0);
    if (h < 0) *--p = '-';
    while (p > end - width) *--p = ' ';
    return p;
}

// The floor: a plain loop that evaluates the parabola at the same x values, sums the
// pieces and formats both numbers into rows of the same width, with nothing of the
// fit, the checks, the sample table or the separator.
std::string floorRun(double diameter, double depth, std::int16_t segments, int width)
{
    std::string out;
    out.reserve((2 * static_cast<std::size_t>(segments) + 2) * (2 * width + 8) + 128);
    const double a = 4 * depth / (diameter * diameter);
    const float step = static_cast<float>(diameter / (2.0 * segments));
    // The same single-precision walk as the core, so both write the same rows.
    const float limit = static_cast<float>(1.002 * diameter / 2);
    float x = static_cast<float>(-diameter / 2);
    double total = 0;
    double px = x;
    double py = a * px * px;
    char row[128];
    while (x <= limit) {
        const double xd = x;
        const double y = a * xd * xd;
        total += std::sqrt((xd - px) * (xd - px) + (y - py) * (y - py));
        px = xd;
        py = y;
        char* end = row + sizeof row;
        char* p = plainField(end, y, width);
        *--p = 'y';
        *--p = ' ';
        *--p = ' ';
        p = plainField(p, xd, width);
        *--p = 'x';
        *--p = '\n';
        *--p = '\r';
        out.append(p, static_cast<std::size_t>(end - p));
        x = static_cast<float>(static_cast<double>(x) + step);
    }
    benchmark::DoNotOptimize(total);
    return out;
}

void BM_Core(benchmark::State& state, double diameter, double depth, std::int16_t segments)
{
    const std::string diameterText = std::to_string(static_cast<int>(diameter));
    const std::string depthText = std::to_string(static_cast<int>(depth));
    for (auto _ : state) {
        std::string listing = coreRun(diameter, depth, segments, diameterText, depthText);
        benchmark::DoNotOptimize(listing.data());
        benchmark::ClobberMemory();
    }
}

void BM_CoreFloor(benchmark::State& state, double diameter, double depth, std::int16_t segments)
{
    const int width = static_cast<int>(std::to_string(static_cast<int>(diameter)).size()) + 5;
    for (auto _ : state) {
        std::string listing = floorRun(diameter, depth, segments, width);
        benchmark::DoNotOptimize(listing.data());
        benchmark::ClobberMemory();
    }
}

// The core and its floor timed alternately in one loop, so both see the same machine
// state; reports the core's time and core / floor as the counter "ratio" (goal <= 2).
void BM_CoreAgainstFloor(benchmark::State& state, double diameter, double depth, std::int16_t segments)
{
    using Clock = std::chrono::steady_clock;
    const std::string diameterText = std::to_string(static_cast<int>(diameter));
    const std::string depthText = std::to_string(static_cast<int>(depth));
    const int width = static_cast<int>(diameterText.size()) + 5;
    // The floor must do the same work: its rows are the core's listing after the header.
    const std::string core = coreRun(diameter, depth, segments, diameterText, depthText);
    const std::string floor = floorRun(diameter, depth, segments, width);
    if (core.size() < floor.size() || core.compare(core.size() - floor.size(), floor.size(), floor) != 0) {
        state.SkipWithError("the floor's rows differ from the core's");
        return;
    }
    double coreSeconds = 0;
    double floorSeconds = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        std::string floor = floorRun(diameter, depth, segments, width);
        benchmark::DoNotOptimize(floor.data());
        const auto t1 = Clock::now();
        std::string core = coreRun(diameter, depth, segments, diameterText, depthText);
        benchmark::DoNotOptimize(core.data());
        const auto t2 = Clock::now();
        const double c = std::chrono::duration<double>(t2 - t1).count();
        coreSeconds += c;
        floorSeconds += std::chrono::duration<double>(t1 - t0).count();
        state.SetIterationTime(c);
    }
    state.counters["ratio"] = floorSeconds > 0 ? coreSeconds / floorSeconds : 0;
}

void BM_ComputeDishOnly(benchmark::State& state, double diameter, double depth, std::int16_t segments)
{
    for (auto _ : state) {
        orvanta::DishCalculation calc = orvanta::ComputeDish(diameter, depth, segments);
        benchmark::DoNotOptimize(calc.TotalLength);
    }
}

}  // namespace

BENCHMARK_CAPTURE(BM_Core, d32766x100_s1000, 32766.0, 100.0, 500)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Core, d36x9_s16, 36.0, 9.0, 8)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_CoreFloor, d32766x100_s1000, 32766.0, 100.0, 500)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_CoreAgainstFloor, d32766x100_s1000, 32766.0, 100.0, 500)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ComputeDishOnly, d32766x100_s1000, 32766.0, 100.0, 500)->Unit(benchmark::kMicrosecond);
