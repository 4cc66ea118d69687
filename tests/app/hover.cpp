#include "WindowDriver.h"

#include "../plot/PixelChecks.h"

#include "app/toolkit/Frame.h"
#include "app/toolkit/Label.h"
#include "plot/DrawingSurface.h"
#include "plot/HoverReadout.h"

#include <QPlainTextEdit>
#include <QTest>

using namespace orvanta;
using orvanta::test::grabImage;
using orvanta::test::hasPixelNear;
using orvanta::test::WindowDriver;

namespace {

// The mark colour 0xFF4400 or a blend of it with white.
bool markish(QColor c)
{
    return c.blue() == 255 && c.green() > c.red() + 20 && c.red() < 200;
}
bool whitish(QColor c)
{
    return c.red() > 245 && c.green() > 245 && c.blue() > 245;
}

int differingPixels(const QImage& a, const QImage& b, const QRect& area)
{
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) n += a.pixel(x, y) != b.pixel(x, y) ? 1 : 0;
    return n;
}

}  // namespace

class HoverTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void plot();
    void secondPlotShowsNoTraceOfTheFirst();
    void clippedPlots_data();
    void clippedPlots();

    void readout_data();
    void readout();
    void marks();
    void clearingSurfaces_data();
    void clearingSurfaces();
    void childControlsKeepTheMarks();
    void picture2Clears();
    void noReadoutBeforeARun();

private:
    std::unique_ptr<WindowDriver> m_driver;
    frmInput* w() const { return m_driver->window.get(); }
    DrawingSurface& picture() const { return *w()->Picture1(); }
    QPoint at(double x, double y) const { return picture().toPixels(x, y).toPoint(); }
    QImage grab() const { return grabImage(picture()); }
};

void HoverTest::init()
{
    m_driver = std::make_unique<WindowDriver>();
    QVERIFY(m_driver->show());
}

void HoverTest::cleanup()
{
    m_driver.reset();
}

// D = 36, d = 9, N = 2: text, focal point, axis, fit points and the polyline.
void HoverTest::plot()
{
    m_driver->calculate(QStringLiteral("36"), QStringLiteral("9"), 2);
    QCOMPARE(picture().ScaleLeft(), -21.6f);
    QCOMPARE(picture().ScaleTop(), 39.6f);
    const QImage image = grab();

    QVERIFY(hasPixelNear(image, at(0, 9), test::reddish, 0));  // focal point
    QVERIFY(hasPixelNear(image, at(0, 4.5), test::reddish, 1));  // axis
    for (const QPointF fit : {QPointF(-18, 9), QPointF(0, 0), QPointF(18, 9)})
        QVERIFY(hasPixelNear(image, at(fit.x(), fit.y()), test::darkBluish, 0));
    // Midpoints of the four segments; straight, so (-13.5, 5.625) lies on the first.
    for (const QPointF mid :
         {QPointF(-13.5, 5.625), QPointF(-4.5, 1.125), QPointF(4.5, 1.125), QPointF(13.5, 5.625)})
        QVERIFY(hasPixelNear(image, at(mid.x(), mid.y()), test::darkBluish, 1));
    // The focal-length text: red strokes right of and below (-2.16, 12.6).
    const QPoint textCorner = at(-2.16, 12.6);
    int red = 0;
    for (int y = textCorner.y(); y < textCorner.y() + 14; ++y)
        for (int x = textCorner.x(); x < textCorner.x() + 30; ++x)
            red += test::reddish(image.pixelColor(x, y)) ? 1 : 0;
    QVERIFY2(red > 10, qPrintable(QString::number(red)));
    // Above the rim and beside the axis nothing is drawn.
    QVERIFY(whitish(test::pixelAt(image, at(-10, 25))));
    QVERIFY(whitish(test::pixelAt(image, at(10, 25))));
    QVERIFY(!hasPixelNear(image, at(0, 20), test::reddish, 2));  // the axis ends at the focus
}

