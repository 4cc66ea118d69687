#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include <sys/resource.h>

#include "tables/BuildSettings.h"
#include "sheets/DrawingSet.h"
#include "drawing/DrawingFile.h"

// The drawing files from the settings to the bytes, the way orvanta-build and the Build
// window make them.

namespace {

using namespace orvanta::tables;
using namespace orvanta::sheets;
using orvanta::drawing::DrawingFileBytes;
using orvanta::drawing::FileKind;

// Text on a page needs a GUI application; the window benchmarks may have made one already.
void EnsureApplication()
{
    if (QCoreApplication::instance() != nullptr) return;
    static int argc = 1;
    static char name[] = "orvanta-bench";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(argc, argv);
}

BuildSettings Dish(double diameter, double depth, int segments, int pieces = 1)
{
    BuildSettings s;
    s.diameter = diameter;
    s.depth = depth;
    s.segments = segments;
    s.pieces = pieces;
    return s;
}

double PeakMegabytes()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void RunFile(benchmark::State& state, FileKind file, const BuildSettings& settings)
{
    EnsureApplication();
    std::int64_t bytes = 0;
    for (auto _ : state) {
        const auto out = DrawingFileBytes(file, DrawingKind::Template, settings, ".");
        bytes = out ? out->size() : 0;
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["bytes"] = static_cast<double>(bytes);
    if (file == FileKind::Pdf) {
        state.counters["pages"] =
            static_cast<double>(MakeDocument(DrawingKind::Template, settings, ".").pageCount);
    }
    // The process's peak so far: an upper bound for this benchmark's own.
    state.counters["peak_MB"] = PeakMegabytes();
}

// Target: under 100 ms.
void BM_TemplatePdf_36x9(benchmark::State& state)
{
    RunFile(state, FileKind::Pdf, Dish(36, 9, 16));
}
// Target: under 1 s and 100 MB. Its rings in one piece would need 7803 pages of letter, past
// the limit; cut in 8 they need 238.
void BM_TemplatePdf_3m(benchmark::State& state)
{
    RunFile(state, FileKind::Pdf, Dish(118, 20, 100, 8));
}
// Targets: under 20 ms.
void BM_TemplateSvg_36x9(benchmark::State& state)
{
    RunFile(state, FileKind::Svg, Dish(36, 9, 16));
}
void BM_TemplateDxf_36x9(benchmark::State& state)
{
    RunFile(state, FileKind::Dxf, Dish(36, 9, 16));
}
void BM_TemplateSvg_3m(benchmark::State& state)
{
    RunFile(state, FileKind::Svg, Dish(118, 20, 100, 8));
}
void BM_TemplateDxf_3m(benchmark::State& state)
{
    RunFile(state, FileKind::Dxf, Dish(118, 20, 100, 8));
}

}  // namespace

BENCHMARK(BM_TemplatePdf_3m)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TemplatePdf_36x9)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TemplateSvg_36x9)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TemplateDxf_36x9)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TemplateSvg_3m)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TemplateDxf_3m)->Unit(benchmark::kMillisecond);
