// The Build window offscreen: a settings change on each page at S = 1000, recomputed and
// repainted, and the window's opening from the Build menu.

#include "app/frmBuild.h"
#include "app/frmInput.h"
#include "app/TextBox.h"
#include "app/CommandButton.h"
#include "app/HScrollBar.h"
#include "FakeDesktop.h"

#include <QAction>
#include <QApplication>
#include <QSpinBox>
#include <QTabWidget>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <vector>
#include <memory>

using namespace orvanta;
using Page = frmBuild::Page;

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

// One change of a setting on a page: the page recomputes at once, then the page paints
// (the settings row and the tabs around it do not change). The
// spokes alternate between two values, so every change is a real one; the pieces per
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
    for (auto _ : state) {
        field->setValue(base + (++i % 2));
        shown->repaint();
    }
    if (build->settings().segments != 1000 || !w.desktop.messages.isEmpty())
        state.SkipWithError("the window does not show the S = 1000 run");
    state.SetLabel(build->tabPages()->currentWidget()->objectName().toStdString());
}
// The machine may be shared: the fastest of several repetitions is the window's own cost.
double fastest(const std::vector<double>& v)
{
    return *std::min_element(v.begin(), v.end());
}

BENCHMARK(BM_BuildSettingChange)
    ->DenseRange(0, frmBuild::kPageCount - 1)
    ->Repetitions(5)
    ->ComputeStatistics("min", fastest)
    ->Unit(benchmark::kMillisecond);

// From the menu item to the window painted on its page, for a window not yet loaded.
void BM_BuildWindowOpen(benchmark::State& state)
{
    const auto page = static_cast<Page>(state.range(0));
    MainWindow w(QStringLiteral("36"), QStringLiteral("9"));
    QAction* items[] = {w.form->mnuBuildProperties(), w.form->mnuBuildRibs(), w.form->mnuBuildRings(),
                        w.form->mnuBuildPetal(), w.form->mnuBuildTemplates()};
    for (auto _ : state) {
        items[state.range(0)]->trigger();
        frmBuild* build = w.form->buildWindow();
        build->repaint();
        state.PauseTiming();
        if (build->currentPage() != page) state.SkipWithError("the item opened another page");
        delete build;
        QApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BuildWindowOpen)
    ->DenseRange(0, frmBuild::kPageCount - 1)
    ->Repetitions(5)
    ->ComputeStatistics("min", fastest)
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
