#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <sstream>
#include <string>
#include <vector>

#include "MemoryCount.h"
#include "tables/BuildTables.h"
#include "tables/TableModel.h"
#include "tools/orvanta-build/BuildTool.h"

// A table as orvanta-build prints it, through the whole command path (parsing, checks,
// computing, formatting, writing to a stream), against a floor measured in the same run:
// the least any way to the same bytes must do, the table's numbers computed and the
// command's own output copied from a buffer into one reserved buffer. Reported: the time,
// the floor, their ratio, the time per segment (flat across S when the path is linear in S)
// and the heap the command's runs took at their peak.

namespace {

using namespace orvanta::tables;

constexpr TableKind kKinds[] = {TableKind::Properties, TableKind::Ribs,   TableKind::Hoops,
                                TableKind::Rings,      TableKind::Petals, TableKind::Offset};

// Standard output as a pipe sees it: the bytes are taken and dropped, nothing is kept.
class Sink : public std::streambuf {
public:
    std::streamsize bytes = 0;

protected:
    std::streamsize xsputn(const char*, std::streamsize n) override
    {
        bytes += n;
        return n;
    }
    int_type overflow(int_type c) override
    {
        ++bytes;
        return traits_type::not_eof(c);
    }
};

// The offset table under a sheet; every other table as it comes without options.
std::vector<std::string> commandArgs(TableKind kind, int segments, const char* format)
{
    std::vector<std::string> args = {"--segments", std::to_string(segments),    "--format",
                                     format,       std::string(TableKey(kind)), "32766",
                                     "100"};
    if (kind == TableKind::Offset) args.insert(args.begin(), {"--thickness", "0.5"});
    return args;
}

BuildSettings settingsFor(TableKind kind, int segments)
{
    BuildSettings s;
    s.diameter = 32766;
    s.depth = 100;
    s.segments = segments;
    if (kind == TableKind::Offset) s.thickness = 0.5;
    return s;
}

// The numbers of the table, as the dish computes them.
std::size_t computeNumbers(TableKind kind, const BuildSettings& s)
{
    switch (kind) {
    case TableKind::Properties:
        return static_cast<std::size_t>(ComputeProperties(s).focalLength > 0);
    case TableKind::Ribs:
        return ComputeRibs(s).size();
    case TableKind::Hoops:
        return ComputeHoops(s).size();
    case TableKind::Rings:
        return ComputeRings(s).size();
    case TableKind::Petals:
        return ComputePetals(s).size();
    case TableKind::Offset:
        return ComputeOffset(s).size();
    case TableKind::Performance:  // traced, and benchmarked with the tracer
    case TableKind::Flux:
    case TableKind::Cook:
    case TableKind::CookCurve:
    case TableKind::Reaim:
    case TableKind::ReaimCurve:
    case TableKind::Check:  // measured, and benchmarked with the fit
    case TableKind::CheckPoints:
    case TableKind::Radio:  // integrated, and benchmarked with the radio core
    case TableKind::Pattern:
    case TableKind::OffsetFocus:
        break;
    }
    return 0;
}

// Median of a few timed batches of the floor, in microseconds.
double floorMicroseconds(TableKind kind, const BuildSettings& s, const std::string& bytes)
{
    std::string buffer;
    buffer.reserve(bytes.size());
    std::vector<double> batches;
    for (int b = 0; b < 9; ++b) {
        const auto start = std::chrono::steady_clock::now();
        constexpr int kRuns = 50;
        for (int i = 0; i < kRuns; ++i) {
            benchmark::DoNotOptimize(computeNumbers(kind, s));
            buffer.assign(bytes);
            benchmark::DoNotOptimize(buffer.data());
        }
        const std::chrono::duration<double, std::micro> took = std::chrono::steady_clock::now() - start;
        batches.push_back(took.count() / kRuns);
    }
    std::sort(batches.begin(), batches.end());
    return batches[batches.size() / 2];
}

void BM_TableCommand(benchmark::State& state, const char* format)
{
    const TableKind kind = kKinds[state.range(0)];
    const int segments = static_cast<int>(state.range(1));
    const std::vector<std::string> args = commandArgs(kind, segments, format);
    std::ostringstream bytes;
    std::ostringstream err;
    if (orvanta::tools::RunBuildTool(args, ".", bytes, err) != 0) state.SkipWithError("the command failed");
    Sink sink;
    std::ostream out(&sink);
    const orvanta::bench::PeakScope memory;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        const int code = orvanta::tools::RunBuildTool(args, ".", out, err);
        if (code != 0) state.SkipWithError("the command failed");
    }
    benchmark::DoNotOptimize(sink.bytes);
    const std::chrono::duration<double, std::micro> took = std::chrono::steady_clock::now() - start;
    state.counters["peak_KB"] = static_cast<double>(memory.peakBytes()) / 1024;
    const double us = took.count() / static_cast<double>(state.iterations());
    const double floor = floorMicroseconds(kind, settingsFor(kind, segments), bytes.str());
    state.SetLabel(std::string(TableKey(kind)) + " " + format);
    state.counters["us"] = us;
    state.counters["floor_us"] = floor;
    state.counters["ratio"] = us / floor;
    state.counters["ns_per_S"] = 1000 * us / segments;
}

void TableArgs(benchmark::internal::Benchmark* b)
{
    for (int k = 0; k < 6; ++k)
        for (int segments : {250, 500, 1000}) b->Args({k, segments});
}

}  // namespace

// The ribs under a sheet list their cut edge too: five more columns.
void BM_RibsUnderASheet(benchmark::State& state)
{
    const std::vector<std::string> args = {"--thickness", "0.5",   "--segments", "1000",
                                           "ribs",        "32766", "100"};
    Sink sink;
    std::ostream out(&sink);
    std::ostringstream err;
    for (auto _ : state) benchmark::DoNotOptimize(orvanta::tools::RunBuildTool(args, ".", out, err));
}

BENCHMARK(BM_RibsUnderASheet)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_TableCommand, text, "text")->Apply(TableArgs)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_TableCommand, csv, "csv")
    ->Args({1, 1000})
    ->Args({5, 1000})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_TableCommand, json, "json")
    ->Args({1, 1000})
    ->Args({5, 1000})
    ->Unit(benchmark::kMicrosecond);
