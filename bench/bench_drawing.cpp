/*
 * Times the making of template PDF, SVG and DXF files and counts the pages that drawings take,
 * each against a floor. A PDF is painted once into a recording engine, and the recorded calls are
 * then replayed on a real PDF writer; for SVG and DXF the floor computes the dish's numbers and
 * copies the finished bytes. The results are reported as counters beside the benchmark's own time.
 * The page benchmarks divide the pages used by the least that the area of the pieces would fill.
 * Painting needs EnsureApplication() first, which the file and painting benchmarks call.
 */
#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QGuiApplication>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>

#include <algorithm>
#include <chrono>
#include <functional>
#include <vector>

#include "MemoryCount.h"
#include "drawing/DrawingFile.h"
#include "drawing/DrawingPainter.h"
#include "drawing/FormatBytes.h"
#include "sheets/DrawingSet.h"
#include "sheets/Nesting.h"
#include "sheets/RingPieces.h"
#include "tables/BuildSettings.h"
#include "tables/BuildTables.h"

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
    // QGuiApplication keeps references to argc and argv for as long as it lives, so they are
    // static like the application itself.
    static int argc = 1;
    static char name[] = "orvanta-bench";
    static char* argv[] = {name, nullptr};
    // Set before the application is constructed, because the platform plugin is chosen there; a
    // display is then not needed.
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

// The floor of painting a document: the paint calls it makes, recorded once at the paint
// engine and replayed on a fresh PDF writer with nothing computed between them. Words are
// recorded as words (a recording engine gets no glyph runs) and replayed as the painting
// draws them, from glyph runs laid out once.
struct PaintCall {
    // Only the fields that go with the kind are filled. An Ellipse keeps its one bounding
    // rectangle in rects, and path holds either a drawn Path or the clip of a State.
    enum Kind { NewPage, State, Path, Polygon, Lines, Rects, Ellipse, Text } kind = State;
    QPageLayout layout;
    QPaintEngine::DirtyFlags dirty;
    QPen pen;
    QBrush brush;
    QTransform transform;
    QPainterPath path;
    Qt::ClipOperation clipOperation = Qt::NoClip;
    bool clipEnabled = false;
    QFont font;
    QPainter::RenderHints hints;
    QPolygonF polygon;
    QPaintEngine::PolygonDrawMode mode = QPaintEngine::PolylineMode;
    QList<QLineF> lines;
    QList<QRectF> rects;
    QPointF at;
    QString text;
};

PaintCall Page(const QPageLayout& layout)
{
    PaintCall c;
    c.kind = PaintCall::NewPage;
    c.layout = layout;
    return c;
}

// Stands in for the PDF engine under QPainter and turns each call into a PaintCall, in order. It
// claims AllFeatures so that QPainter passes calls on as they are instead of emulating what an
// engine lacks, which would record different calls from those the painting made.
class RecordingEngine : public QPaintEngine {
public:
    RecordingEngine()
        : QPaintEngine(AllFeatures)
    {
    }
    std::vector<PaintCall> calls;
    // Has to be set before painting begins, as begin() calls it; RecordingWriter does so in its
    // constructor.
    std::function<QPageLayout()> layout;

