/*
 * Draws dishes with drawDishPlot on an exposed surface and reads the result back as pixels.
 * makeSurface sets the size and background and stores the resolved colour in m_background, which
 * isBackground compares with, so a surface has to be made before any background check. Positions
 * go through toPixels after the plot has set its scale. One test pins scale, state and marks for a
 * worked example; the others try extreme proportions and drawing over an earlier plot.
 */
#include "PixelChecks.h"

#include "plot/Colours.h"
#include "plot/DishPlot.h"
#include "plot/DrawingSurface.h"

#include "dish/DishComputation.h"

#include <QTest>

#include <memory>

using namespace orvanta;
using orvanta::test::colourDistance;
using orvanta::test::darkBluish;
using orvanta::test::grabImage;
using orvanta::test::hasPixelNear;
using orvanta::test::pixelAt;
using orvanta::test::reddish;

namespace {

// Exact matches with these two colours work only in the solid middle of a mark. Edges blend with
// the background and need reddish or darkBluish.
const QColor kRed(255, 0, 0);
const QColor kDarkBlue(0, 0, 192);

}  // namespace

class DishPlotTest : public QObject {
    Q_OBJECT

private:
    QColor m_background;

    // Picture1's size and background.
    std::unique_ptr<DrawingSurface> makeSurface()
    {
        auto s = std::make_unique<DrawingSurface>();
        s->resize(342, 322);
        s->setBackColor(0x80000009u);
        // The code stands for a palette colour, so it is resolved through the surface's own
        // palette to match what is painted.
        m_background = colourFromCode(0x80000009u, s->palette());
        s->show();
        // QVERIFY returns without a value, so this helper can only warn; the test then goes on.
        if (!QTest::qWaitForWindowExposed(s.get())) qWarning("surface not exposed");
        return s;
    }

    bool isBackground(QColor c) const { return c == m_background; }

private slots:
    void plotOfTheWorkedExample()
    {
        // The surface starts with an old picture, a pen of width 3 and a hidden window. The plot
        // has to undo all three, as the state checks below show.
        auto s = makeSurface();
        QPixmap terms(338, 318);
        terms.fill(Qt::green);
        s->setPicture(terms);
        s->setAutoRedraw(false);
        s->setDrawWidth(3);
        s->hide();

        // The focal length is 36 * 36 / (16 * 9) = 9, and 2 segments per half put the samples at x
        // = -18, -9, 0, 9 and 18.
        const DishCalculation calc = ComputeDish(36, 9, 2);
        drawDishPlot(*s, calc, ".");

        // The scale follows from the largest dimension, 36: left is -0.6 * 36, top 1.1 * 36, and
        // both extents are 1.2 * 36. The negative height makes y grow upward, with the bottom at
        // 39.6 - 43.2 = -3.6.
        QCOMPARE(s->ScaleLeft(), -21.6f);
        QCOMPARE(s->ScaleTop(), 39.6f);
        QCOMPARE(s->ScaleWidth(), 43.2f);
        QCOMPARE(s->ScaleHeight(), -43.2f);
        // The state the hover readout relies on.
        QVERIFY(s->isVisible());
        QVERIFY(!s->hasPicture());
        QVERIFY(!s->AutoRedraw());
        QCOMPARE(s->DrawWidth(), 1);
        QCOMPARE(s->FontSize(), 10.0);
        QCOMPARE(s->ForeColor(), 255u);
        // The current point is left at the right rim.
        QCOMPARE(s->CurrentX(), 18.0f);
        QCOMPARE(s->CurrentY(), 9.0f);
        // AutoRedraw is off again, yet nothing is transient: the whole plot went to the persistent
        // layer, so the grab below must equal the persistent image.
        QCOMPARE(s->transientCount(), 0);

        QVERIFY(QTest::qWaitForWindowExposed(s.get()));
        const QImage image = grabImage(*s);
        QCOMPARE(image, s->persistentImage().convertToFormat(QImage::Format_RGB32));
        const auto at = [&](double x, double y) { return s->toPixels(x, y); };

        // Nothing of the old picture is left.
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) QVERIFY(image.pixelColor(x, y) != QColor(Qt::green));

        QCOMPARE(pixelAt(image, at(0, 9)), kRed);  // focal point, 8 px across
        // The dot's radius is 4 pixels, so 2 pixels off is still solid and 7 pixels off is
        // background.
        QCOMPARE(pixelAt(image, at(0, 9) + QPointF(0, 2)), kRed);
        QVERIFY(isBackground(pixelAt(image, at(0, 9) + QPointF(7, 0))));
        for (double y : {1.5, 4.5, 7.0})  // axis line
            QVERIFY2(reddish(pixelAt(image, at(0, y))), qPrintable(QString::number(y)));
        QVERIFY(isBackground(pixelAt(image, at(0, 4.5) + QPointF(3, 0))));
        for (const QPointF& p : {QPointF(-18, 9), QPointF(0, 0), QPointF(18, 9)}) {  // fit points
            QCOMPARE(pixelAt(image, at(p.x(), p.y())), kDarkBlue);
            QCOMPARE(pixelAt(image, at(p.x(), p.y()) + QPointF(-2, 0)), kDarkBlue);
        }
        QVERIFY(isBackground(pixelAt(image, at(18, 9) + QPointF(0, -6))));
        // The polyline through (-18, 9), (-9, 2.25), (0, 0), (9, 2.25), (18, 9).
        const QPointF knots[] = {{-18, 9}, {-9, 2.25}, {0, 0}, {9, 2.25}, {18, 9}};
        for (int k = 0; k + 1 < 5; ++k) {
            // The quarter points stay clear of the fit points at x = -18, 0 and 18, so only the
            // line itself can pass this check.
            for (double t : {0.25, 0.5, 0.75}) {
                const QPointF p = knots[k] + t * (knots[k + 1] - knots[k]);
                QVERIFY2(hasPixelNear(image, at(p.x(), p.y()), darkBluish),
                         qPrintable(QString("%1 %2").arg(p.x()).arg(p.y())));
            }
        }
        // The dish is straight between samples: the true parabola at x = -4.5 lies lower.
        QVERIFY(!hasPixelNear(image, at(-4.5, 0.5625), darkBluish, 0));

