#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include <sys/resource.h>

#include "tables/BuildSettings.h"
#include "sheets/DrawingSet.h"
#include "sheets/Nesting.h"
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

// Paper used against the least it could be: the pages of a drawing over (the pieces' area,
// seams included) / (the printable area of one page). Titles and legends are no pieces.
void RunPages(benchmark::State& state, DrawingKind kind, const BuildSettings& settings)
{
    std::int64_t pages = 0;
    double bound = 0;
    for (auto _ : state) {
        const PagedDocument doc = MakeDocument(kind, settings, ".");
        pages = 0;
        double area = 0;
        double page = 0;
        for (const auto& part : doc.parts) {
            pages += part.tiling.pageCount();
            const double mm2 = part.tiling.millimetresPerUnit * part.tiling.millimetresPerUnit;
            page = part.tiling.tileWidth * part.tiling.tileHeight * mm2;
            for (const auto& piece : part.drawing.pieces) {
                if (piece.outlines.empty()) continue;
                area += MaterialArea(piece) * mm2;
            }
        }
        bound = page > 0 ? area / page : 0;
        benchmark::DoNotOptimize(pages);
    }
    state.counters["pages"] = static_cast<double>(pages);
    state.counters["lower_bound"] = bound;
    state.counters["pages_per_bound"] = bound > 0 ? static_cast<double>(pages) / bound : 0;
}

BuildSettings OnPaper(BuildSettings s, LengthUnit unit, Paper paper)
{
    s.unit = unit;
    s.paper = paper;
    return s;
}

const BuildSettings k36x9 = OnPaper(Dish(36, 9, 16), LengthUnit::Inch, Paper::Letter);
const BuildSettings k1500x180 = OnPaper(Dish(1500, 180, 16), LengthUnit::Millimetre, Paper::A4);
const BuildSettings k3m = OnPaper(Dish(118, 20, 100, 8), LengthUnit::Inch, Paper::A3);

#define PAGES(name, kind, settings)                                                                          \
    void BM_Pages_##name(benchmark::State& state)                                                            \
    {                                                                                                        \
        RunPages(state, kind, settings);                                                                     \
    }                                                                                                        \
    BENCHMARK(BM_Pages_##name)->Unit(benchmark::kMillisecond)

PAGES(Template_36x9_letter, DrawingKind::Template, k36x9);
PAGES(Rings_36x9_letter, DrawingKind::Rings, k36x9);
PAGES(Petal_36x9_letter, DrawingKind::Petal, k36x9);
PAGES(Rib_36x9_letter, DrawingKind::Rib, k36x9);
PAGES(Template_1500x180mm_a4, DrawingKind::Template, k1500x180);
PAGES(Rings_1500x180mm_a4, DrawingKind::Rings, k1500x180);
PAGES(Petal_1500x180mm_a4, DrawingKind::Petal, k1500x180);
PAGES(Rib_1500x180mm_a4, DrawingKind::Rib, k1500x180);
PAGES(Template_3m_a3, DrawingKind::Template, k3m);
PAGES(Rings_3m_a3, DrawingKind::Rings, k3m);
PAGES(Petal_3m_a3, DrawingKind::Petal, k3m);
PAGES(Rib_3m_a3, DrawingKind::Rib, k3m);

}  // namespace

BENCHMARK(BM_TemplatePdf_3m)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TemplatePdf_36x9)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TemplateSvg_36x9)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TemplateDxf_36x9)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TemplateSvg_3m)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TemplateDxf_3m)->Unit(benchmark::kMillisecond);
