// The Radio page alone, offscreen: the figures at once on a change, the pattern and the count
// in the background, each control's effect, refusals, and a change taking the place of the
// work under way; and the page within the Build window, every figure readable at its least size.

#include "FakeDesktop.h"

#include "app/build-window/RadioPage.h"
#include "app/build-window/frmBuild.h"
#include "optics/Radio.h"
#include "tables/BuildSettings.h"

#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>

#include <cmath>
#include <functional>

using namespace orvanta;
using optics::Surface;

namespace {

constexpr int kWait = 60000;  // ms; a loaded machine may be slow, never a failure
constexpr double kC = 299792458;

tables::BuildSettings dish(double diameter, double depth, tables::LengthUnit unit = tables::LengthUnit::Inch)
{
    tables::BuildSettings s;
    s.diameter = diameter;
    s.depth = depth;
    s.unit = unit;
    return s;
}

// What the page should compute, from the dish as a builder states it, in metres and Hz.
optics::RadioSettings expected(const tables::BuildSettings& b, double metresPerUnit, Surface surface,
                               double mhz)
{
    optics::RadioSettings s;
    s.diameter = b.diameter * metresPerUnit;
    s.focalLength = b.diameter * b.diameter / (16 * b.depth) * metresPerUnit;
    s.surface = surface;
    s.segments = b.segments;
    s.petals = b.petals;
    s.frequency = mhz * 1e6;
    return s;
}

}  // namespace

class RadioPageTest : public QObject {
    Q_OBJECT

private slots:
    void figuresAtOnce_data();
    void figuresAtOnce();
    void eachControl_data();
    void eachControl();
    void patternAndCountInTheBackground_data();
    void patternAndCountInTheBackground();
    void refused();
    void aChangeTakesThePlaceOfTheWork();
    void nothingRunsWhileHidden();
    void everyFigureShows_data();
    void everyFigureShows();
};

void RadioPageTest::figuresAtOnce_data()
{
    QTest::addColumn<int>("surface");
    QTest::addColumn<int>("unit");
    QTest::addColumn<double>("metres");
    QTest::newRow("rings, inches") << 1 << int(tables::LengthUnit::Inch) << 0.0254;
    QTest::newRow("petals, millimetres") << 2 << int(tables::LengthUnit::Millimetre) << 0.001;
    QTest::newRow("facets, metres") << 3 << int(tables::LengthUnit::Metre) << 1.0;
}

// The figures are there when setDish returns, before any event is handled, and they are those of
// the core for the same dish worked out here; the bars are the five factors and their product.
void RadioPageTest::figuresAtOnce()
{
    QFETCH(int, surface);
    QFETCH(int, unit);
    QFETCH(double, metres);
    RadioPage page;
    page.cboSurface()->setCurrentIndex(surface);
    page.show();
    const tables::BuildSettings b = dish(36 * 0.0254 / metres, 9 * 0.0254 / metres, tables::LengthUnit(unit));
    page.setDish(b);
    QVERIFY(page.result());
    const optics::RadioResult want =
        optics::Radio(expected(b, metres, Surface(surface), RadioPage::kDefaultMhz));
    QVERIFY(std::abs(page.result()->gainDbi - want.gainDbi) < 1e-9);
    QVERIFY(std::abs(page.result()->bestFeedAt - want.bestFeedAt) < 1e-12);
    QVERIFY2(page.lblGain()->text().contains(QLocale().toString(want.gainDbi, 'f', 2)),
             qPrintable(page.lblGain()->text()));
    const auto& bars = page.picEfficiency()->bars();
    QCOMPARE(bars.size(), std::size_t(6));
    double product = 1;
    for (std::size_t i = 0; i < 5; ++i) product *= bars[i].value;
    QVERIFY(std::abs(bars[5].value - product) < 1e-12);
    QVERIFY(std::abs(bars[2].value - want.efficiencySurface) < 1e-12);
}

void RadioPageTest::eachControl_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<double>("value");  // typed in the control (a list: the row)
    QTest::addColumn<QString>("check");
    // The dish: 36 x 9 in, f = 9 in.
    QTest::newRow("frequency") << "txtFrequency" << 2400.0 << "wavelength";
    QTest::newRow("edge illumination") << "txtEdge" << -14.0 << "edge";
    QTest::newRow("feed's q") << "txtFeedQ" << 3.0 << "q";
    QTest::newRow("feed place typed") << "txtFeedAt" << 9.5 << "feedAt";
    QTest::newRow("blockage") << "txtBlockage" << 3.0 << "blockage";
    QTest::newRow("half-inch hardware cloth") << "cboMesh" << 3.0 << "mesh";
}