    // QPainter opens the first page by beginning, with no newPage() call, so that page is recorded
    // here. The list therefore starts with a NewPage, which Replay() relies on to begin its
    // painter.
    bool begin(QPaintDevice*) override
    {
        calls.push_back(Page(layout()));
        return true;
    }
    bool end() override { return true; }
    Type type() const override { return User; }
    // Copies the whole state whatever has changed, and keeps the flags in dirty so that Replay()
    // can tell which values to set again.
    void updateState(const QPaintEngineState& s) override
    {
        PaintCall c;
        c.kind = PaintCall::State;
        c.dirty = s.state();
        c.pen = s.pen();
        c.brush = s.brush();
        c.transform = s.transform();
        c.path = s.clipPath();
        // A clip given as a region is turned into a path, so that the replay has one form of clip
        // to set.
        if (s.state() & DirtyClipRegion) {
            c.path = QPainterPath();
            c.path.addRegion(s.clipRegion());
        }
        c.clipOperation = s.clipOperation();
        c.clipEnabled = s.isClipEnabled();
        c.font = s.font();
        c.hints = s.renderHints();
        calls.push_back(std::move(c));
    }
    void drawPath(const QPainterPath& path) override
    {
        PaintCall c;
        c.kind = PaintCall::Path;
        c.path = path;
        calls.push_back(std::move(c));
    }
    void drawPolygon(const QPointF* points, int count, PolygonDrawMode mode) override
    {
        PaintCall c;
        c.kind = PaintCall::Polygon;
        // The points belong to the caller and may be gone after the call, so they are copied, as
        // the lines and rectangles are below.
        c.polygon = QPolygonF(QList<QPointF>(points, points + count));
        c.mode = mode;
        calls.push_back(std::move(c));
    }
    void drawLines(const QLineF* lines, int count) override
    {
        PaintCall c;
        c.kind = PaintCall::Lines;
        c.lines = QList<QLineF>(lines, lines + count);
        calls.push_back(std::move(c));
    }
    void drawRects(const QRectF* rects, int count) override
    {
        PaintCall c;
        c.kind = PaintCall::Rects;
        c.rects = QList<QRectF>(rects, rects + count);
        calls.push_back(std::move(c));
    }
    void drawEllipse(const QRectF& r) override
    {
        PaintCall c;
        c.kind = PaintCall::Ellipse;
        c.rects = {r};
        calls.push_back(std::move(c));
    }
    // Keeps only the place and the string. The font is not taken from the item: it reaches the
    // replay through the State calls recorded before it.
    void drawTextItem(const QPointF& p, const QTextItem& item) override
    {
        PaintCall c;
        c.kind = PaintCall::Text;
        c.at = p;
        c.text = item.text();
        calls.push_back(std::move(c));
    }
    // The base class requires this override. Pixmaps are not recorded, so a replay has none.
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override { }
};

// A PDF writer in every respect but its engine, which records.
class RecordingWriter : public QPdfWriter {
public:
    explicit RecordingWriter(QIODevice* device)
        : QPdfWriter(device)
    {
        // The layout is asked for when painting begins, not now, so a page layout set on the
        // writer after its construction is the one recorded.
        engine_.layout = [this] { return pageLayout(); };
    }
    // Records the page with the layout in force at this moment, so pages of different size or
    // orientation replay as such. The base's version would turn to the PDF engine, which is never
    // begun here.
    bool newPage() override
    {
        engine_.calls.push_back(Page(pageLayout()));
        return true;
    }
    QPaintEngine* paintEngine() const override { return &engine_; }
    std::vector<PaintCall>& calls() { return engine_.calls; }

private:
    // Mutable because paintEngine() is const in the base class, yet has to hand out an engine that
    // the painter can change.
    mutable RecordingEngine engine_;
};

