// The Performance page, alone and in the Build window, offscreen: the background trace, its
// estimate and refinement, cancellation (by a change, by leaving the page, by closing the
// window), failures, the number fields, and its agreement with the ray tracer run directly;
// its saves and context menus, its lengths in another unit, and what its power leaves out.

#include "FakeDesktop.h"
#include "WindowDriver.h"

#include "app/build-window/BuildCrossSection.h"
#include "app/build-window/PerformancePage.h"
#include "app/build-window/frmBuild.h"
#include "base/RuntimeError.h"
#include "drawing/FluxPicture.h"
#include "analysis/Cooking.h"
#include "optics/Optics.h"
#include "optics/Search.h"
#include "tables/BuildSettings.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QAction>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabWidget>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <new>
#include <stdexcept>
#include <thread>

using namespace orvanta;
using optics::Receiver;
using optics::Surface;

Q_DECLARE_METATYPE(orvanta::tables::LengthUnit)

namespace {

constexpr int kWait = 60000;  // ms; a loaded machine may be slow, never a failure
// ms: a trace given up lets go of the machine within this, however many rays it was asked for.
// The bound holds for an optimised build; an unoptimised or sanitized one (the CI's ASan and
// TSan runs) costs several times more a ray, so it is given ten times as long there.
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__) || !defined(__OPTIMIZE__)
constexpr int kCancelBound = 10 * 200;
#else
constexpr int kCancelBound = 200;
#endif
constexpr Surface kAll[] = {Surface::smooth, Surface::rings, Surface::petals, Surface::facets};

tables::BuildSettings Dish(double diameter, double depth, int segments, tables::LengthUnit unit,
                           int petals = 12)
{
    tables::BuildSettings s;
    s.diameter = diameter;
    s.depth = depth;
    s.segments = segments;
    s.unit = unit;
    s.petals = petals;
    return s;
}

// What the page should trace, worked out here from the dish as a builder states it.
struct Expected {
    double metresPerUnit;
    double diameter, depth;  // in the unit
    int segments, petals;
    Receiver receiver;
    double size, height;  // in the unit; size 0: D / 6 (and a pot 0.75 of that tall)
    double slope, tracking;
    std::uint64_t rays;
    double sunRadians;

    optics::TraceSettings settings(Surface surface) const
    {
        optics::TraceSettings s;
        s.diameter = diameter * metresPerUnit;
        s.focalLength = diameter * diameter / (16 * depth) * metresPerUnit;
        s.surface = surface;
        s.segments = segments;
        s.petals = petals;
        s.receiver = receiver;
        // Lengths left to follow the dish are taken of the dish in metres.
        s.receiverSize = size > 0 ? size * metresPerUnit : s.diameter / 6;
        s.receiverHeight = height * metresPerUnit;
        if (receiver == Receiver::pot) s.potHeight = 0.75 * *s.receiverSize;
        s.slopeErrorMrad = slope;
        s.trackingErrorDeg = tracking;
        s.rays = rays;
        s.sunAngle = sunRadians;
        return s;
    }
};

// The figures of one result, as the page must show them.
void CompareResults(const optics::TraceResult& shown, const optics::TraceResult& direct)
{
    QCOMPARE(shown.rays, direct.rays);
    QCOMPARE(shown.onReceiver, direct.onReceiver);
    QCOMPARE(shown.intercept, direct.intercept);
    QCOMPARE(shown.powerW, direct.powerW);
    QCOMPARE(shown.d90, direct.d90);
    QCOMPARE(shown.flux.wPerM2, direct.flux.wPerM2);
}

struct ShownState {
    std::uint64_t rays[4] = {};
    bool final[4] = {};
};

PerformancePage* PageOf(frmBuild& build)
{
    return qobject_cast<PerformancePage*>(
        build.tabPages()->widget(static_cast<int>(frmBuild::Page::Performance)));
}

QMenu* RightClick(QWidget* widget, QPoint at, const char* menuName)
{
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, widget->mapToGlobal(at));
    QApplication::sendEvent(widget, &event);
    for (QMenu* menu : widget->window()->findChildren<QMenu*>(QString::fromUtf8(menuName)))
        if (menu->isVisible()) return menu;
    return nullptr;
}

QAction* ActionNamed(QMenu* menu, const QString& text)
{
    for (QAction* a : menu->actions())
        if (QString(a->text()).remove(QLatin1Char('&')) == text) return a;
    return nullptr;
}

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Pixels darker than mid grey, every third one: something is drawn.
int Inked(const QImage& image)
{
    int n = 0;
    for (int y = 0; y < image.height(); y += 3)
        for (int x = 0; x < image.width(); x += 3) n += qGray(image.pixel(x, y)) < 128;
    return n;
}

// The Build window on the Performance page with every surface traced at the estimate's count.
struct TracedWindow {
    test::FakeDesktop desktop;
    frmBuild build {desktop};
    PerformancePage* page = nullptr;

    bool open()
    {
        build.setDish(36, 9, 16);
        build.show();
        if (!QTest::qWaitForWindowExposed(&build)) return false;
        page = qobject_cast<PerformancePage*>(
            build.tabPages()->widget(static_cast<int>(frmBuild::Page::Performance)));
        if (!page) return false;
        page->txtRays()->setValue(static_cast<int>(PerformancePage::kEstimateRays));
        QSignalSpy finished(page, &PerformancePage::finished);
        build.showPage(frmBuild::Page::Performance);
        return finished.wait(kWait) || finished.count() > 0;
    }
};

// The page on the 36 x 9 in dish at the estimate's rays, in view, its figures worked out by
// work.
struct FiguredPage {
    PerformancePage page;
    QSignalSpy finished {&page, &PerformancePage::finished};
    QSignalSpy figured {&page, &PerformancePage::figured};

    explicit FiguredPage(FigureRunner::Work work)
        : page(nullptr, {}, std::move(work))
    {
        page.setDish(Dish(36, 9, 16, tables::LengthUnit::Inch));
        page.txtRays()->setValue(static_cast<int>(PerformancePage::kEstimateRays));
        page.show();
    }
};

ShownState Snapshot(const PerformancePage& page)
{
    ShownState s;
    for (int i = 0; i < 4; ++i) {
        const optics::TraceResult* r = page.result(kAll[i]);
        s.rays[i] = r ? r->rays : 0;
        s.final[i] = page.isFinal(kAll[i]);
    }
    return s;
}

}  // namespace

