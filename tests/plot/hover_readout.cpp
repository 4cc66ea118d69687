/*
 * Drives a HoverReadout over a small dish plot and checks the snapped sample, the readout text and
 * the resulting pixels. init() gives each test a new surface with m_calc plotted on it and keeps a
 * screenshot in m_plot, the reference for whatever should stay unchanged. A test then makes its
 * own HoverReadout and sends it pointer positions in dish units; the answer says whether anything
 * was redrawn. Marks are checked in grabbed pixels, so the surface has to be exposed before the
 * first grab.
 */
#include "PixelChecks.h"

#include "plot/Colours.h"
#include "plot/DishPlot.h"
#include "plot/DrawingSurface.h"
#include "plot/HoverReadout.h"

#include "dish/DishComputation.h"

#include <QTest>

#include <memory>

using namespace orvanta;
using orvanta::test::grabImage;
using orvanta::test::hasPixelNear;

namespace {

// A blend of the mark colour 0xFF4400 with white: blue full, green above red.
bool markish(QColor c)
{
    // At opacity a the blend has red 255(1-a) and green 255-187a, so green leads red by 68a. The
    // margin of 20 is met from an opacity of about 0.3, which leaves out the faintest smoothed
    // edges.
    return c.blue() == 255 && c.green() > c.red() + 20 && c.red() < 200;
}
bool blackish(QColor c)
{
    return c.red() == c.green() && c.green() == c.blue() && c.red() < 160;
}

}  // namespace

class HoverReadoutTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<DrawingSurface> m_surface;
    DishCalculation m_calc;
    QImage m_plot;

    int countPixels(const QImage& image, bool (*test)(QColor))
    {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) n += test(image.pixelColor(x, y)) ? 1 : 0;
        return n;
    }

