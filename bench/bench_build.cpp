/*
 * Times the tables library at one large setting, first for the six result records alone and then
 * for the whole way to CSV text. Both benchmarks take their settings from one helper before the
 * timed loop starts, so the loop holds only the library's work and the freeing of its results.
 */
#include <benchmark/benchmark.h>

#include "tables/BuildTables.h"
#include "tables/TableFormat.h"
#include "tables/TableModel.h"

namespace {

orvanta::tables::BuildSettings largest()
{
    orvanta::tables::BuildSettings s;
    s.diameter = 32766;
    s.depth = 100;
    s.segments = 1000;
    s.thickness = 0.5;
    return s;
}

// The six result records of the largest dish at the finest segmenting (goal: under 100 us).
void BM_AllSixTables(benchmark::State& state)
{
    const orvanta::tables::BuildSettings s = largest();
    for (auto _ : state) {
        const auto properties = orvanta::tables::ComputeProperties(s);
        const auto ribs = orvanta::tables::ComputeRibs(s);
        const auto hoops = orvanta::tables::ComputeHoops(s);
        const auto rings = orvanta::tables::ComputeRings(s);
        const auto petals = orvanta::tables::ComputePetals(s);
        const auto offset = orvanta::tables::ComputeOffset(s);
        // Handing over one value or data pointer of each result keeps the optimizer from dropping
        // the computation as unused.
        benchmark::DoNotOptimize(properties.surfaceArea);
        benchmark::DoNotOptimize(ribs.data());
        benchmark::DoNotOptimize(hoops.data());
        benchmark::DoNotOptimize(rings.data());
        benchmark::DoNotOptimize(petals.data());
        benchmark::DoNotOptimize(offset.data());
    }
}

// What the Build window's "Save CSV..." and orvanta-build --format csv template do.
void BM_WholeDishCsv(benchmark::State& state)
{
    const orvanta::tables::BuildSettings s = largest();
    for (auto _ : state) {
        // Made anew in each iteration, so growing and freeing the vector counts in the time, as do
        // the tables and the text.
        std::vector<orvanta::tables::Table> tables;
        for (orvanta::tables::TableKind k : orvanta::tables::kTableKinds)
            tables.push_back(orvanta::tables::MakeTable(k, s));
        const std::string csv = orvanta::tables::FormatCsvAll(tables);
        benchmark::DoNotOptimize(csv.data());
    }
}

}  // namespace

BENCHMARK(BM_AllSixTables)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WholeDishCsv)->Unit(benchmark::kMicrosecond);