class PerformancePageTest : public QObject {
    Q_OBJECT

private slots:
    void estimateThenRefinedEqualDirectTraces_data();
    void estimateThenRefinedEqualDirectTraces();
    void changeCancelsAndRestarts();
    void closingMidTraceIsSafe();
    void leavingOrClosingGivesTheTraceUp_data();
    void leavingOrClosingGivesTheTraceUp();
    void failureSaysItsOwnWords_data();
    void failureSaysItsOwnWords();
    void fieldsTakeBothDecimalMarks_data();
    void fieldsTakeBothDecimalMarks();
    void picturesFollowTheChosenSurface();
    void buildWindowFeedsThePage();
    void propertiesSectionDrawsTheReceiver();
    void picturesHaveTheirContextMenus();
    void tableHasItsContextMenu();
    void saveKeySavesThePagesOwnFiles_data();
    void saveKeySavesThePagesOwnFiles();
    void typedLengthsKeepTheirSizeInAnotherUnit_data();
    void typedLengthsKeepTheirSizeInAnotherUnit();
    void pageSaysWhatTheShadowTakes();
    void figuresAndTheMoveButton_data();
    void figuresAndTheMoveButton();
    void figuresAreWorkedOutOnlyWhenTheyChange();
    void leavingThePageStopsTheFigures();
    void everyLineShows_data();
    void everyLineShows();
    void curveSaysItsReceiver_data();
    void curveSaysItsReceiver();
};

void PerformancePageTest::estimateThenRefinedEqualDirectTraces_data()
{
    QTest::addColumn<tables::LengthUnit>("unit");
    QTest::addColumn<double>("diameter");
    QTest::addColumn<double>("depth");
    QTest::addColumn<int>("receiver");  // index in the list: disc, square, ball, pot
    QTest::addColumn<double>("size");  // 0: the page's own default, D / 6
    QTest::addColumn<double>("slope");
    QTest::addColumn<double>("tracking");
    QTest::addColumn<double>("sun");  // the Build window's sun, mrad
    // The defaults: a pot of D / 6 at the focus, three quarters as tall as wide.
    QTest::newRow("36 in pot") << tables::LengthUnit::Inch << 36.0 << 9.0 << 3 << 0.0 << 0.0 << 0.0 << 4.65;
    QTest::newRow("1500 mm disc, errors")
        << tables::LengthUnit::Millimetre << 1500.0 << 200.0 << 0 << 120.0 << 2.5 << 0.2 << 4.65;
    QTest::newRow("2 m ball, parallel light")
        << tables::LengthUnit::Metre << 2.0 << 0.3 << 2 << 0.1 << 1.0 << 0.0 << 0.0;
}

void PerformancePageTest::estimateThenRefinedEqualDirectTraces()
{
    QFETCH(tables::LengthUnit, unit);
    QFETCH(double, diameter);
    QFETCH(double, depth);
    QFETCH(int, receiver);
    QFETCH(double, size);
    QFETCH(double, slope);
    QFETCH(double, tracking);
    QFETCH(double, sun);

    PerformancePage page;
    QSignalSpy estimated(&page, &PerformancePage::estimated);
    QSignalSpy finished(&page, &PerformancePage::finished);
    ShownState atEstimate, atFinish;
    bool tracingAtEstimate = false, tracingAtFinish = true;
    connect(&page, &PerformancePage::estimated, &page, [&] {
        atEstimate = Snapshot(page);
        tracingAtEstimate = page.tracing();
    });
    connect(&page, &PerformancePage::finished, &page, [&] {
        atFinish = Snapshot(page);
        tracingAtFinish = page.tracing();
    });

    // Set up while hidden: nothing is traced until the page is in view.
    tables::BuildSettings dish = Dish(diameter, depth, 16, unit);
    dish.sunAngle = sun;
    page.setDish(dish);
    page.cboReceiver()->setCurrentIndex(receiver);
    if (size > 0) page.txtReceiverSize()->setValue(size);
    page.txtSlopeError()->setValue(slope);
    page.txtTrackingError()->setValue(tracking);
    page.txtRays()->setValue(300000);
    QVERIFY(!page.tracing());
    QVERIFY(!page.result(Surface::rings));
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QVERIFY(page.tracing());

    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, kWait);
    QCOMPARE(estimated.count(), 1);
    // Still tracing at the estimate; no longer by the time anyone hears it finished.
    QVERIFY(tracingAtEstimate);
    QVERIFY(!tracingAtFinish);
    // The first estimate came for every surface before any refinement.
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(atEstimate.rays[i], PerformancePage::kEstimateRays);
        QVERIFY(!atEstimate.final[i]);
        QCOMPARE(atFinish.rays[i], std::uint64_t(300000));
        QVERIFY(atFinish.final[i]);
    }
    QVERIFY(!page.tracing());
    QCOMPARE(page.lblTrace()->text(), QStringLiteral("300,000 rays per surface."));

    const double mPerUnit = tables::MillimetresPerUnit(unit) / 1000;
    Expected e {};
    e.metresPerUnit = mPerUnit;
    e.diameter = diameter;
    e.depth = depth;
    e.segments = 16;
    e.petals = 12;
    e.receiver = static_cast<Receiver>(receiver);
    e.size = size;
    e.height = diameter * diameter / (16 * depth);  // the focus
    e.slope = slope;
    e.tracking = tracking;
    e.rays = 300000;
    e.sunRadians = sun == 4.65 ? kSunAngularRadius : sun / 1000;
    for (Surface s : kAll) {
        const optics::TraceResult direct = optics::Trace(e.settings(s));
        CompareResults(*page.result(s), direct);
        // The table shows it, in the dish's unit.
        QCOMPARE(page.lblIntercept(s)->text(), QLocale().toString(direct.intercept * 100, 'f', 1) + " %");
        QVERIFY2(page.lblD90(s)->text().endsWith(QString::fromUtf8(tables::UnitKey(unit).data())),
                 qPrintable(page.lblD90(s)->text()));
        const double d90 = QLocale().toDouble(page.lblD90(s)->text().section(QLatin1Char(' '), 0, 0));
        QVERIFY(std::abs(d90 - direct.d90 / mPerUnit) <= 0.01 * direct.d90 / mPerUnit);
    }
}

void PerformancePageTest::changeCancelsAndRestarts()
{
    PerformancePage page;
    QSignalSpy estimated(&page, &PerformancePage::estimated);
    QSignalSpy finished(&page, &PerformancePage::finished);
    QSignalSpy cancelled(&page, &PerformancePage::traceCancelled);
    page.setDish(Dish(36, 9, 16, tables::LengthUnit::Inch));
    page.cboReceiver()->setCurrentIndex(0);
    page.txtRays()->setValue(200000000);  // far more than the test waits for
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QTRY_COMPARE_WITH_TIMEOUT(estimated.count(), 1, kWait);
    QVERIFY(page.tracing());

    // A change: the shown results go at once, the old trace stops, a new one estimates.
    page.txtSlopeError()->setValue(3);
    for (Surface s : kAll) QVERIFY(!page.result(s));
    QCOMPARE(page.lblIntercept(Surface::rings)->text(), QStringLiteral("—"));
    QTRY_COMPARE_WITH_TIMEOUT(cancelled.count(), 1, kWait);
    QTRY_COMPARE_WITH_TIMEOUT(estimated.count(), 2, kWait);
    QCOMPARE(finished.count(), 0);

    optics::TraceSettings direct = page.traceSettings(Surface::facets);
    QCOMPARE(direct.slopeErrorMrad, 3.0);
    direct.rays = PerformancePage::kEstimateRays;
    CompareResults(*page.result(Surface::facets), optics::Trace(direct));

    // Fewer rays: the long trace gives way to one that ends.
    page.txtRays()->setValue(150000);
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, kWait);
    QCOMPARE(cancelled.count(), 2);
    direct.rays = 150000;
    CompareResults(*page.result(Surface::facets), optics::Trace(direct));
}

