#include <benchmark/benchmark.h>

#include "build/BuildTables.h"
#include "build/TableFormat.h"
#include "build/TableView.h"

namespace {

orvanta::build::BuildSettings largest()
{
    orvanta::build::BuildSettings s;
    s.diameter = 32766;
    s.depth = 100;
    s.segments = 1000;
    s.thickness = 0.5;
    return s;
}

// The six result records of the largest dish at the finest segmenting (goal: under 100 us).
void BM_AllSixTables(benchmark::State& state)
{
    const orvanta::build::BuildSettings s = largest();
    for (auto _ : state) {
        const auto properties = orvanta::build::ComputeProperties(s);
        const auto ribs = orvanta::build::ComputeRibs(s);
        const auto hoops = orvanta::build::ComputeHoops(s);
        const auto rings = orvanta::build::ComputeRings(s);
        const auto petals = orvanta::build::ComputePetals(s);
        const auto offset = orvanta::build::ComputeOffset(s);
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
    const orvanta::build::BuildSettings s = largest();
    for (auto _ : state) {
        std::vector<orvanta::build::Table> tables;
        for (orvanta::build::TableKind k : orvanta::build::kTableKinds)
            tables.push_back(orvanta::build::MakeTable(k, s));
        const std::string csv = orvanta::build::FormatCsvAll(tables);
        benchmark::DoNotOptimize(csv.data());
    }
}

}  // namespace

BENCHMARK(BM_AllSixTables)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WholeDishCsv)->Unit(benchmark::kMicrosecond);