void HoverTest::secondPlotShowsNoTraceOfTheFirst()
{
    m_driver->calculate(QStringLiteral("36"), QStringLiteral("9"), 2);
    m_driver->enter(QStringLiteral("10"), QStringLiteral("30"));
    m_driver->clickCalculate();
    const QImage second = grab();

    WindowDriver fresh;
    QVERIFY(fresh.show());
    fresh.window->hscSegments()->setValue(2);
    fresh.enter(QStringLiteral("10"), QStringLiteral("30"));
    fresh.clickCalculate();
    QCOMPARE(second, grabImage(*fresh.window->Picture1()));
}

void HoverTest::clippedPlots_data()
{
    QTest::addColumn<QString>("diameter");
    QTest::addColumn<QString>("depth");
    QTest::addColumn<double>("rimY");
    QTest::newRow("shallow 100 x 1") << "100"
                                     << "1" << 1.0;
    QTest::newRow("deep 10 x 30") << "10"
                                  << "30" << 30.0;
}

void HoverTest::clippedPlots()
{
    QFETCH(QString, diameter);
    QFETCH(QString, depth);
    QFETCH(double, rimY);

    m_driver->calculate(diameter, depth);
    const double half = diameter.toDouble() / 2;
    const QImage image = grab();
    QVERIFY(hasPixelNear(image, at(-half, rimY), test::darkBluish, 0));
    QVERIFY(hasPixelNear(image, at(half, rimY), test::darkBluish, 0));
    QVERIFY(hasPixelNear(image, at(0, 0), test::darkBluish, 0));
    const double f = w()->calculation().FocalLength;
    if (f > picture().ScaleTop()) {
        // The focal point lies above the top edge: only the axis reaches the top.
        QVERIFY(hasPixelNear(image, QPoint(at(0, 0).x(), 1), test::reddish, 1));
    } else {
        // Close above the vertex the blue vertex dot covers the red dot's middle.
        QVERIFY(hasPixelNear(image, at(0, f), test::reddish, 4));
    }
}

void HoverTest::readout_data()
{
    QTest::addColumn<double>("pointer");
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("y");
    QTest::newRow("near -5") << -5.3 << "X: -5.00  Y: 1.25" << -5.0 << 1.25;
    QTest::newRow("left of the rim") << -11.5 << "X: -10.00  Y: 5.00" << -10.0 << 5.0;
    QTest::newRow("right of the rim") << 11.5 << "X: 10.00  Y: 5.00" << 10.0 << 5.0;
    QTest::newRow("the vertex") << 0.2 << "X: 0.00  Y: 0.00" << 0.0 << 0.0;
}

// D = 20, d = 5, N = 8: samples every 1.25 from -10 to 10.
void HoverTest::readout()
{
    QFETCH(double, pointer);
    QFETCH(QString, text);
    QFETCH(double, x);
    QFETCH(double, y);

    m_driver->calculate(QStringLiteral("20"), QStringLiteral("5"));
    const QImage before = grab();
    m_driver->hover(&picture(), at(pointer, 2));
    QCOMPARE(QString::fromStdString(w()->hoverReadout().lastReadout()), text);
    QCOMPARE(w()->hoverReadout().nearestX(), static_cast<float>(x));

    const QImage marked = grab();
    // Ring of radius D/50 = 0.4, the full-width line, the vertical line from the top.
    QVERIFY(hasPixelNear(marked, at(x + 0.4, y), markish, 1));
    QVERIFY(hasPixelNear(marked, QPoint(1, at(0, y).y()), markish, 1));
    QVERIFY(hasPixelNear(marked, QPoint(picture().width() - 2, at(0, y).y()), markish, 1));
    QVERIFY(hasPixelNear(marked, QPoint(at(x, 0).x(), 1), markish, 1));
    // The text in black near the bottom, 30 % from the left.
    const QPoint corner = at(picture().ScaleLeft() + 0.3 * picture().ScaleWidth(),
                             picture().ScaleTop() + 0.95 * picture().ScaleHeight());
    QVERIFY(differingPixels(before, marked, QRect(corner, QSize(80, 12)).intersected(marked.rect())) > 20);
}