void PerformancePageTest::closingMidTraceIsSafe()
{
    // Alone: deleted while it refines.
    {
        auto page = std::make_unique<PerformancePage>();
        QSignalSpy estimated(page.get(), &PerformancePage::estimated);
        page->setDish(Dish(36, 9, 16, tables::LengthUnit::Inch));
        page->txtRays()->setValue(200000000);
        page->show();
        QTRY_COMPARE_WITH_TIMEOUT(estimated.count(), 1, kWait);
        QVERIFY(page->tracing());
        page.reset();
        QTest::qWait(20);  // anything still posted for the page is dropped with it
    }
    // In the Build window, closed while the first estimate is still on its way.
    test::FakeDesktop desktop;
    QPointer<frmBuild> build = new frmBuild(desktop);
    build->setAttribute(Qt::WA_DeleteOnClose);
    build->setDish(36, 9, 16);
    PageOf(*build)->txtRays()->setValue(200000000);
    build->showPage(frmBuild::Page::Performance);
    build->show();
    QVERIFY(QTest::qWaitForWindowExposed(build));
    QVERIFY(PageOf(*build)->tracing());
    build->close();
    QTRY_VERIFY(!build);
}

void PerformancePageTest::leavingOrClosingGivesTheTraceUp_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("another page") << "page";
    QTest::newRow("Ctrl+W") << "Ctrl+W";
    QTest::newRow("the window's close") << "close";
}

// A billion rays would keep every core busy for many seconds: leaving the page or closing
// the window lets go of them at once, and coming back traces again.
void PerformancePageTest::leavingOrClosingGivesTheTraceUp()
{
    QFETCH(QString, how);
    test::WindowDriver driver;
    QVERIFY(driver.show());
    driver.calculate(QStringLiteral("36"), QStringLiteral("9"), 16);
    driver.window->mnuBuildProperties()->trigger();
    QPointer<frmBuild> build = driver.window->buildWindow();
    QVERIFY(build);
    QVERIFY(QTest::qWaitForWindowActive(build));
    PerformancePage* page = PageOf(*build);
    page->txtRays()->setValue(1000000000);
    QVERIFY(!page->tracing());
    build->showPage(frmBuild::Page::Performance);
    QVERIFY(page->tracing());
    QSignalSpy estimated(page, &PerformancePage::estimated);
    QSignalSpy finished(page, &PerformancePage::finished);
    QSignalSpy cancelled(page, &PerformancePage::traceCancelled);
    // Well into the trace: the first estimates shown, the refinement under way.
    QTRY_COMPARE_WITH_TIMEOUT(estimated.count(), 1, kWait);
    QVERIFY(page->tracing());
    QCOMPARE(cancelled.count(), 0);

    if (how == QLatin1String("page")) {
        build->showPage(frmBuild::Page::Rings);
    } else if (how == QLatin1String("Ctrl+W")) {
        page->txtSlopeError()->setFocus();
        QTest::keySequence(QApplication::focusWidget(), QKeySequence(Qt::CTRL | Qt::Key_W));
    } else {
        build->close();
    }
    QVERIFY(!page->isVisible());
    QVERIFY(!page->tracing());
    QVERIFY2(cancelled.count() == 1 || cancelled.wait(kCancelBound),
             "the trace went on after the page was left");
    QCOMPARE(finished.count(), 0);
    QVERIFY(build);

    // Back on the page: a new trace of the same settings.
    if (how == QLatin1String("page")) {
        build->showPage(frmBuild::Page::Performance);
    } else {
        QVERIFY(!build->isVisible());
        driver.window->mnuBuildRings()->trigger();
        QCOMPARE(driver.window->buildWindow(), build.data());
        build->showPage(frmBuild::Page::Performance);
    }
    QVERIFY(page->isVisible());
    QVERIFY(page->tracing());
    QCOMPARE(page->traceSettings(Surface::rings).rays, std::uint64_t(1000000000));
    QTRY_COMPARE_WITH_TIMEOUT(estimated.count(), 2, kWait);
}

void PerformancePageTest::failureSaysItsOwnWords_data()
{
    QTest::addColumn<int>("failing");  // the trace that throws, counted from 1
    QTest::addColumn<QString>("what");  // what it throws
    QTest::addColumn<QString>("shown");
    // Four estimates, then four refinements.
    QTest::newRow("memory at the first") << 1 << "bad_alloc"
                                         << "The trace stopped: Error Number 7 : Out of memory";
    QTest::newRow("a numbered error while refining") << 6 << "disk full"
                                                     << "The trace stopped: Error Number 61 : Disk full";
    QTest::newRow("any other at the second")
        << 2 << "runtime_error"
        << "The trace stopped: Error Number 51 : no light reached the receiver";
}

void PerformancePageTest::failureSaysItsOwnWords()
{
    QFETCH(int, failing);
    QFETCH(QString, what);
    QFETCH(QString, shown);
    auto calls = std::make_shared<std::atomic<int>>(0);
    const auto trace = [calls, failing, what](const optics::TraceSettings& s, const optics::TraceControl& c) {
        if (++*calls == failing) {
            if (what == QLatin1String("bad_alloc")) throw std::bad_alloc();
            if (what == QLatin1String("disk full")) throw RuntimeError(err::DiskFull);
            throw std::runtime_error("no light reached the receiver");
        }
        return optics::Trace(s, c);
    };
    PerformancePage page(nullptr, trace);
    QSignalSpy estimated(&page, &PerformancePage::estimated);
    QSignalSpy finished(&page, &PerformancePage::finished);
    QSignalSpy failed(&page, &PerformancePage::traceFailed);
    page.setDish(Dish(36, 9, 16, tables::LengthUnit::Inch));
    page.txtRays()->setValue(200000);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, kWait);
    QCOMPARE(failed.at(0).at(0).toString(), shown);
    QCOMPARE(page.lblTrace()->text(), shown);
    QVERIFY(!page.tracing());
    // What was traced before the failure stays shown; nothing after it is tried.
    QTest::qWait(50);
    QCOMPARE(calls->load(), failing);
    QCOMPARE(finished.count(), 0);
    QCOMPARE(estimated.count(), failing > 4 ? 1 : 0);
    int results = 0;
    for (Surface s : kAll) results += page.result(s) != nullptr;
    QCOMPARE(results, std::min(failing - 1, 4));
}

