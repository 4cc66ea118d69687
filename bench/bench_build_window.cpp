// The Build window offscreen: a settings change on each page at S = 1000, recomputed and
// repainted, and the window's opening from the Build menu to the window drawn. Each
// reports the median of its repetitions and its ratio to a floor measured in the same run:
// for a change, the library's own work for that page (its tables and drawing, no widget);
// for the opening, a plain window with one label opened and drawn the same way. The
// Performance page's whole background work after a change is set against one trace of the
// same rays.

#include "FakeDesktop.h"
#include "app/build-window/BuildPreview.h"
#include "app/build-window/PerformancePage.h"
#include "app/build-window/frmBuild.h"
#include "app/main-window/frmInput.h"
#include "app/toolkit/CommandButton.h"
#include "app/toolkit/HScrollBar.h"
#include "app/toolkit/TextBox.h"
#include "sheets/DrawingSet.h"
#include "tables/TableModel.h"

#include <QAction>
#include <QDoubleSpinBox>
#include <QApplication>
#include <QLabel>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QWindow>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <memory>

using namespace orvanta;
using Page = frmBuild::Page;
using Clock = std::chrono::steady_clock;

namespace {

// The main window after a run at S = 1000 (N = 500 on the segment bar).
struct MainWindow {
    test::FakeDesktop desktop;
    std::unique_ptr<frmInput> form;

    MainWindow(const QString& diameter, const QString& depth)
    {
        form = std::make_unique<frmInput>(desktop);
        form->show();
        form->hscSegments()->setValue(500);
        form->txtDiameter()->setText(diameter);
        form->txtDepth()->setText(depth);
        form->btnCalculate()->click();
        QApplication::processEvents();
    }
};

// Sees the first paint of a window, so a timing can end when the window is drawn.
class PaintWatch : public QObject {
public:
    explicit PaintWatch(QWidget* window)
        : m_window(window)
    {
        qApp->installEventFilter(this);
    }
    ~PaintWatch() override { qApp->removeEventFilter(this); }