void HoverTest::marks()
{
    m_driver->calculate(QStringLiteral("20"), QStringLiteral("5"));
    const QImage plot = grab();
    m_driver->hover(&picture(), at(-5.3, 3));
    const QImage marked = grab();
    QVERIFY(differingPixels(plot, marked, marked.rect()) > 100);
    const int ops = picture().transientCount();

    // Within the same point's zone nothing is redrawn.
    m_driver->hover(&picture(), at(-4.6, 1));
    QCOMPARE(picture().transientCount(), ops);
    QCOMPARE(grab(), marked);

    // Off the plot onto the listing: gone, plot intact.
    m_driver->hover(w()->Text1()->viewport(), QPoint(20, 20));
    QCOMPARE(picture().transientCount(), 0);
    QCOMPARE(grab(), plot);
    // Back at the same point: still nothing, until a neighbour's zone.
    m_driver->hover(&picture(), at(-5.3, 3));
    QCOMPARE(grab(), plot);
    m_driver->hover(&picture(), at(-3.9, 3));
    QCOMPARE(QString::fromStdString(w()->hoverReadout().lastReadout()), QStringLiteral("X: -3.75  Y: 0.70"));
    QVERIFY(differingPixels(plot, grab(), plot.rect()) > 100);
}

void HoverTest::clearingSurfaces_data()
{
    QTest::addColumn<QString>("surface");
    QTest::newRow("listing") << "Text1";
    QTest::newRow("input frame") << "Frame1";
    QTest::newRow("button frame") << "Frame2";
    QTest::newRow("window") << "client";
}

void HoverTest::clearingSurfaces()
{
    QFETCH(QString, surface);
    m_driver->calculate(QStringLiteral("20"), QStringLiteral("5"));
    m_driver->hover(&picture(), at(2, 2));
    QVERIFY(picture().transientCount() > 0);

    QWidget* target = w()->findChild<QWidget*>(surface);
    QVERIFY(target);
    if (auto* edit = qobject_cast<QPlainTextEdit*>(target)) target = edit->viewport();
    const QPoint spot = WindowDriver::bareSpot(target);
    QVERIFY2(spot.x() >= 0, "no bare spot");
    m_driver->hover(target, spot);
    QCOMPARE(picture().transientCount(), 0);
}

// Controls inside a frame are not the frame's own surface.
void HoverTest::childControlsKeepTheMarks()
{
    m_driver->calculate(QStringLiteral("20"), QStringLiteral("5"));
    m_driver->hover(&picture(), at(2, 2));
    const int ops = picture().transientCount();
    QVERIFY(ops > 0);
    for (QWidget* child : std::initializer_list<QWidget*> {
             w()->txtDiameter(), w()->Label1(0), w()->lblPoints(), w()->btnCalculate(), w()->hscDepth()}) {
        m_driver->hover(child, child->rect().center());
        QVERIFY2(picture().transientCount() == ops, qPrintable(child->objectName()));
    }
}

// Before a run the focus chart is in view; a move over it clears the picture's
// transient layer even when no readout drew on it.
void HoverTest::picture2Clears()
{
    picture().Line(0, 0, 1000, 1000, 0);
    QCOMPARE(picture().transientCount(), 1);
    m_driver->hover(w()->Picture2(), QPoint(40, 40));
    QCOMPARE(picture().transientCount(), 0);
}

void HoverTest::noReadoutBeforeARun()
{
    const QImage before = grab();
    m_driver->hover(&picture(), QPoint(100, 100));
    QCOMPARE(picture().transientCount(), 0);
    QCOMPARE(grab(), before);
    QVERIFY(picture().hasPicture());
    QCOMPARE(picture().ToolTipText(), QStringLiteral("Defining the Terms Used in this Program"));
}

QTEST_MAIN(HoverTest)
#include "hover.moc"