void PerformancePageTest::fieldsTakeBothDecimalMarks_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("field");  // the box's object name
    QTest::addColumn<QString>("typed");
    QTest::addColumn<double>("value");
    const QLocale german(QLocale::German, QLocale::Germany);
    for (const auto& [name, locale] : {std::pair {"C", QLocale::c()}, std::pair {"de_DE", german}}) {
        // Lengths in inches of a 36 × 9 in dish, the errors in mrad and degrees.
        QTest::addRow("%s size point", name) << locale << "txtReceiverSize"
                                             << "7.5" << 7.5;
        QTest::addRow("%s size comma", name) << locale << "txtReceiverSize"
                                             << "7,5" << 7.5;
        QTest::addRow("%s height point", name) << locale << "txtReceiverHeight"
                                               << "9.25" << 9.25;
        QTest::addRow("%s height comma", name) << locale << "txtReceiverHeight"
                                               << "9,25" << 9.25;
        QTest::addRow("%s pot height point", name) << locale << "txtPotHeight"
                                                   << "4.5" << 4.5;
        QTest::addRow("%s pot height comma", name) << locale << "txtPotHeight"
                                                   << "4,5" << 4.5;
        QTest::addRow("%s slope point", name) << locale << "txtSlopeError"
                                              << "2.5" << 2.5;
        QTest::addRow("%s slope comma", name) << locale << "txtSlopeError"
                                              << "2,5" << 2.5;
        QTest::addRow("%s tracking point", name) << locale << "txtTrackingError"
                                                 << "0.3" << 0.3;
        QTest::addRow("%s tracking comma", name) << locale << "txtTrackingError"
                                                 << "0,3" << 0.3;
        // A whole number: either mark groups its digits.
        QTest::addRow("%s rays grouped by points", name) << locale << "txtRays"
                                                         << "250.000" << 250000.0;
        QTest::addRow("%s rays grouped by commas", name) << locale << "txtRays"
                                                         << "1,250,000" << 1250000.0;
        QTest::addRow("%s rays ungrouped", name) << locale << "txtRays"
                                                 << "300000" << 300000.0;
    }
}

void PerformancePageTest::fieldsTakeBothDecimalMarks()
{
    QFETCH(QLocale, locale);
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(double, value);
    const QLocale before;
    QLocale::setDefault(locale);
    const auto restore = qScopeGuard([&] { QLocale::setDefault(before); });
    PerformancePage page;
    page.setDish(Dish(36, 9, 16, tables::LengthUnit::Inch));
    page.txtRays()->setValue(static_cast<int>(PerformancePage::kEstimateRays));
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    auto* box = page.findChild<QAbstractSpinBox*>(field);
    QVERIFY(box);
    auto* whole = qobject_cast<QSpinBox*>(box);
    auto* number = qobject_cast<QDoubleSpinBox*>(box);
    QVERIFY(whole || number);
    const auto shownValue = [&] { return whole ? whole->value() : number->value(); };

    // Typed key by key, then pasted whole (where a refused mark would refuse all of it).
    for (const bool paste : {false, true}) {
        if (whole) whole->setValue(whole->minimum());
        if (number) number->setValue(number->minimum());
        box->setFocus();
        box->selectAll();
        if (paste) {
            QGuiApplication::clipboard()->setText(typed);
            QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
        } else {
            QTest::keyClicks(box, typed);
        }
        QTest::keyClick(box, Qt::Key_Return);
        QVERIFY2(
            shownValue() == value,
            qPrintable(
                QStringLiteral("%1 %2: %3").arg(paste ? "pasted" : "typed", box->text()).arg(shownValue())));
    }

    const optics::TraceSettings t = page.traceSettings(Surface::rings);
    const double inch = 0.0254;
    if (whole) {
        QCOMPARE(t.rays, static_cast<std::uint64_t>(value));
        return;
    }
    // Shown back with the locale's own mark, and traced as typed.
    QVERIFY2(number->text().startsWith(locale.toString(value, 'f', number->decimals())),
             qPrintable(number->text()));
    if (field == QLatin1String("txtReceiverSize")) QCOMPARE(*t.receiverSize, value * inch);
    if (field == QLatin1String("txtReceiverHeight")) QCOMPARE(*t.receiverHeight, value * inch);
    if (field == QLatin1String("txtPotHeight")) QCOMPARE(*t.potHeight, value * inch);
    if (field == QLatin1String("txtSlopeError")) QCOMPARE(t.slopeErrorMrad, value);
    if (field == QLatin1String("txtTrackingError")) QCOMPARE(t.trackingErrorDeg, value);
}

void PerformancePageTest::picturesFollowTheChosenSurface()
{
    PerformancePage page;
    QSignalSpy finished(&page, &PerformancePage::finished);
    page.setDish(Dish(36, 9, 16, tables::LengthUnit::Inch));
    page.cboReceiver()->setCurrentIndex(0);  // a disc: its catch curve at its size is its intercept
    page.txtRays()->setValue(200000);
    page.show();
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, kWait);
    QVERIFY(page.picFlux()->hasView());

    const double w = page.txtReceiverSize()->value();
    const auto curveAt = [&page](double d) {
        const auto& ds = page.picCatch()->diameters();
        const auto& ss = page.picCatch()->shares();
        for (std::size_t i = 1; i < ds.size(); ++i)
            if (ds[i] >= d) return ss[i - 1] + (d - ds[i - 1]) / (ds[i] - ds[i - 1]) * (ss[i] - ss[i - 1]);
        return -1.0;
    };
    for (Surface s : {Surface::rings, Surface::smooth, Surface::petals}) {
        page.cboSurface()->setCurrentIndex(static_cast<int>(s));
        const auto& ds = page.picCatch()->diameters();
        const auto& ss = page.picCatch()->shares();
        QVERIFY(ds.size() > 10);
        QCOMPARE(ds.front(), 0.0);
        QVERIFY(ds.back() > w);
        for (std::size_t i = 1; i < ss.size(); ++i) QVERIFY(ss[i] >= ss[i - 1]);
        QVERIFY(ss.back() <= 1.0);
        // The curve is drawn in inches and gives the disc's intercept at the disc's size.
        QVERIFY2(std::abs(curveAt(w) - page.result(s)->intercept) < 0.003,
                 qPrintable(QStringLiteral("%1 against %2").arg(curveAt(w)).arg(page.result(s)->intercept)));
    }
}

void PerformancePageTest::buildWindowFeedsThePage()
{
    test::FakeDesktop desktop;
    frmBuild build(desktop);
    build.setDish(36, 9, 16);
    build.show();
    QVERIFY(QTest::qWaitForWindowExposed(&build));
    PerformancePage* page = PageOf(build);
    QVERIFY(page);
    QCOMPARE(page->objectName(), QStringLiteral("pagePerformance"));
    QSignalSpy estimated(page, &PerformancePage::estimated);
    page->txtRays()->setValue(100000);
    // Out of view it waits; it traces when its tab comes up.
    QVERIFY(!page->tracing());
    const int tab = build.tabPages()->indexOf(page);
    QCOMPARE(build.tabPages()->tabText(tab), QStringLiteral("Performance"));
    build.tabPages()->setCurrentIndex(tab);
    QTRY_COMPARE_WITH_TIMEOUT(estimated.count(), 1, kWait);

    // The window's settings reach it: petals, unit, reflectance.
    auto* petals = qobject_cast<QSpinBox*>(build.field("petals"));
    QVERIFY(petals);
    petals->setValue(10);
    QTRY_COMPARE_WITH_TIMEOUT(estimated.count(), 2, kWait);
    QCOMPARE(page->traceSettings(Surface::petals).petals, 10);
    auto* unit = qobject_cast<QComboBox*>(build.field("unit"));
    unit->setCurrentIndex(unit->findText(QStringLiteral("millimetres")));
    QTRY_COMPARE_WITH_TIMEOUT(estimated.count(), 3, kWait);
    // The dish's numbers read in millimetres now.
    QVERIFY(std::abs(page->traceSettings(Surface::rings).diameter - 0.036) < 1e-12);
    QVERIFY(page->txtReceiverSize()->suffix().endsWith(QStringLiteral("mm")));
    auto* reflectance = qobject_cast<QDoubleSpinBox*>(build.field("reflectance"));
    reflectance->setValue(0.5);
    QTRY_COMPARE_WITH_TIMEOUT(estimated.count(), 4, kWait);
    optics::TraceSettings direct = page->traceSettings(Surface::smooth);
    QCOMPARE(direct.reflectance, 0.5);
    direct.rays = PerformancePage::kEstimateRays;
    CompareResults(*page->result(Surface::smooth), optics::Trace(direct));
    // The other pages work on as before.
    build.showPage(frmBuild::Page::Rings);
    QCOMPARE(build.currentPage(), frmBuild::Page::Rings);
}