        // "9.00" in red with its top-left corner at (-2.16, 12.6).
        const QPointF anchor = at(-2.16, 12.6);
        int text = 0;
        int elsewhere = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (!reddish(image.pixelColor(x, y))) continue;
                // The axis and the focal point are red too. They fill a narrow strip from 6 pixels
                // above the focal point downward, since pixel y grows down.
                const bool nearAxis = std::abs(x - at(0, 0).x()) <= 5 && y >= at(0, 9).y() - 6;
                if (x >= anchor.x() - 1 && x <= anchor.x() + 40 && y >= anchor.y() - 1
                    && y <= anchor.y() + 18)
                    ++text;
                else if (!nearAxis)
                    ++elsewhere;
            }
        }
        // The number of glyph pixels depends on the font, so only a lower bound is checked.
        QVERIFY(text > 20);
        QCOMPARE(elsewhere, 0);
    }

    void extremeDishesClip_data()
    {
        QTest::addColumn<double>("diameter");
        QTest::addColumn<double>("depth");
        QTest::addColumn<int>("segments");
        QTest::addColumn<bool>("focusVisible");
        // The focal length is 100 * 100 / 16 = 625, far above the scale's top at 110. For the deep
        // dish it is 100 / 480, about 0.21, which lies inside.
        QTest::newRow("shallow 100 x 1") << 100.0 << 1.0 << 8 << false;
        QTest::newRow("deep 10 x 30") << 10.0 << 30.0 << 8 << true;
        QTest::newRow("largest 32766 x 32766, N 500") << 32766.0 << 32766.0 << 500 << true;
        QTest::newRow("flattest 32766 x 1, N 500") << 32766.0 << 1.0 << 500 << false;
    }

    void extremeDishesClip()
    {
        QFETCH(double, diameter);
        QFETCH(double, depth);
        QFETCH(int, segments);
        QFETCH(bool, focusVisible);
        auto s = makeSurface();
        const DishCalculation calc = ComputeDish(diameter, depth, static_cast<std::int16_t>(segments));
        drawDishPlot(*s, calc, ".");
        const QImage image = grabImage(*s);
        const auto at = [&](double x, double y) { return s->toPixels(x, y); };
        const double r = diameter / 2;

        for (const QPointF& p : {QPointF(-r, depth), QPointF(0, 0), QPointF(r, depth)})
            QCOMPARE(pixelAt(image, at(p.x(), p.y())), kDarkBlue);
        // On a parabola half the radius gives a quarter of the depth. With 8 or 500 segments per
        // half this is also a sample point, so the polyline passes exactly through it.
        QVERIFY(hasPixelNear(image, at(-r / 2, depth / 4), darkBluish));
        if (focusVisible) {
            // The top of the focal point, which a vertex fit point close below may cover.
            QCOMPARE(pixelAt(image, at(0, calc.FocalLength) + QPointF(0, -3)), kRed);
        } else {
            // The axis runs up to the top edge.
            QVERIFY(reddish(pixelAt(image, QPointF(at(0, 0).x(), 0))));
        }

        // Everything drawn lies on the dish, the axis or the text: no stray spans.
        const QPointF rimLeft = at(-r, depth);
        const QPointF rimRight = at(r, depth);
        const QPointF vertex = at(0, 0);
        const QPointF textAnchor = at(-0.06 * calc.MaxDimension, calc.FocalLength + 0.1 * calc.MaxDimension);
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                if (isBackground(c)) continue;
                // The 5 pixel margin leaves room for the fit points, which stick out beyond the
                // rim and the vertex.
                const bool dish = x >= rimLeft.x() - 5 && x <= rimRight.x() + 5 && y >= rimLeft.y() - 5
                                  && y <= vertex.y() + 5;
                const bool axis = std::abs(x - vertex.x()) <= 5 && y <= vertex.y() + 5;
                const bool text = x >= textAnchor.x() - 1 && x <= textAnchor.x() + 60
                                  && y >= textAnchor.y() - 1 && y <= textAnchor.y() + 18;
                QVERIFY2(dish || axis || text, qPrintable(QString("stray pixel at %1, %2").arg(x).arg(y)));
                // Outside the dish and text boxes only the axis is left, and it has to be red.
                if (!dish && !text) QVERIFY(reddish(c));
            }
        }
    }

    void secondPlotShowsNoTraceOfTheFirst()
    {
        // The second dish on an untouched surface is the reference image.
        auto fresh = makeSurface();
        const DishCalculation second = ComputeDish(10, 30, 3);
        drawDishPlot(*fresh, second, ".");

        auto s = makeSurface();
        drawDishPlot(*s, ComputeDish(36, 9, 2), ".");
        // A hover-like mark and a plot left with the persistent layer on.
        s->Line(-20, 5, 20, 5, 0xFF4400);
        s->setAutoRedraw(true);
        s->Circle(0, 0, 3, 0xFF4400);
        drawDishPlot(*s, second, ".");

        QCOMPARE(s->transientCount(), 0);
        QCOMPARE(grabImage(*s), grabImage(*fresh));
    }
};

QTEST_MAIN(DishPlotTest)
#include "dish_plot.moc"