    // Runs the event loop until the window is exposed and painted, then once more for the
    // rest of the first show's work; false when it did not happen within a second.
    bool waitDrawn()
    {
        const auto until = Clock::now() + std::chrono::seconds(1);
        while (!(m_painted && m_window->windowHandle() && m_window->windowHandle()->isExposed())) {
            if (Clock::now() > until) return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        QCoreApplication::processEvents();
        return true;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType()
            && static_cast<QWidget*>(watched)->window() == m_window)
            m_painted = true;
        return false;
    }

private:
    QWidget* m_window;
    bool m_painted = false;
};

// The library's work behind a change on a page: its tables and its drawing.
void libraryWork(Page page, const tables::BuildSettings& s)
{
    switch (page) {
    case Page::Properties:
        benchmark::DoNotOptimize(tables::MakeTable(tables::TableKind::Properties, s));
        break;
    case Page::RibAndHoops:
        benchmark::DoNotOptimize(tables::MakeTable(tables::TableKind::Ribs, s));
        benchmark::DoNotOptimize(tables::MakeTable(tables::TableKind::Hoops, s));
        benchmark::DoNotOptimize(sheets::MakeRibDrawing(s, "."));
        break;
    case Page::Rings:
        benchmark::DoNotOptimize(tables::MakeTable(tables::TableKind::Rings, s));
        benchmark::DoNotOptimize(sheets::MakeRingsDrawing(s, "."));
        break;
    case Page::Petal:
        benchmark::DoNotOptimize(tables::MakeTable(tables::TableKind::Petals, s));
        benchmark::DoNotOptimize(sheets::MakePetalDrawing(s, "."));
        break;
    case Page::Templates:
        benchmark::DoNotOptimize(sheets::MakeDocument(sheets::DrawingKind::Template, s, "."));
        break;
    case Page::Performance:
        // Traced in the background, never on a change's path; the tracer has a benchmark of its own.
    case Page::Check:
    case Page::Radio:
        // Fitted only when points are given, and the radio integral: each has a benchmark of its own.
        break;
    }
}

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// One change of a setting on a page: the page recomputes at once, then the page paints.
// The spokes alternate between two values, so every change is a real one; the pieces per
// ring change on the Rings and Templates pages, where the spokes draw nothing.
void BM_BuildSettingChange(benchmark::State& state)
{
    const auto page = static_cast<Page>(state.range(0));
    MainWindow w(QStringLiteral("36"), QStringLiteral("9"));
    w.form->mnuBuildProperties()->trigger();
    frmBuild* build = w.form->buildWindow();
    build->showPage(page);
    QApplication::processEvents();
    const bool rings = page == Page::Rings || page == Page::Templates;
    auto* field = qobject_cast<QSpinBox*>(build->field(rings ? "pieces" : "ribs"));
    const int base = field->value();
    QWidget* shown = build->tabPages()->currentWidget();
    int i = 0;
    double window = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        field->setValue(base + (++i % 2));
        shown->repaint();
        window += secondsSince(start);
    }
    if (build->settings().segments != 1000 || !w.desktop.messages.isEmpty())
        state.SkipWithError("the window does not show the S = 1000 run");
    // The floor: the same changes through the library alone.
    tables::BuildSettings s = build->settings();
    const auto start = Clock::now();
    for (benchmark::IterationCount n = 0; n < state.iterations(); ++n) {
        (rings ? s.pieces : s.ribs) = base + int(n % 2);
        libraryWork(page, s);
    }
    const double floor = secondsSince(start);
    state.counters["vs_library"] = floor > 0 ? window / floor : 0;
    state.SetLabel(shown->objectName().toStdString());
}
BENCHMARK(BM_BuildSettingChange)
    ->DenseRange(0, frmBuild::kPageCount - 1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

// From the menu item to the window drawn on its page, the first show's event loop included,
// for a window not yet loaded.
void BM_BuildWindowOpen(benchmark::State& state)
{
    const auto page = static_cast<Page>(state.range(0));
    MainWindow w(QStringLiteral("36"), QStringLiteral("9"));
    QAction* items[] = {w.form->mnuBuildProperties(), w.form->mnuBuildRibs(), w.form->mnuBuildRings(),
                        w.form->mnuBuildPetal(), w.form->mnuBuildTemplates()};
    double window = 0;
    double floor = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        items[state.range(0)]->trigger();
        frmBuild* build = w.form->buildWindow();
        PaintWatch watch(build);
        const bool drawn = watch.waitDrawn();
        window += secondsSince(start);
        state.PauseTiming();
        if (!drawn) state.SkipWithError("the window was not drawn");
        if (build->currentPage() != page) state.SkipWithError("the item opened another page");
        delete build;
        QApplication::processEvents();
        // The floor: a plain window with one label, opened and drawn the same way.
        const auto plain = Clock::now();
        {
            QWidget hello;
            auto* layout = new QVBoxLayout(&hello);
            layout->addWidget(new QLabel(QStringLiteral("Orvanta Build"), &hello));
            hello.resize(1000, 660);
            hello.show();
            PaintWatch helloWatch(&hello);
            helloWatch.waitDrawn();
            floor += secondsSince(plain);
        }
        QApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["vs_plain_window"] = floor > 0 ? window / floor : 0;
}
BENCHMARK(BM_BuildWindowOpen)
    ->DenseRange(0, frmBuild::kPageCount - 1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

// A change on the Performance page at its default rays: from the change to the chosen
// surface's first estimate shown (first_ms), and to everything settled (settled_ms: all four
// surfaces refined, the best height and the re-aim interval in). The floor is one trace of
// the chosen surface at the same rays through the library alone.
void BM_PerformancePageChange(benchmark::State& state)
{
    PerformancePage page;
    tables::BuildSettings dish;
    dish.diameter = 36;
    dish.depth = 9;
    page.setDish(dish);
    page.resize(1000, 660);
    bool finished = false, figured = false;
    Clock::time_point start;
    double refinedAt = 0, figuredAt = 0;
    QObject::connect(&page, &PerformancePage::finished, [&] {
        finished = true;
        refinedAt += secondsSince(start);
    });
    QObject::connect(&page, &PerformancePage::figured, [&] {
        figured = true;
        figuredAt += secondsSince(start);
    });
    const auto settle = [&] {
        while (!(finished && figured)) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    };
    page.show();
    settle();
    const optics::Surface chosen = optics::Surface::rings;  // the page's first choice
    int i = 0;
    double first = 0, settled = 0;
    refinedAt = figuredAt = 0;
    for (auto _ : state) {
        finished = figured = false;
        start = Clock::now();
        page.txtSlopeError()->setValue(++i % 2 ? 0.5 : 0);
        while (!page.result(chosen)) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        first += secondsSince(start);
        settle();
        settled += secondsSince(start);
    }
    const optics::TraceSettings one = page.traceSettings(chosen);
    const auto floorStart = Clock::now();
    for (benchmark::IterationCount n = 0; n < state.iterations(); ++n)
        benchmark::DoNotOptimize(optics::Trace(one));
    const double floor = secondsSince(floorStart);
    const double n = static_cast<double>(state.iterations());
    state.counters["refined_ms"] = 1000 * refinedAt / n;
    state.counters["figured_ms"] = 1000 * figuredAt / n;
    state.counters["first_ms"] = 1000 * first / n;
    state.counters["settled_ms"] = 1000 * settled / n;
    state.counters["one_trace_ms"] = 1000 * floor / n;
    state.counters["vs_one_trace"] = floor > 0 ? settled / floor : 0;
}
BENCHMARK(BM_PerformancePageChange)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

}  // namespace

// The application lives in main(), so it is gone before the program's exit handlers run.
int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