QTEST_MAIN(PerformancePageTest)
// The Properties page's section draws the receiver the Performance page would trace: by
// default a pot a sixth of the diameter across at the focus, then what the user sets there.
void PerformancePageTest::propertiesSectionDrawsTheReceiver()
{
    test::FakeDesktop desktop;
    frmBuild build(desktop);
    build.setDish(36, 9, 16);
    build.show();
    QVERIFY(QTest::qWaitForWindowExposed(&build));
    BuildCrossSection* section = build.picSection();
    QVERIFY(section);
    QVERIFY(section->receiver().has_value());
    // 36 wide, 9 deep: f = 18^2 / (4 * 9) = 9; the pot 36 / 6 = 6 across, 4.5 tall.
    QCOMPARE(section->receiver()->shape, SectionReceiver::Shape::Pot);
    QCOMPARE(section->receiver()->size, 6.0);
    QCOMPARE(section->receiver()->height, 9.0);
    QCOMPARE(section->receiver()->potHeight, 4.5);
    QVERIFY(section->receiverLabel().startsWith(QStringLiteral("pot 6.000 × 4.500 in")));

    const auto inked = [&] {
        QImage image(section->size(), QImage::Format_RGB32);
        image.fill(Qt::white);
        section->render(&image);
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) n += image.pixel(x, y) == qRgb(0x10, 0x80, 0x80);
        return n;
    };
    QVERIFY2(inked() > 0, "no pot drawn");

    // Set on the Performance page as a user would, with that page in view.
    PerformancePage* page = PageOf(build);
    build.showPage(frmBuild::Page::Performance);
    page->cboReceiver()->setCurrentIndex(0);  // disc
    page->txtReceiverSize()->setValue(8);
    build.showPage(frmBuild::Page::Properties);
    QCOMPARE(section->receiver()->shape, SectionReceiver::Shape::Flat);
    QCOMPARE(section->receiver()->size, 8.0);
    QVERIFY(section->receiverLabel().startsWith(QStringLiteral("disc 8.000 in")));
    QVERIFY2(inked() > 0, "no disc drawn");

    // A new dish moves the receiver that follows it: height at the new focus, size kept.
    build.setDish(40, 10, 16);
    QTRY_COMPARE(section->receiver()->height, 10.0);
    QCOMPARE(section->receiver()->size, 8.0);
}

// Copy picture and Save picture on the flux map and the catch curve, as on the other pictures.
void PerformancePageTest::picturesHaveTheirContextMenus()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    TracedWindow w;
    QVERIFY(w.open());
    FluxPictureView* flux = w.page->picFlux();
    CatchCurveView* curve = w.page->picCatch();

    QMenu* menu = RightClick(flux, flux->rect().center(), "mnuPicture");
    QVERIFY(menu);
    QApplication::clipboard()->clear();
    ActionNamed(menu, QStringLiteral("Copy picture"))->trigger();
    QImage copied = QApplication::clipboard()->image();
    QCOMPARE(copied.size(), flux->size() * flux->devicePixelRatio());
    QVERIFY(Inked(copied) > 20);
    // Ctrl+S saves the flux map too, as the item shows.
    QCOMPARE(ActionNamed(menu, QStringLiteral("Save picture..."))->shortcut(),
             QKeySequence(QKeySequence::Save));
    w.desktop.saveAnswers = {dir.filePath(QStringLiteral("map.svg"))};
    ActionNamed(menu, QStringLiteral("Save picture..."))->trigger();
    menu->close();
    QCOMPARE(w.desktop.saves.size(), 1);
    QVERIFY2(w.desktop.saves[0].proposedPath.endsWith(QLatin1String("Depth 9 flux rings.png")),
             qPrintable(w.desktop.saves[0].proposedPath));
    QVERIFY(w.desktop.saves[0].filter.contains(QLatin1String("*.svg")));
    // The picture shown, as the tool writes it.
    QCOMPARE(ReadAll(dir.filePath(QStringLiteral("map.svg"))), drawing::FluxSvg(flux->view()));
    QVERIFY(w.build.lblStatus()->text().startsWith(QLatin1String("Saved ")));

    menu = RightClick(curve, curve->rect().center(), "mnuPicture");
    QVERIFY(menu);
    QApplication::clipboard()->clear();
    ActionNamed(menu, QStringLiteral("Copy picture"))->trigger();
    copied = QApplication::clipboard()->image();
    QCOMPARE(copied.size(), curve->size() * curve->devicePixelRatio());
    QVERIFY(Inked(copied) > 20);
    QVERIFY(ActionNamed(menu, QStringLiteral("Save picture..."))->shortcut().isEmpty());
    w.desktop.saveAnswers = {dir.filePath(QStringLiteral("curve.png"))};
    ActionNamed(menu, QStringLiteral("Save picture..."))->trigger();
    menu->close();
    QCOMPARE(w.desktop.saves.size(), 2);
    QVERIFY(w.desktop.saves[1].proposedPath.endsWith(QLatin1String("Depth 9 catch curve rings.png")));
    const QImage saved = QImage::fromData(ReadAll(dir.filePath(QStringLiteral("curve.png"))));
    QCOMPARE(saved.size(), curve->size() * curve->devicePixelRatio());
    QVERIFY(Inked(saved) > 20);
}