// Draws the recorded calls into a new PDF in memory and returns its bytes. The calls have to start
// with a NewPage, since that is what begins the painter.
QByteArray Replay(const std::vector<PaintCall>& calls, const std::string& title)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setCreator(QStringLiteral("Orvanta"));
    writer.setTitle(QString::fromStdString(title));
    // The same resolution as in RecordCalls(): the recorded coordinates are in device units, so
    // another value here would scale the drawing.
    writer.setResolution(1200);
    QPainter painter;
    // Made anew for each replay, so every timed run pays once for laying out its words, as a real
    // painting does.
    orvanta::drawing::DocumentCache words;
    for (const PaintCall& c : calls) {
        switch (c.kind) {
        case PaintCall::NewPage:
            // A layout applies to pages opened after it is set, so it goes before both begin() and
            // newPage(). The first NewPage begins the painter, which opens page one by itself;
            // calling newPage() there as well would leave a blank page in front.
            writer.setPageLayout(c.layout);
            if (!painter.isActive()) {
                painter.begin(&writer);
            } else {
                writer.newPage();
            }
            break;
        case PaintCall::State:
            if (c.dirty
                & (QPaintEngine::DirtyClipPath | QPaintEngine::DirtyClipRegion
                   | QPaintEngine::DirtyClipEnabled)) {
                painter.setTransform(QTransform());
                // A State that switches clipping off, or whose operation is NoClip, has no path
                // worth setting; the clip left by earlier calls is turned off instead.
                if (!c.clipEnabled || c.clipOperation == Qt::NoClip) {
                    painter.setClipping(false);
                } else {
                    painter.setClipPath(c.path, c.clipOperation);
                }
            }
            // Pen, brush, font and hints are set only where the painting changed them, so that the
            // replay adds no work of its own.
            if (c.dirty & QPaintEngine::DirtyPen) painter.setPen(c.pen);
            if (c.dirty & QPaintEngine::DirtyBrush) painter.setBrush(c.brush);
            if (c.dirty & QPaintEngine::DirtyFont) painter.setFont(c.font);
            if (c.dirty & QPaintEngine::DirtyHints) painter.setRenderHints(c.hints);
            // Set whatever the flags say, because the clip step above may have reset the
            // transform.
            painter.setTransform(c.transform);
            break;
        case PaintCall::Path:
            painter.drawPath(c.path);
            break;
        case PaintCall::Polygon:
            // A polyline stays open and unfilled, while the other modes are closed shapes.
            // ConvexMode falls to the odd-even rule, which makes no difference, as a convex
            // outline fills the same under either rule.
            if (c.mode == QPaintEngine::PolylineMode) {
                painter.drawPolyline(c.polygon);
            } else {
                painter.drawPolygon(c.polygon,
                                    c.mode == QPaintEngine::WindingMode ? Qt::WindingFill : Qt::OddEvenFill);
            }
            break;
        case PaintCall::Lines:
            painter.drawLines(c.lines);
            break;
        case PaintCall::Rects:
            painter.drawRects(c.rects);
            break;
        case PaintCall::Ellipse:
            painter.drawEllipse(c.rects.front());
            break;
        case PaintCall::Text:
            words.draw(painter, c.at, c.text);
            break;
        }
    }
    // Ending the painter finishes the PDF and writes its closing part through the buffer, so bytes
    // is complete only after this.
    painter.end();
    return bytes;
}

// Takes a copy, since sorting would reorder the caller's list. An even count gives the upper of
// the two middle values, so 1, 2, 3, 4 yields 3; an empty list gives 0.
double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

using Clock = std::chrono::steady_clock;

double Milliseconds(Clock::time_point from)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - from).count();
}

// The numbers the template's drawings are built from, as the dish computes them.
std::size_t TemplateNumbers(const BuildSettings& s)
{
    // The sum has no meaning of its own. It draws on every result, so that the caller can keep the
    // compiler from dropping the computations.
    std::size_t n = ComputeRibs(s).size() + ComputeRings(s).size() + ComputePetals(s).size();
    // The offset is computed only for a dish with some thickness.
    if (s.thickness > 0) n += ComputeOffset(s).size();
    return n + static_cast<std::size_t>(ComputeProperties(s).focalLength > 0);
}

// The least any way to an SVG or DXF file must do: the numbers computed and the file's bytes
// copied from a buffer into one reserved buffer. Median of a few batches, in milliseconds.
double CopyFloorMs(const BuildSettings& settings, const QByteArray& bytes)
{
    std::string buffer;
    // Reserved before the clock starts, so the copies below never allocate and only the computing
    // and copying are timed.
    buffer.reserve(static_cast<std::size_t>(bytes.size()));
    std::vector<double> batches;
    for (int b = 0; b < 9; ++b) {
        const auto start = Clock::now();
        // Twenty runs share one reading of the clock, so its resolution matters little even for a
        // small file. The nine batches give nine averages, and their median sets aside a batch
        // that was interrupted.
        constexpr int kRuns = 20;
        for (int i = 0; i < kRuns; ++i) {
            benchmark::DoNotOptimize(TemplateNumbers(settings));
            buffer.assign(bytes.constData(), static_cast<std::size_t>(bytes.size()));
            benchmark::DoNotOptimize(buffer.data());
        }
        batches.push_back(Milliseconds(start) / kRuns);
    }
    return Median(batches);
}

// Paints the document as for a PDF, but into the recorder, and returns the calls. The buffer is
// there only because a writer needs a device.
std::vector<PaintCall> RecordCalls(const PagedDocument& doc)
{
    QByteArray scratch;
    QBuffer buffer(&scratch);
    buffer.open(QIODevice::WriteOnly);
    RecordingWriter recorder(&buffer);
    recorder.setResolution(1200);
    orvanta::drawing::PaintPages(recorder, doc);
    // calls() returns a reference into the recorder, which is about to be destroyed; moving takes
    // the list without copying every path and string.
    return std::move(recorder.calls());
}