// Each control changes the figures as its option says, at once.
void RadioPageTest::eachControl()
{
    QFETCH(QString, control);
    QFETCH(double, value);
    QFETCH(QString, check);
    RadioPage page;
    page.show();
    page.setDish(dish(36, 9));
    const optics::RadioResult before = *page.result();
    QSignalSpy computed(&page, &RadioPage::computed);
    if (auto* list = page.findChild<QComboBox*>(control))
        list->setCurrentIndex(int(value));
    else
        page.findChild<QDoubleSpinBox*>(control)->setValue(value);
    QCOMPARE(computed.count(), 1);
    const optics::RadioResult& r = *page.result();
    if (check == "wavelength") QVERIFY(std::abs(r.wavelength - kC / 2.4e9) < 1e-12);
    if (check == "edge") QVERIFY(std::abs(r.edgeIlluminationDb + 14) < 1e-9 && r.feedQ > before.feedQ);
    if (check == "q") {
        QVERIFY(std::abs(r.feedQ - 3) < 1e-12);
        QVERIFY(!page.txtEdge()->isEnabled());  // q takes the edge's place
    }
    if (check == "feedAt") QVERIFY(std::abs(r.feedAt - 9.5 * 0.0254) < 1e-12);
    if (check == "blockage") {
        // A uniformly lit aperture would keep (1 - 1/144)^2; a tapered one keeps less.
        QVERIFY(r.efficiencyBlockage < std::pow(1 - 1.0 / 144, 2) && r.efficiencyBlockage > 0.9);
        QVERIFY(r.gainDbi < before.gainDbi);
    }
    if (check == "mesh") {
        // 12.7 mm pitch of 1 mm wire at 10368 MHz: x = (S/lambda) ln(S/(pi w)), kept 1/(1+4x^2).
        const double S = 12.7e-3, w = 1e-3, x = S / (kC / 10368e6) * std::log(S / (3.14159265358979 * w));
        QVERIFY(std::abs(r.efficiencyMesh - 1 / (1 + 4 * x * x)) < 1e-9);
        QVERIFY(r.meshLeakDb.has_value());
    }
}

void RadioPageTest::patternAndCountInTheBackground_data()
{
    QTest::addColumn<int>("surface");
    QTest::newRow("rings: segments") << 1;
    QTest::newRow("petals: petals") << 2;
    QTest::newRow("facets: both") << 3;
}

// The pattern's picture comes from the worker with the gain on the axis the figures show;
// the count shown is the smallest that keeps the surface loss within 0.5 dB.
void RadioPageTest::patternAndCountInTheBackground()
{
    QFETCH(int, surface);
    RadioPage page;
    page.cboSurface()->setCurrentIndex(surface);
    page.show();
    QSignalSpy finished(&page, &RadioPage::finished);
    const tables::BuildSettings b = dish(36, 9);
    page.setDish(b);
    QVERIFY(!page.picPattern()->hasView());
    QVERIFY(finished.wait(kWait));
    QVERIFY(page.picPattern()->hasView());
    const drawing::PatternView& view = page.picPattern()->view();
    QCOMPARE(view.gainDbi0, page.result()->gainDbi);
    QCOMPARE(view.twoPlanes, surface != 1);
    const std::size_t mid = view.angleDeg.size() / 2;
    QCOMPARE(view.angleDeg[mid], 0.0);
    QVERIFY(std::abs(view.gainDbi[mid] - page.result()->gainDbi) < 1e-3);
    const optics::RadioSettings s = expected(b, 0.0254, Surface(surface), RadioPage::kDefaultMhz);
    const QString text = page.lblForLoss()->text();
    if (surface != 2) {
        const optics::RadioSearchResult found = optics::SegmentsForLoss(RadioPage::kLossDb, s);
        const QString want = found.found ? QStringLiteral("%1 segments").arg(found.value)
                                         : QStringLiteral("no count of segments is enough");
        QVERIFY2(text.contains(want), qPrintable(text + " / " + want));
    }
    if (surface != 1) {
        const optics::RadioSearchResult found = optics::PetalsForLoss(RadioPage::kLossDb, s);
        const QString want = found.found ? QStringLiteral("%1 petals").arg(found.value)
                                         : QStringLiteral("no count of petals is enough");
        QVERIFY2(text.contains(want), qPrintable(text + " / " + want));
    }
    QVERIFY(page.lblStatus()->text().isEmpty());
}

// Settings the core refuses leave no figures and say why; a good change brings them back.
void RadioPageTest::refused()
{
    RadioPage page;
    page.show();
    QSignalSpy failed(&page, &RadioPage::failed);
    page.setDish(dish(36, 4));  // f/D 0.56: the space loss alone is -1.6 dB at the rim
    page.txtEdge()->setValue(-1);
    QCOMPARE(failed.count(), 1);
    QVERIFY(!page.result());
    QVERIFY2(page.lblStatus()->text().contains("space loss"), qPrintable(page.lblStatus()->text()));
    QVERIFY(!page.picPattern()->hasView());
    page.txtEdge()->setValue(-10);
    QVERIFY(page.result());
}