// Copy (the row under the pointer), Copy all and Save CSV on the surfaces' table.
void PerformancePageTest::tableHasItsContextMenu()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    TracedWindow w;
    QVERIFY(w.open());
    QWidget* table = w.page->tblSurfaces();
    QVERIFY(table);
    // On a cell of the Power row, which would otherwise offer its own text's menu.
    QLabel* cell = w.page->lblPower(Surface::petals);
    QMenu* menu = RightClick(cell, cell->rect().center(), "mnuTable");
    QVERIFY(menu);
    QAction* copy = ActionNamed(menu, QStringLiteral("Copy"));
    QAction* copyAll = ActionNamed(menu, QStringLiteral("Copy all"));
    QAction* save = ActionNamed(menu, QStringLiteral("Save CSV..."));
    QVERIFY(copy && copyAll && save);
    copy->trigger();
    QStringList lines = QApplication::clipboard()->text().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 2);  // the heads and the Power row, as shown
    QCOMPARE(lines[0].split(QLatin1Char('\t')).size(), 5);
    QVERIFY(lines[0].contains(QLatin1String("Rings (8)")));
    const QStringList power = lines[1].split(QLatin1Char('\t'));
    QCOMPARE(power.size(), 5);
    QCOMPARE(power[0], QStringLiteral("Power"));
    for (int s = 0; s < 4; ++s) QCOMPARE(power[s + 1], w.page->lblPower(kAll[s])->text());
    copyAll->trigger();
    lines = QApplication::clipboard()->text().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 4);
    QVERIFY(lines[3].startsWith(QLatin1String("d90\t")));
    QCOMPARE(lines[3].split(QLatin1Char('\t'))[2], w.page->lblD90(Surface::rings)->text());

    w.desktop.saveAnswers = {dir.filePath(QStringLiteral("rows.csv"))};
    save->trigger();
    menu->close();
    QCOMPARE(w.desktop.saves.size(), 1);
    QVERIFY(w.desktop.saves[0].proposedPath.endsWith(QLatin1String("Depth 9 performance.csv")));
    // Every figure in full, read back as the results the page holds.
    const QList<QByteArray> rows = ReadAll(dir.filePath(QStringLiteral("rows.csv"))).split('\n');
    QCOMPARE(rows[0].trimmed(), QByteArray("quantity,unit,smooth,rings,petals,facets"));
    bool sawPower = false, sawD90 = false;
    for (const QByteArray& row : rows) {
        const QList<QByteArray> f = row.trimmed().split(',');
        if (f.size() != 6) continue;
        for (int s = 0; s < 4; ++s) {
            const optics::TraceResult* r = w.page->result(kAll[s]);
            if (f[0] == "receiver_power_w") {
                sawPower = true;
                QCOMPARE(f[1], QByteArray("W"));
                QCOMPARE(f[s + 2].toDouble(), r->powerW);
            }
            if (f[0] == "d90") {
                sawD90 = true;
                QCOMPARE(f[1], QByteArray("in"));
                QVERIFY(std::abs(f[s + 2].toDouble() * 0.0254 - r->d90) < 1e-12);
            }
        }
    }
    QVERIFY(sawPower && sawD90);
}

void PerformancePageTest::saveKeySavesThePagesOwnFiles_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("saveAs");
    QTest::newRow("png") << "f.png"
                         << "png" << false;
    QTest::newRow("svg") << "f.svg"
                         << "svg" << false;
    QTest::newRow("csv") << "f.csv"
                         << "csv" << false;
    QTest::newRow("no extension: the first") << "f"
                                             << "png" << false;
    QTest::newRow("save as, svg") << "f.SVG"
                                  << "svg" << true;
}

// Ctrl+S (and Save As) on the page offers its flux map and rows, never the template.
void PerformancePageTest::saveKeySavesThePagesOwnFiles()
{
    QFETCH(QString, answer);
    QFETCH(QString, kind);
    QFETCH(bool, saveAs);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    TracedWindow w;
    QVERIFY(w.open());
    w.desktop.saveAnswers = {dir.filePath(answer)};
    if (saveAs)
        w.build.action("actSaveAs")->trigger();
    else
        QTest::keyClick(&w.build, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(w.desktop.saves.size(), 1);
    const test::FakeDesktop::Save& asked = w.desktop.saves[0];
    QVERIFY2(asked.proposedPath.endsWith(QLatin1String("Depth 9 flux rings.png")),
             qPrintable(asked.proposedPath));
    for (const char* offered : {"*.png", "*.svg", "*.csv"})
        QVERIFY(asked.filter.contains(QLatin1String(offered)));
    QVERIFY(!asked.filter.contains(QLatin1String("*.pdf")));

    const QString path =
        dir.filePath(answer.contains(QLatin1Char('.')) ? answer : answer + QStringLiteral(".png"));
    const QByteArray bytes = ReadAll(path);
    QVERIFY2(!bytes.isEmpty(), qPrintable(path));
    if (kind == QLatin1String("png")) {
        QCOMPARE(QImage::fromData(bytes, "PNG").size(),
                 QSize(drawing::kFluxPictureWidth, drawing::kFluxPictureHeight));
    } else if (kind == QLatin1String("svg")) {
        QCOMPARE(bytes, drawing::FluxSvg(w.page->picFlux()->view()));
    } else {
        QCOMPARE(bytes, w.page->csv());
        QVERIFY(bytes.startsWith("quantity,unit,"));
    }
    QVERIFY(w.build.lblStatus()->text().startsWith(QLatin1String("Saved ")));
}

void PerformancePageTest::typedLengthsKeepTheirSizeInAnotherUnit_data()
{
    QTest::addColumn<tables::LengthUnit>("from");
    QTest::addColumn<tables::LengthUnit>("to");
    QTest::addColumn<double>("size");  // typed, in from; 0: left to follow the dish
    QTest::addColumn<double>("height");
    QTest::addColumn<double>("shownSize");  // in to
    QTest::addColumn<double>("shownHeight");
    using U = tables::LengthUnit;
    // 36 across and 9 deep in either unit: D/6 = 6, f = 9.
    QTest::newRow("in to mm") << U::Inch << U::Millimetre << 10.0 << 9.5 << 254.0 << 241.3;
    QTest::newRow("cm to in") << U::Centimetre << U::Inch << 5.08 << 10.16 << 2.0 << 4.0;
    QTest::newRow("only the height typed") << U::Inch << U::Centimetre << 0.0 << 2.0 << 6.0 << 5.08;
    QTest::newRow("nothing typed") << U::Millimetre << U::Inch << 0.0 << 0.0 << 6.0 << 9.0;
}

// Lengths of the receiver the user typed keep their size when the unit changes; the
// others follow the dish as it reads in the new unit.
void PerformancePageTest::typedLengthsKeepTheirSizeInAnotherUnit()
{
    QFETCH(tables::LengthUnit, from);
    QFETCH(tables::LengthUnit, to);
    QFETCH(double, size);
    QFETCH(double, height);
    QFETCH(double, shownSize);
    QFETCH(double, shownHeight);
    PerformancePage page;
    page.setDish(Dish(36, 9, 16, from));
    if (size > 0) page.txtReceiverSize()->setValue(size);
    if (height > 0) page.txtReceiverHeight()->setValue(height);
    page.setDish(Dish(36, 9, 16, to));
    QCOMPARE(page.txtReceiverSize()->value(), shownSize);
    QCOMPARE(page.txtReceiverHeight()->value(), shownHeight);
    QVERIFY(page.txtReceiverSize()->suffix().endsWith(QString::fromUtf8(tables::UnitKey(to).data())));
    const double metres = tables::MillimetresPerUnit(to) / 1000;
    const optics::TraceSettings t = page.traceSettings(Surface::rings);
    QVERIFY(std::abs(*t.receiverSize - shownSize * metres) < 1e-9);
    QVERIFY(std::abs(*t.receiverHeight - shownHeight * metres) < 1e-9);
    // The pot's height follows the size it was left to follow.
    QVERIFY(std::abs(*t.potHeight - 0.75 * shownSize * metres) < 1e-6);
}

// The page's power is after the receiver's shadow, which the Properties page's is not: the
// page says so, and how much the shadow takes.
void PerformancePageTest::pageSaysWhatTheShadowTakes()
{
    PerformancePage page;
    QSignalSpy finished(&page, &PerformancePage::finished);
    const tables::BuildSettings dish = Dish(36, 9, 16, tables::LengthUnit::Inch);
    page.setDish(dish);
    page.txtRays()->setValue(400000);
    QVERIFY(page.lblShadow()->text().contains(QLatin1String("shadow")));
    page.show();
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, kWait);
    const QString text = page.lblShadow()->text();
    // The Properties page's power: all the sunlight on the 36 in circle, reflected.
    const double area = 3.14159265358979 * (18 * 0.0254) * (18 * 0.0254);
    const double sunlight = dish.irradiance * area * dish.reflectance;
    const QLocale locale;
    QVERIFY2(text.contains(locale.toString(sunlight, 'f', 0) + QStringLiteral(" W the rings dish")),
             qPrintable(text));
    // The pot a sixth of the diameter across shades (1/6)^2 of the circle.
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("takes (\\d+) W \\(([\\d.,]+) %\\)")).match(text);
    QVERIFY2(m.hasMatch(), qPrintable(text));
    const double percent = locale.toDouble(m.captured(2));
    QVERIFY2(std::abs(percent - 100.0 / 36) < 0.15, qPrintable(text));
    QVERIFY(std::abs(m.captured(1).toDouble() - sunlight / 36) < 1.5);
}

