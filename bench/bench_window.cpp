// The calculation run and the hover readout through the real main window, offscreen.

#include "app/main-window/frmInput.h"
#include "app/toolkit/CommandButton.h"
#include "app/toolkit/HScrollBar.h"
#include "app/toolkit/TextBox.h"
#include "plot/DrawingSurface.h"
#include "services/Desktop.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPlainTextEdit>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

using namespace orvanta;

namespace {

// Answers every modal call at once; a benchmark run must never block.
class SilentDesktop : public Desktop {
public:
    void messageBox(QWidget*, const QString&, const QString&) override { ++messages; }
    QString inputBox(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
    QString chooseFolder(QWidget*, const QString&, const QString&) override { return {}; }
    bool openUrl(const QString&) override { return false; }
    void showModal(QDialog&) override { }
    bool openMailLink(const QString&) override { return false; }
    QString saveFileName(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
    QString openFileName(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
    bool printDialog(QWidget*, QPrinter&) override { return false; }
    PrintScaling printScaling(const QPrinter&) override { return {}; }
    std::unique_ptr<Progress> progressDialog(QWidget*, const QString&, int) override
    {
        struct Uncancelled : Progress {
            bool advance(int) override { return true; }
        };
        return std::make_unique<Uncancelled>();
    }
    int messages = 0;
};

QApplication& application()
{
    static int argc = 1;
    static char name[] = "orvanta-bench";
    static char* argv[] = {name, nullptr};
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static QApplication app(argc, argv);
    return app;
}

struct Window {
    SilentDesktop desktop;
    std::unique_ptr<frmInput> form;

    Window(const QString& diameter, const QString& depth, int segments)
    {
        application();
        form = std::make_unique<frmInput>(desktop);
        form->show();
        QApplication::processEvents();
        form->hscSegments()->setValue(segments);  // boxes still empty: no run
        form->txtDiameter()->setText(diameter);
        form->txtDepth()->setText(depth);
        calculate();
        QApplication::processEvents();
    }

    void calculate() { form->btnCalculate()->click(); }

    void move(DrawingSurface& surface, QPointF at)
    {
        QMouseEvent event(QEvent::MouseMove, at, surface.mapToGlobal(at), Qt::NoButton, Qt::NoButton, {});
        QApplication::sendEvent(&surface, &event);
    }
};

void checkRun(benchmark::State& state, const Window& w)
{
    if (!w.form->CalcDone() || w.desktop.messages != 0 || w.form->calculation().SampleCount != 1002)
        state.SkipWithError("the run did not complete");
}

// The whole Click handler at N = 500 for five-digit dimensions: checks, plot and listing.
void BM_WindowCalculation(benchmark::State& state)
{
    Window w(QStringLiteral("32766"), QStringLiteral("100"), 500);
    for (auto _ : state) w.calculate();
    checkRun(state, w);
}
BENCHMARK(BM_WindowCalculation)->Unit(benchmark::kMillisecond);

// The same followed by the repaint the user sees: plot rasterised, listing laid out.
void BM_WindowCalculationPainted(benchmark::State& state)
{
    Window w(QStringLiteral("32766"), QStringLiteral("100"), 500);
    for (auto _ : state) {
        w.calculate();
        w.form->Picture1()->repaint();
        w.form->Text1()->viewport()->repaint();
    }
    checkRun(state, w);
}
BENCHMARK(BM_WindowCalculationPainted)->Unit(benchmark::kMillisecond);

// The full run at S = 1000 with its repaint against the text widget's own floor, both in
// this process: setPlainText of the same listing into the same box plus one repaint. The
// repaint is the one the event loop makes of what the step left dirty, painted and
// flushed to the screen. The two alternate in every iteration, so drift in the machine's
// speed stays out of the ratio.
void BM_RunAgainstTextFloor(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    Window w(QStringLiteral("32766"), QStringLiteral("100"), 500);
    QPlainTextEdit& text = *w.form->Text1();
    const QString listing = text.toPlainText();
    double runNs = 0.0;
    double floorNs = 0.0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        w.calculate();
        QApplication::processEvents();
        const auto t1 = Clock::now();
        text.setPlainText(listing);
        QApplication::processEvents();
        const auto t2 = Clock::now();
        runNs += std::chrono::duration<double, std::nano>(t1 - t0).count();
        floorNs += std::chrono::duration<double, std::nano>(t2 - t1).count();
    }
    checkRun(state, w);
    const double n = static_cast<double>(state.iterations());
    state.counters["run_ms"] = runNs / n / 1e6;
    state.counters["floor_ms"] = floorNs / n / 1e6;
    state.counters["ratio"] = runNs / floorNs;
}
BENCHMARK(BM_RunAgainstTextFloor)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// One pointer move at the right rim; two positions in turn, so every move redraws.
void BM_HoverMove(benchmark::State& state)
{
    Window w(QStringLiteral("32766"), QStringLiteral("100"), 500);
    DrawingSurface& picture = *w.form->Picture1();
    const QPointF rim = picture.toPixels(16383.0, 50.0);
    const QPointF beside = rim - QPointF(2, 0);  // a few samples to the left
    w.move(picture, rim);
    const std::string atRim = w.form->hoverReadout().lastReadout();
    w.move(picture, beside);
    if (atRim == w.form->hoverReadout().lastReadout())
        state.SkipWithError("both positions mark the same sample");
    bool flip = false;
    for (auto _ : state) {
        w.move(picture, flip ? rim : beside);
        flip = !flip;
    }
    checkRun(state, w);
}
BENCHMARK(BM_HoverMove)->Unit(benchmark::kMicrosecond);

// The move with the repaint of the marks over the plot.
void BM_HoverMovePainted(benchmark::State& state)
{
    Window w(QStringLiteral("32766"), QStringLiteral("100"), 500);
    DrawingSurface& picture = *w.form->Picture1();
    const QPointF rim = picture.toPixels(16383.0, 50.0);
    const QPointF beside = rim - QPointF(2, 0);  // a few samples to the left
    bool flip = false;
    for (auto _ : state) {
        w.move(picture, flip ? rim : beside);
        picture.repaint();
        flip = !flip;
    }
    checkRun(state, w);
}
BENCHMARK(BM_HoverMovePainted)->Unit(benchmark::kMicrosecond);

}  // namespace