// The least a PDF of these pages takes: its paint calls, recorded once, replayed on the same
// writer. Median of a few replays, in milliseconds; the replay's size beside it.
double ReplayFloorMs(const BuildSettings& settings, double& replayBytes)
{
    // The document and its recording are made before the clock starts, so neither counts towards
    // the floor.
    const PagedDocument doc = MakeDocument(DrawingKind::Template, settings, ".");
    const std::vector<PaintCall> calls = RecordCalls(doc);
    std::vector<double> runs;
    for (int r = 0; r < 5; ++r) {
        const auto start = Clock::now();
        const QByteArray replayed = Replay(calls, doc.name);
        runs.push_back(Milliseconds(start));
        // Overwritten by each run, so the caller gets the size of the last.
        replayBytes = static_cast<double>(replayed.size());
    }
    return Median(runs);
}

// The file from the settings, against its floor (CopyFloorMs, ReplayFloorMs), with the heap
// its runs took at their peak.
void RunFile(benchmark::State& state, FileKind file, const BuildSettings& settings)
{
    // Has to come before the first file is made, both for the text and so that the application's
    // own memory is in use before the peak scope begins.
    EnsureApplication();
    std::int64_t bytes = 0;
    double ms = 0;
    {
        const orvanta::bench::PeakScope memory;
        const auto start = Clock::now();
        for (auto _ : state) {
            const auto out = DrawingFileBytes(file, DrawingKind::Template, settings, ".");
            // A file that could not be made shows as 0 in the bytes counter.
            bytes = out.done() ? out.bytes.size() : 0;
            benchmark::DoNotOptimize(bytes);
        }
        ms = Milliseconds(start) / static_cast<double>(state.iterations());
        // Read before the floor is measured: the floor's documents and copies come from the same
        // heap and would raise the same mark.
        state.counters["peak_MB"] = static_cast<double>(memory.peakBytes()) / (1 << 20);
    }
    state.counters["bytes"] = static_cast<double>(bytes);
    double floor = 0;
    if (file == FileKind::Pdf) {
        // The document is made once more just to count its pages, outside the timed loop.
        state.counters["pages"] =
            static_cast<double>(MakeDocument(DrawingKind::Template, settings, ".").pageCount);
        double replayBytes = 0;
        floor = ReplayFloorMs(settings, replayBytes);
        state.counters["floor_bytes"] = replayBytes;
    } else {
        // The floor copies a file of the very size measured, so the bytes are made again here,
        // untimed.
        floor = CopyFloorMs(settings, DrawingFileBytes(file, DrawingKind::Template, settings, ".").bytes);
    }
    state.counters["ms"] = ms;
    state.counters["floor_ms"] = floor;
    state.counters["ratio"] = ms / floor;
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

// Painting a large document against the replay of its own paint calls: what the painting
// computes between the calls. Goal: at most 1.2.
void PaintAgainstReplay(benchmark::State& state, const BuildSettings& settings)
{
    EnsureApplication();
    // The document and its calls are made once, ahead of the loop, so each iteration times only
    // painting against replaying.
    const PagedDocument doc = MakeDocument(DrawingKind::Template, settings, ".");
    const std::vector<PaintCall> calls = RecordCalls(doc);

    std::vector<double> paint;
    std::vector<double> replay;
    std::vector<double> ratio;
    double paintBytes = 0;
    double replayBytes = 0;
    for (auto _ : state) {
        // The two are timed one straight after the other, so a slow spell of the machine tends to
        // fall on both and largely cancels in their ratio.
        const auto t0 = Clock::now();
        const auto painted = orvanta::drawing::PdfBytes(doc);
        const auto t1 = Clock::now();
        const QByteArray replayed = Replay(calls, doc.name);
        const auto t2 = Clock::now();
        paintBytes = static_cast<double>(painted.bytes.size());
        replayBytes = static_cast<double>(replayed.size());
        benchmark::DoNotOptimize(paintBytes + replayBytes);
        paint.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        replay.push_back(std::chrono::duration<double, std::milli>(t2 - t1).count());
        ratio.push_back(paint.back() / replay.back());
    }
    state.counters["paint_ms"] = Median(paint);
    state.counters["replay_ms"] = Median(replay);
    // The median of the ratios of each pair, which need not equal paint_ms over replay_ms, since
    // those medians may come from different iterations.
    state.counters["ratio"] = Median(ratio);
    state.counters["pages"] = static_cast<double>(doc.pageCount);
    state.counters["calls"] = static_cast<double>(calls.size());
    // Near each other when the replay draws what the painting drew.
    state.counters["paint_bytes"] = paintBytes;
    state.counters["replay_bytes"] = replayBytes;
}

void BM_PaintAgainstReplay_36x9_S1000_a0(benchmark::State& state)
{
    BuildSettings s = Dish(36, 9, 1000);
    s.paper = Paper::A0;
    PaintAgainstReplay(state, s);
}
void BM_PaintAgainstReplay_3m_S1000_a0(benchmark::State& state)
{
    BuildSettings s = Dish(118, 20, 1000, 8);
    s.paper = Paper::A0;
    PaintAgainstReplay(state, s);
}

// Paper used against the least it could be: the pages of a drawing over (the pieces' area,
// seams included) / (the printable area of one page). Titles and legends are no pieces.
// A drawing's pages and that least count, the page's printable area that of the paper turned
// the roomier way.
struct PageUse {
    std::int64_t pages = 0;
    // Not rounded up to whole pages, so even a perfect layout can score above 1. Pieces that would
    // fill 2.4 pages need at least 3, which gives 3 / 2.4 = 1.25.
    double bound = 0;
};

PageUse PagesOf(DrawingKind kind, const BuildSettings& settings)
{
    const PagedDocument doc = MakeDocument(kind, settings, ".");
    PageUse use;
    double area = 0;
    const PaperSize paper = PaperSizeMm(settings.effectivePaper());
    // The information band comes off the height whichever way the sheet is turned, so the two
    // areas differ. If 190 by 277 mm were left inside the margins and the band took 10, upright
    // would give 190 x 267 = 50730 and sideways 277 x 180 = 49860; the larger is used, which keeps
    // the bound a least count.
    const double page =
        std::max((paper.widthMm - 2 * kPageMarginMm) * (paper.heightMm - 2 * kPageMarginMm - kInfoBandMm),
                 (paper.heightMm - 2 * kPageMarginMm) * (paper.widthMm - 2 * kPageMarginMm - kInfoBandMm));
    for (const auto& part : doc.parts) {
        use.pages += part.tiling.pageCount();
        // Squared because it converts an area: in a drawing whose unit is the inch, one square
        // unit is 25.4 x 25.4 = 645.16 square millimetres.
        const double mm2 = part.tiling.millimetresPerUnit * part.tiling.millimetresPerUnit;
        for (const auto& piece : part.drawing.pieces) {
            // A piece without outlines adds no area, though the pages of its part stay in the
            // count.
            if (piece.outlines.empty()) continue;
            area += MaterialArea(piece) * mm2;
        }
    }
    use.bound = area / page;
    return use;
}

void RunPages(benchmark::State& state, DrawingKind kind, const BuildSettings& settings)
{
    PageUse use;
    for (auto _ : state) {
        use = PagesOf(kind, settings);
        benchmark::DoNotOptimize(use.pages);
    }
    state.counters["pages"] = static_cast<double>(use.pages);
    state.counters["lower_bound"] = use.bound;
    // Without any area there is no bound to divide by, and the counter shows 0.
    state.counters["pages_per_bound"] = use.bound > 0 ? static_cast<double>(use.pages) / use.bound : 0;
}

// The median of pages over that least count across twenty dishes of a kind on a paper,
// ring pieces cut as --pieces auto cuts them; the worst beside it.
void RunPageUse(benchmark::State& state, DrawingKind kind, LengthUnit unit, Paper paper)
{
    // How many of the unit make one inch, since the diameters below are listed in inches.
    const double inches = unit == LengthUnit::Inch ? 1 : 25.4;
    std::vector<BuildSettings> dishes;
    // Five diameters, two depths and two segment counts make the twenty dishes. They are prepared
    // once, outside the timed loop.
    for (double diameter : {24.0, 36.0, 48.0, 60.0, 80.0}) {
        for (double depthShare : {0.12, 0.25}) {
            for (int segments : {16, 24}) {
                // As a builder types them: a tenth of a millimetre, not the inch's binary tail.
                const auto typed = [](double v) { return std::round(v * 10) / 10; };
                // The rounding is to a tenth of the chosen unit. The 36 inch dish at a share of
                // 0.12 becomes 914.4 by 109.7 mm (from 109.728), or 36 by 4.3 inches (from 4.32).
                BuildSettings s =
                    Dish(typed(diameter * inches), typed(diameter * depthShare * inches), segments);
                s.unit = unit;
                s.paper = paper;
                // Called last, so that the pieces are chosen with the unit and paper already in
                // the settings.
                dishes.push_back(WithRingPiecesChosen(s));
            }
        }
    }
    std::vector<double> ratios;
    for (auto _ : state) {
        // Each pass starts afresh; otherwise the dishes counter would grow with the number of
        // iterations.
        ratios.clear();
        for (const auto& s : dishes) {
            const PageUse use = PagesOf(kind, s);
            // A dish with no area is left out, so a dishes counter below twenty tells that some
            // were skipped.
            if (use.bound > 0) ratios.push_back(static_cast<double>(use.pages) / use.bound);
        }
    }
    state.counters["dishes"] = static_cast<double>(ratios.size());
    state.counters["median_pages_per_bound"] = Median(ratios);
    // With no ratios max_element returns the end iterator, which must not be read.
    state.counters["worst_pages_per_bound"] =
        ratios.empty() ? 0 : *std::max_element(ratios.begin(), ratios.end());
}

// Defines one benchmark function and registers it under the pasted name. One iteration is enough,
// as a pass already lays out all twenty dishes and the counters are what matters. The semicolon is
// left to the place of use.
#define PAGE_USE(name, kind, unit, paper)                                                                    \
    void BM_PageUse_##name(benchmark::State& state)                                                          \
    {                                                                                                        \
        RunPageUse(state, kind, unit, paper);                                                                \
    }                                                                                                        \
    BENCHMARK(BM_PageUse_##name)->Unit(benchmark::kMillisecond)->Iterations(1)

PAGE_USE(Rings_letter, DrawingKind::Rings, LengthUnit::Inch, Paper::Letter);
PAGE_USE(Petal_letter, DrawingKind::Petal, LengthUnit::Inch, Paper::Letter);
PAGE_USE(Rib_letter, DrawingKind::Rib, LengthUnit::Inch, Paper::Letter);
PAGE_USE(Rings_a4, DrawingKind::Rings, LengthUnit::Millimetre, Paper::A4);
PAGE_USE(Petal_a4, DrawingKind::Petal, LengthUnit::Millimetre, Paper::A4);
PAGE_USE(Rib_a4, DrawingKind::Rib, LengthUnit::Millimetre, Paper::A4);
PAGE_USE(Rings_a3, DrawingKind::Rings, LengthUnit::Millimetre, Paper::A3);
PAGE_USE(Petal_a3, DrawingKind::Petal, LengthUnit::Millimetre, Paper::A3);
PAGE_USE(Rib_a3, DrawingKind::Rib, LengthUnit::Millimetre, Paper::A3);

// Changes its own copy and converts nothing: the lengths in s have to be in the given unit
// already, as 1500 and 180 are in millimetres below.
BuildSettings OnPaper(BuildSettings s, LengthUnit unit, Paper paper)
{
    s.unit = unit;
    s.paper = paper;
    return s;
}

const BuildSettings k36x9 = OnPaper(Dish(36, 9, 16), LengthUnit::Inch, Paper::Letter);
const BuildSettings k1500x180 = OnPaper(Dish(1500, 180, 16), LengthUnit::Millimetre, Paper::A4);
// 118 inches are 2997.2 mm, hence the 3m in the name. The last argument cuts each ring in 8
// pieces.
const BuildSettings k3m = OnPaper(Dish(118, 20, 100, 8), LengthUnit::Inch, Paper::A3);

// Like PAGE_USE but for one dish, and with the number of iterations left to the benchmark library.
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

// Five iterations give five pairs, so the medians reported are the third of five sorted values.
BENCHMARK(BM_PaintAgainstReplay_36x9_S1000_a0)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_PaintAgainstReplay_3m_S1000_a0)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_TemplatePdf_3m)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TemplatePdf_36x9)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TemplateSvg_36x9)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TemplateDxf_36x9)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TemplateSvg_3m)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TemplateDxf_3m)->Unit(benchmark::kMillisecond);