// The chosen surface's figures: the best height is the library's own search on the page's
// trace at the figures' rays, the button moves the receiver there and the page traces it
// again; a pot's boil time is at least the time without losses.
void PerformancePageTest::figuresAndTheMoveButton_data()
{
    QTest::addColumn<int>("receiver");  // the combo's index: disc, square, ball, pot
    QTest::addColumn<bool>("pot");
    QTest::addColumn<QString>("need");
    // 13 % of the light meets the petals again before it rises through a disc's plane: no
    // disc catches 90 %; a pot hanging down into the bowl does.
    QTest::newRow("disc") << 0 << false << "Receiver you need: no disc on the axis catches 90 %";
    QTest::newRow("pot") << 3 << true << "Receiver you need: a pot of ";
}

void PerformancePageTest::figuresAndTheMoveButton()
{
    QFETCH(int, receiver);
    QFETCH(bool, pot);
    QFETCH(QString, need);
    PerformancePage page;
    QSignalSpy finished(&page, &PerformancePage::finished);
    QSignalSpy figured(&page, &PerformancePage::figured);
    page.setDish(Dish(36, 9, 16, tables::LengthUnit::Inch));
    page.cboReceiver()->setCurrentIndex(receiver);
    page.cboSurface()->setCurrentIndex(2);  // petals, whose best height is well below the focus
    page.txtRays()->setValue(static_cast<int>(PerformancePage::kEstimateRays));
    QVERIFY(!page.btnMoveReceiver()->isEnabled());
    page.show();
    QTRY_VERIFY_WITH_TIMEOUT(figured.count() >= 1 && finished.count() >= 1, kWait);
    QVERIFY(page.figures());

    optics::TraceSettings t = page.traceSettings(Surface::petals);
    t.rays = PerformancePage::kFigureRays;
    t.fluxGrid = 0;
    const optics::BestHeight direct = optics::BestReceiverHeight(t);
    QCOMPARE(page.figures()->best.height, direct.height);
    QCOMPARE(page.figures()->best.intercept, direct.intercept);
    const double best = direct.height / 0.0254;
    QVERIFY2(best < 9, qPrintable(QString::number(best)));
    QVERIFY(page.lblReaim()->text().contains(QLatin1String("min")));
    QVERIFY2(page.lblNeed()->text().startsWith(need), qPrintable(page.lblNeed()->text()));

    if (pot) {
        // 2 L from 20 to 100 degrees C with the absorbed power and no losses: the least time.
        const optics::TraceResult* r = page.result(Surface::petals);
        const double lossless = 2 * analysis::kWaterSpecificHeat * 80 / (0.9 * r->powerW) / 60;
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("in ([\\d.,]+) min")).match(page.lblBoil()->text());
        QVERIFY2(m.hasMatch(), qPrintable(page.lblBoil()->text()));
        QVERIFY2(QLocale().toDouble(m.captured(1)) > lossless, qPrintable(page.lblBoil()->text()));
    } else {
        QCOMPARE(page.lblBoil()->text(), QStringLiteral("Boil time: for a pot receiver."));
    }

    const double before = page.result(Surface::petals)->intercept;
    QVERIFY(page.btnMoveReceiver()->isEnabled());
    QVERIFY2(page.btnMoveReceiver()->text().startsWith(QLatin1String("Move the receiver to ")),
             qPrintable(page.btnMoveReceiver()->text()));
    finished.clear();
    figured.clear();
    page.btnMoveReceiver()->click();
    const double least = std::pow(10.0, -page.txtReceiverHeight()->decimals());
    QVERIFY(std::abs(page.txtReceiverHeight()->value() - best) <= least / 2);
    QTRY_VERIFY_WITH_TIMEOUT(figured.count() >= 1 && finished.count() >= 1, kWait);
    QVERIFY(std::abs(*page.traceSettings(Surface::petals).receiverHeight / 0.0254 - best) <= least / 2);
    // Traced there, the petals catch more; and there is nowhere better to move to.
    if (!pot) QVERIFY(page.result(Surface::petals)->intercept > before);
    QVERIFY(!page.btnMoveReceiver()->isEnabled());
}