private slots:
    // Diameter 20, depth 5, N = 8: samples every 1.25 from -10 to 10.
    void init()
    {
        // Runs before every test row, so neither marks nor a changed layer setting carry over from
        // one to the next.
        m_surface = std::make_unique<DrawingSurface>();
        m_surface->resize(342, 322);
        m_surface->setBackColor(0x80000009u);
        m_surface->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_surface.get()));
        m_calc = ComputeDish(20, 5, 8);
        // N intervals on either side of the vertex plus the vertex itself: 2 * 8 + 1 = 17.
        QCOMPARE(m_calc.SampleCount, 17);
        drawDishPlot(*m_surface, m_calc, ".");
        m_plot = grabImage(*m_surface);
    }

    void cleanup() { m_surface.reset(); }

    void nearestSample_data()
    {
        QTest::addColumn<float>("pointer");
        QTest::addColumn<QString>("readout");
        QTest::addColumn<float>("x");
        QTest::addColumn<float>("y");
        QTest::newRow("near -5") << -5.3f << "X: -5.00  Y: 1.25" << -5.0f << 1.25f;
        QTest::newRow("left of the rim") << -1000.0f << "X: -10.00  Y: 5.00" << -10.0f << 5.0f;
        QTest::newRow("right of the rim") << 25.0f << "X: 10.00  Y: 5.00" << 10.0f << 5.0f;
        // -4.375 lies 0.625 from both -5 and -3.75, all exact in binary; the later sample is not
        // strictly nearer, so the left one stays.
        QTest::newRow("halfway takes the left") << -4.375f << "X: -5.00  Y: 1.25" << -5.0f << 1.25f;
        QTest::newRow("halfway at the vertex") << 0.625f << "X: 0.00  Y: 0.00" << 0.0f << 0.0f;
        // 0.626 is 0.624 from 1.25, so the right sample wins; its height is 1.25 squared / 20 =
        // 0.078125, shown as 0.08.
        QTest::newRow("just past halfway") << 0.626f << "X: 1.25  Y: 0.08" << 1.25f << 0.078125f;
    }

    void nearestSample()
    {
        QFETCH(float, pointer);
        QFETCH(QString, readout);
        QFETCH(float, x);
        QFETCH(float, y);
        HoverReadout hover;
        // A new HoverReadout has no current sample, so this first move has to report a redraw,
        // even for the vertex at 0.
        QVERIFY(hover.onMouseMove(*m_surface, m_calc, true, pointer, "."));
        QCOMPARE(QString::fromStdString(hover.lastReadout()), readout);
        QCOMPARE(hover.nearestX(), x);
        QCOMPARE(hover.nearestY(), y);
        QCOMPARE(m_surface->ForeColor(), 0u);
    }

    // Distances are kept in single precision and only a strictly smaller one goes on: far
    // out, neighbouring distances round alike and the scan stops at the first sample.
    void singlePrecisionDistancesStopEarly()
    {
        // At 900000 a float has steps of 0.0625, so the distances 900005 and 900004.99 both become
        // 900005. The second sample is not strictly nearer and the scan ends at -5, although 5
        // lies closer.
        const DishCalculation fine = ComputeDish(10, 5, 500);  // samples 0.01 apart
        HoverReadout hover;
        QVERIFY(hover.onMouseMove(*m_surface, fine, true, 900000.0f, "."));
        QCOMPARE(QString::fromStdString(hover.lastReadout()), QStringLiteral("X: -5.00  Y: 5.00"));
        QCOMPARE(hover.nearestX(), -5.0f);
    }

    void readoutUsesTheDecimalSeparator()
    {
        HoverReadout hover;
        QVERIFY(hover.onMouseMove(*m_surface, m_calc, true, -5.3f, ","));
        QCOMPARE(hover.lastReadout(), std::string("X: -5,00  Y: 1,25"));
    }

    void marks_data()
    {
        QTest::addColumn<float>("pointer");
        QTest::newRow("inner point") << -5.3f;
        QTest::newRow("right rim") << 12.0f;
        QTest::newRow("vertex") << 0.1f;
    }

    void marks()
    {
        QFETCH(float, pointer);
        HoverReadout hover;
        QVERIFY(hover.onMouseMove(*m_surface, m_calc, true, pointer, "."));
        const QImage image = grabImage(*m_surface);
        const float x = hover.nearestX();
        const float y = hover.nearestY();
        const auto at = [&](double ux, double uy) { return m_surface->toPixels(ux, uy); };
        const QPointF p = at(x, y);

        // Across the whole width at y.
        QVERIFY(markish(image.pixelColor(0, qRound(p.y()))));
        QVERIFY(markish(image.pixelColor(image.width() - 1, qRound(p.y()))));
        // From the top edge down to the vertex level, and no further.
        QVERIFY(markish(image.pixelColor(qRound(p.x()), 0)));
        // A ring of radius D / 50 = 0.4 horizontal units around the point.
        const double r = 0.4 * m_surface->width() / m_surface->ScaleWidth();
        const QPointF foot = at(x, 0);
        QVERIFY(hasPixelNear(image, foot + QPointF(0, -1), markish, 0));
        // In the vertex row the ring reaches r below the foot, so the search for a line running
        // too far starts 3 pixels past that.
        for (int dy = qRound(r) + 3; dy < qRound(r) + 10; ++dy)
            QVERIFY(!markish(image.pixelColor(qRound(p.x()), qRound(foot.y()) + dy)));
        for (const QPointF& d : {QPointF(r, 0), QPointF(-r, 0), QPointF(r * 0.7071, -r * 0.7071)})
            QVERIFY(hasPixelNear(image, p + d, markish));
        // Twice the radius away on the lower right diagonal, clear of the ring and of both lines.
        QVERIFY(!hasPixelNear(image, p + QPointF(r * 0.7071, r * 0.7071) * 2.0, markish, 0));
        // The text near the bottom, 30 % from the left.
        const QPointF anchor = at(m_surface->ScaleLeft() + 0.3 * m_surface->ScaleWidth(),
                                  m_surface->ScaleTop() + 0.95 * m_surface->ScaleHeight());
        int text = 0;
        for (int ty = 0; ty < image.height(); ++ty) {
            for (int tx = 0; tx < image.width(); ++tx) {
                if (!blackish(image.pixelColor(tx, ty))) continue;
                // Holds for each dark pixel in the image, so the plot itself must not contain any;
                // one pixel is allowed for smoothing.
                QVERIFY(tx >= anchor.x() - 1 && ty >= anchor.y() - 1);
                ++text;
            }
        }
        // Without a minimum the loop would also pass when no text was drawn at all.
        QVERIFY(text > 40);
        // The plot underneath is untouched.
        QCOMPARE(m_surface->persistentImage().convertToFormat(QImage::Format_RGB32), m_plot);
    }

    void sameZoneRedrawsNothing()
    {
        HoverReadout hover;
        QVERIFY(hover.onMouseMove(*m_surface, m_calc, true, -5.3f, "."));
        const QImage marked = grabImage(*m_surface);
        const int ops = m_surface->transientCount();
        // -4.5 is 0.5 from -5 and 0.75 from -3.75, so the nearest sample is unchanged.
        QVERIFY(!hover.onMouseMove(*m_surface, m_calc, true, -4.5f, "."));
        QCOMPARE(m_surface->transientCount(), ops);
        QCOMPARE(grabImage(*m_surface), marked);

        // Now -3.75 is nearer, 0.55 against 0.7, and its height 14.0625 / 20 = 0.703 reads 0.70.
        QVERIFY(hover.onMouseMove(*m_surface, m_calc, true, -4.3f, "."));
        QCOMPARE(QString::fromStdString(hover.lastReadout()), QStringLiteral("X: -3.75  Y: 0.70"));
        QVERIFY(grabImage(*m_surface) != marked);
    }

    void clearRemovesMarksAndKeepsTheReadout()
    {
        HoverReadout hover;
        QVERIFY(hover.onMouseMove(*m_surface, m_calc, true, -5.3f, "."));
        // Takes the marks off the surface but not the remembered sample, which is why the repeat
        // below reports no redraw.
        hover.clear(*m_surface);
        QCOMPARE(hover.lastReadout(), std::string("X: -5.00  Y: 1.25"));
        QCOMPARE(m_surface->transientCount(), 0);
        QCOMPARE(grabImage(*m_surface), m_plot);

        // Back at the same point: nothing, until the pointer reaches a neighbour's zone.
        QVERIFY(!hover.onMouseMove(*m_surface, m_calc, true, -5.3f, "."));
        QCOMPARE(grabImage(*m_surface), m_plot);
        QVERIFY(hover.onMouseMove(*m_surface, m_calc, true, -6.0f, "."));
        // The level line alone crosses the 342 pixels of the surface, hence more than 300.
        QVERIFY(countPixels(grabImage(*m_surface), markish) > 300);
    }

    void nothingBeforeACalculation()
    {
        HoverReadout hover;
        // m_calc is filled in here; the false flag alone has to hold the readout back.
        QVERIFY(!hover.onMouseMove(*m_surface, m_calc, false, -5.3f, "."));
        QVERIFY(hover.lastReadout().empty());
        QCOMPARE(hover.nearestX(), 0.0f);
        QCOMPARE(m_surface->transientCount(), 0);
        QCOMPARE(grabImage(*m_surface), m_plot);
    }

    void clearWithPersistentLayerOnClearsThePlot()
    {
        // A run that failed half-way leaves the persistent layer on.
        m_surface->setAutoRedraw(true);
        HoverReadout hover;
        // clear() works on the layer that is on, so here it wipes the plot as well.
        hover.clear(*m_surface);
        const QColor background = colourFromCode(0x80000009u, m_surface->palette());
        const QImage image = grabImage(*m_surface);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) QCOMPARE(image.pixelColor(x, y), background);
    }
};

QTEST_MAIN(HoverReadoutTest)
#include "hover_readout.moc"