// A change while the pattern is under way replaces it: what is shown at the end is the last
// change's, and the worker ends once.
void RadioPageTest::aChangeTakesThePlaceOfTheWork()
{
    RadioPage page;
    page.show();
    QSignalSpy finished(&page, &RadioPage::finished);
    page.setDish(dish(36, 9));
    page.txtFrequency()->setValue(5760);
    page.txtFrequency()->setValue(2400);
    QVERIFY(finished.wait(kWait));
    QTest::qWait(50);
    QCOMPARE(finished.count(), 1);
    QVERIFY(std::abs(page.result()->wavelength - kC / 2.4e9) < 1e-12);
    QCOMPARE(page.picPattern()->view().gainDbi0, page.result()->gainDbi);
}

// A hidden page computes nothing; it catches up when shown.
void RadioPageTest::nothingRunsWhileHidden()
{
    RadioPage page;
    page.setDish(dish(36, 9));
    QVERIFY(!page.result());
    QVERIFY(!page.working());
    QSignalSpy finished(&page, &RadioPage::finished);
    page.show();
    QVERIFY(page.result());
    QVERIFY(finished.wait(kWait));
}

void RadioPageTest::everyFigureShows_data()
{
    QTest::addColumn<int>("surface");
    QTest::addColumn<int>("mesh");  // the mesh list's index; a mesh adds its leak to the beam's line
    QTest::addColumn<bool>("least");  // the window's least size, else the size it opens with
    QTest::newRow("rings, least size") << 1 << 0 << true;
    QTest::newRow("rings, opening size") << 1 << 0 << false;
    QTest::newRow("facets and a mesh, least size") << 3 << 3 << true;
    QTest::newRow("facets and a mesh, opening size") << 3 << 3 << false;
}

// In the Build window every label shows all its lines and the bars all their rows, inside the
// page, with the figures in; and the page does not raise the window's least size.
void RadioPageTest::everyFigureShows()
{
    QFETCH(int, surface);
    QFETCH(int, mesh);
    QFETCH(bool, least);
    test::FakeDesktop desktop;
    frmBuild build(desktop);
    build.setDish(36, 9, 16);
    build.show();
    QVERIFY(QTest::qWaitForWindowExposed(&build));
    auto* page = qobject_cast<RadioPage*>(build.tabPages()->widget(static_cast<int>(frmBuild::Page::Radio)));
    QVERIFY(page);
    QSignalSpy finished(page, &RadioPage::finished);
    build.showPage(frmBuild::Page::Radio);
    page->cboSurface()->setCurrentIndex(surface);
    page->cboMesh()->setCurrentIndex(mesh);
    QTRY_VERIFY_WITH_TIMEOUT(page->result() && !page->working() && page->picPattern()->hasView(), kWait);
    QVERIFY(!page->lblForLoss()->text().isEmpty());
    if (least) build.resize(build.minimumSize());
    QTRY_COMPARE(build.size(), least ? build.minimumSize() : QSize(1000, 660));
    QApplication::processEvents();

    QStringList faults;
    const auto check = [&](const QWidget* w, QSize need, const QString& text) {
        const QRect at(w->mapTo(page, QPoint(0, 0)), w->size());
        if (need.width() > w->width() || need.height() > w->height() || !page->rect().contains(at))
            faults << QStringLiteral("%1 needs %2 × %3, has %4 × %5 at %6, %7 in %8 × %9: %10")
                          .arg(w->objectName())
                          .arg(need.width())
                          .arg(need.height())
                          .arg(w->width())
                          .arg(w->height())
                          .arg(at.x())
                          .arg(at.y())
                          .arg(page->width())
                          .arg(page->height())
                          .arg(text);
    };
    int shown = 0;
    for (const QLabel* label : page->findChildren<QLabel*>()) {
        if (!label->isVisible() || label->text().isEmpty()) continue;
        ++shown;
        check(label,
              label->wordWrap()
                  ? QSize(label->minimumSizeHint().width(), label->heightForWidth(label->width()))
                  : label->sizeHint(),
              label->text());
    }
    QVERIFY(shown >= 11);  // the captions, the gains, the beam, the feed and the count
    check(page->picEfficiency(), page->picEfficiency()->sizeHint(), QStringLiteral("the bars"));
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    // The window's least size (838 x 480) is not raised for the page.
    QVERIFY2(build.minimumWidth() <= 838 && build.minimumHeight() <= 480,
             qPrintable(QStringLiteral("%1 x %2").arg(build.minimumWidth()).arg(build.minimumHeight())));
}

QTEST_MAIN(RadioPageTest)
#include "radio_page.moc"