// The figures' own traces have rays of their own and do not follow the table's: a change of
// the rays keeps them, a change of the dish's errors works them out again, and a surface
// chosen again shows what was worked out for it.
void PerformancePageTest::figuresAreWorkedOutOnlyWhenTheyChange()
{
    struct Asked {
        std::mutex mutex;
        std::vector<optics::TraceSettings> settings;
    };
    auto asked = std::make_shared<Asked>();
    const auto work = [asked](const optics::TraceSettings& t, const std::atomic<bool>&) {
        std::lock_guard<std::mutex> lock(asked->mutex);
        asked->settings.push_back(t);
        PageFigures f;
        f.best.height = 0.1 + 0.01 * static_cast<double>(t.surface);  // which surface it is of
        f.rays = t.rays;
        return f;
    };
    const auto count = [asked] {
        std::lock_guard<std::mutex> lock(asked->mutex);
        return asked->settings.size();
    };
    FiguredPage w(work);
    QTRY_VERIFY_WITH_TIMEOUT(w.finished.count() == 1 && w.figured.count() == 1, kWait);
    QCOMPARE(count(), std::size_t(1));
    {
        std::lock_guard<std::mutex> lock(asked->mutex);
        QCOMPARE(asked->settings[0].surface, Surface::rings);
        QCOMPARE(asked->settings[0].rays, PerformancePage::kFigureRays);
    }

    w.page.txtRays()->setValue(2 * static_cast<int>(PerformancePage::kEstimateRays));
    QVERIFY(w.page.figures());
    QTRY_COMPARE_WITH_TIMEOUT(w.finished.count(), 2, kWait);
    QCOMPARE(count(), std::size_t(1));
    QVERIFY(w.page.figures());

    w.page.txtSlopeError()->setValue(2);
    QVERIFY(!w.page.figures());
    QTRY_COMPARE_WITH_TIMEOUT(w.figured.count(), 2, kWait);
    QCOMPARE(count(), std::size_t(2));
    {
        std::lock_guard<std::mutex> lock(asked->mutex);
        QCOMPARE(asked->settings[1].slopeErrorMrad, 2.0);
    }

    w.page.cboSurface()->setCurrentIndex(static_cast<int>(Surface::petals));
    QTRY_COMPARE_WITH_TIMEOUT(w.figured.count(), 3, kWait);
    QCOMPARE(w.page.figures()->best.height, 0.1 + 0.01 * static_cast<int>(Surface::petals));
    w.page.cboSurface()->setCurrentIndex(static_cast<int>(Surface::rings));
    QVERIFY(w.page.figures());
    QCOMPARE(w.page.figures()->best.height, 0.1 + 0.01 * static_cast<int>(Surface::rings));
    QCOMPARE(count(), std::size_t(3));
}

// The figures' traces stop with the page as its trace does, even once that trace is done,
// and start again when the page comes back.
void PerformancePageTest::leavingThePageStopsTheFigures()
{
    auto started = std::make_shared<std::atomic<int>>(0);
    auto stopped = std::make_shared<std::atomic<int>>(0);
    const auto work = [started, stopped](const optics::TraceSettings&, const std::atomic<bool>& stop) {
        ++*started;
        while (!stop) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ++*stopped;
        return PageFigures();
    };
    FiguredPage w(work);
    QTRY_COMPARE_WITH_TIMEOUT(w.finished.count(), 1, kWait);
    QTRY_COMPARE(started->load(), 1);
    QVERIFY(!w.page.tracing());
    QCOMPARE(w.page.lblBest()->text(), QStringLiteral("Best height: working it out…"));

    w.page.hide();
    QTRY_COMPARE_WITH_TIMEOUT(stopped->load(), 1, kWait);
    w.page.show();
    QTRY_COMPARE_WITH_TIMEOUT(started->load(), 2, kWait);
    QVERIFY(!w.page.tracing());  // the trace shown is still the one done
    QCOMPARE(w.finished.count(), 1);
    QCOMPARE(w.figured.count(), 0);
}

// Every label of the page shows all its text, wrapped labels every line, with the figures
// in, and everything lies within the page: at the window's least size, which the page does
// not raise, and at the size it opens with.
void PerformancePageTest::everyLineShows_data()
{
    QTest::addColumn<int>("receiver");  // the combo's index: disc, square, ball, pot
    QTest::addColumn<int>("surface");  // the chooser's index: smooth, rings, petals, facets
    QTest::addColumn<bool>("least");  // the window's least size, else the size it opens with
    QTest::newRow("pot, least size") << 3 << 1 << true;
    QTest::newRow("pot, opening size") << 3 << 1 << false;
    QTest::newRow("disc, least size") << 0 << 1 << true;
    // No disc catches 90 % of what the petals reflect: the longest sentence.
    QTest::newRow("disc on petals, least size") << 0 << 2 << true;
}

void PerformancePageTest::everyLineShows()
{
    QFETCH(int, receiver);
    QFETCH(int, surface);
    QFETCH(bool, least);
    TracedWindow w;
    QVERIFY(w.open());
    QVERIFY(w.build.minimumWidth() <= 838 && w.build.minimumHeight() <= 480);
    w.page->cboReceiver()->setCurrentIndex(receiver);
    w.page->cboSurface()->setCurrentIndex(surface);
    QTRY_VERIFY_WITH_TIMEOUT(w.page->figures() && !w.page->tracing(), kWait);
    QVERIFY(w.build.minimumWidth() <= 838 && w.build.minimumHeight() <= 480);
    if (least) w.build.resize(w.build.minimumSize());
    QTRY_COMPARE(w.build.size(), least ? w.build.minimumSize() : QSize(1000, 660));
    QApplication::processEvents();

    const auto labels = w.page->findChildren<QLabel*>();
    QVERIFY(labels.size() > 20);
    QStringList faults;
    const auto outside = [&](const QWidget* widget) {
        const QRect on(widget->mapTo(w.page, QPoint(0, 0)), widget->size());
        if (!w.page->rect().contains(on))
            faults << QStringLiteral("%1 lies off the page").arg(widget->objectName());
    };
    for (const QLabel* label : labels) {
        if (!label->isVisible() || label->text().isEmpty()) continue;
        const QSize need =
            label->wordWrap() ? QSize(label->minimumSizeHint().width(), label->heightForWidth(label->width()))
                              : label->sizeHint();
        if (need.width() > label->width() || need.height() > label->height())
            faults << QStringLiteral("%1 needs %2 × %3, has %4 × %5: %6")
                          .arg(label->objectName())
                          .arg(need.width())
                          .arg(need.height())
                          .arg(label->width())
                          .arg(label->height())
                          .arg(label->text());
        outside(label);
    }
    for (const QWidget* other : std::initializer_list<const QWidget*> {
             w.page->btnMoveReceiver(), w.page->picFlux(), w.page->picCatch(), w.page->cboSurface()})
        outside(other);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    QVERIFY(w.page->btnMoveReceiver()->sizeHint().width() <= w.page->btnMoveReceiver()->width());
    QVERIFY2(w.page->lblNeed()->text().contains(w.page->cboSurface()->currentText().toLower()),
             qPrintable(w.page->lblNeed()->text()));
}

void PerformancePageTest::curveSaysItsReceiver_data()
{
    QTest::addColumn<int>("receiver");  // the combo's index: disc, square, ball, pot
    QTest::addColumn<QString>("title");
    QTest::newRow("disc") << 0 << "Catch curve: reflected light caught by a disc of the diameter";
    QTest::newRow("square") << 1 << "Catch curve: reflected light caught by a square of the side";
    QTest::newRow("ball") << 2 << "Catch curve: reflected light caught by a ball of the diameter";
    QTest::newRow("pot") << 3 << "Catch curve: reflected light caught by a pot of the width";
}

void PerformancePageTest::curveSaysItsReceiver()
{
    QFETCH(int, receiver);
    QFETCH(QString, title);
    PerformancePage page;
    page.setDish(Dish(36, 9, 16, tables::LengthUnit::Inch));
    page.txtRays()->setValue(static_cast<int>(PerformancePage::kEstimateRays));
    page.cboReceiver()->setCurrentIndex(receiver);
    page.show();
    QTRY_VERIFY_WITH_TIMEOUT(page.result(Surface::rings) && !page.tracing(), kWait);
    QCOMPARE(page.picCatch()->title(), title);
}

#include "performance_page.moc"
