/*
 * Pins down how DrawingSurface maps user units to pixels, keeps its two layers of drawing, clips,
 * prints text and reports the mouse. With AutoRedraw on, drawing goes into the persistent image;
 * with it off, it is recorded as transient marks shown on top, which Cls and setPictureNone drop.
 * The drawing tests each make a fresh surface, mostly set a scale, draw, and then probe or count
 * pixels in a grab. Colour codes hold red in the lowest byte, so 0x0000FF is red and 0xC00000 dark
 * blue.
 */
#include "PixelChecks.h"

#include "plot/Colours.h"
#include "plot/DrawingSurface.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QMouseEvent>
#include <QPainter>
#include <QRawFont>
#include <QSignalSpy>
#include <QPolygonF>
#include <QTest>

using namespace orvanta;
using orvanta::test::grabImage;
using orvanta::test::hasColourNear;

namespace {

const QColor kWhite(255, 255, 255);
const QColor kRed(255, 0, 0);
const QColor kBlue(0, 0, 192);
const QColor kGreen(0, 160, 0);

// Counts the moves that reach the parent's own handler.
class Parent : public QWidget {
public:
    int moves = 0;

protected:
    void mouseMoveEvent(QMouseEvent* event) override
    {
        // Qt passes a mouse event on to the parent when the child ignores it, so this count shows
        // whether the surface let the move through.
        ++moves;
        QWidget::mouseMoveEvent(event);
    }
};

QPixmap greenSquare()
{
    // The square covers 400 pixels, the number the Cls test counts.
    QPixmap pixmap(20, 20);
    pixmap.fill(kGreen);
    return pixmap;
}

// Tolerance 0 counts exact matches only; a larger one also counts pixels blended with the
// background.
int countColour(const QImage& image, QColor colour, int tolerance = 0)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (orvanta::test::colourDistance(image.pixelColor(x, y), colour) <= tolerance) ++n;
    return n;
}

}  // namespace

class DrawingSurfaceTest : public QObject {
    Q_OBJECT

private:
    // 200 x 100 pixels on a white background, scaled one unit per pixel.
    std::unique_ptr<DrawingSurface> makeSurface()
    {
        auto s = std::make_unique<DrawingSurface>();
        s->resize(200, 100);
        s->setBackColor(0xFFFFFFu);
        s->show();
        if (!QTest::qWaitForWindowExposed(s.get())) qWarning("surface not exposed");
        return s;
    }

private slots:
    void defaultUnitsAreTwips()
    {
        auto s = makeSurface();
        // The default is 15 units per pixel: 200 * 15 = 3000, and (150, 300) lands on pixel (10,
        // 20).
        QCOMPARE(s->ScaleWidth(), 3000.0f);
        QCOMPARE(s->ScaleHeight(), 1500.0f);
        QCOMPARE(s->toPixels(150.0, 300.0), QPointF(10.0, 20.0));
        s->resize(300, 120);
        // Until Scale is called, the extents follow the window: 300 * 15 = 4500.
        QCOMPARE(s->ScaleWidth(), 4500.0f);
        QCOMPARE(s->ScaleHeight(), 1800.0f);
    }

    void scaleMapsToPixels_data()
    {
        // QRectF does not normalise itself, so a second corner left of or above the first gives a
        // negative width or height, and right() and bottom() still return that corner.
        QTest::addColumn<QRectF>("corners");  // (x1, y1) and (x2, y2) as left/top/right/bottom
        QTest::addColumn<QPointF>("user");
        QTest::addColumn<QPoint>("pixel");
        QTest::addColumn<float>("scaleHeight");
        QTest::newRow("one unit per pixel")
            << QRectF(QPointF(0, 0), QPointF(200, 100)) << QPointF(50, 25) << QPoint(50, 25) << 100.0f;
        // There are 10 pixels per unit across and -5 per unit down: x = (5 + 10) * 10 = 150 and y
        // = (-5 - 10) * -5 = 75.
        QTest::newRow("y upward") << QRectF(QPointF(-10, 10), QPointF(10, -10)) << QPointF(5, -5)
                                  << QPoint(150, 75) << -20.0f;
        QTest::newRow("y upward, origin")
            << QRectF(QPointF(-10, 10), QPointF(10, -10)) << QPointF(0, 0) << QPoint(100, 50) << -20.0f;
        QTest::newRow("unequal units")
            << QRectF(QPointF(0, 1000), QPointF(2, 0)) << QPointF(0.5, 250) << QPoint(50, 75) << -1000.0f;
        // x runs from 100 at the left to 0 at the right, so 25 lands at (25 - 100) * -2 = 150.
        QTest::newRow("mirrored x") << QRectF(QPointF(100, 0), QPointF(0, 50)) << QPointF(25, 10)
                                    << QPoint(150, 20) << 50.0f;
    }

    void scaleMapsToPixels()
    {
        QFETCH(QRectF, corners);
        QFETCH(QPointF, user);
        QFETCH(QPoint, pixel);
        QFETCH(float, scaleHeight);
        auto s = makeSurface();
        s->Scale(corners.left(), corners.top(), corners.right(), corners.bottom());
        QCOMPARE(s->ScaleLeft(), float(corners.left()));
        QCOMPARE(s->ScaleTop(), float(corners.top()));
        QCOMPARE(s->ScaleHeight(), scaleHeight);
        QCOMPARE(s->toPixels(user.x(), user.y()), QPointF(pixel));
        QCOMPARE(s->toUser(QPointF(pixel)), user);

        s->PSet(user.x(), user.y(), 0x0000FF);
        QCOMPARE(s->CurrentX(), float(user.x()));
        const QImage image = grabImage(*s);
        QCOMPARE(image.pixelColor(pixel), kRed);
        // A point of width 1 colours a single pixel, with no blended neighbours.
        QCOMPARE(countColour(image, kRed), 1);
    }

    void transientMarksGoAtClsPersistentStay()
    {
        auto s = makeSurface();
        // On a surface of 200 x 100 pixels this makes one unit one pixel, so the coordinates below
        // are pixel positions too.
        s->Scale(0, 0, 200, 100);
        s->setAutoRedraw(true);
        s->Line(10, 20, 190, 20, 0x0000FF);
        s->setAutoRedraw(false);
        s->Line(10, 60, 190, 60, 0xC00000);
        // Moves the current point off zero, so that the reset by Cls can be seen.
        s->setCurrentX(33);

        QImage image = grabImage(*s);
        QCOMPARE(image.pixelColor(100, 20), kRed);
        QCOMPARE(image.pixelColor(100, 60), kBlue);
        // Only the blue line is recorded; the red one went straight into the persistent image.
        QCOMPARE(s->transientCount(), 1);

        s->Cls();
        QCOMPARE(s->CurrentX(), 0.0f);
        QCOMPARE(s->CurrentY(), 0.0f);
        image = grabImage(*s);
        QCOMPARE(image.pixelColor(100, 20), kRed);
        QCOMPARE(image.pixelColor(100, 60), kWhite);
        // Tolerance 150 also catches faint remains of blue blended with white. White and the red
        // line both differ from it by 255 in red and are not counted.
        QCOMPARE(countColour(image, kBlue, 150), 0);
        // Transient drawing never reaches the persistent image.
        QCOMPARE(s->persistentImage().pixelColor(100, 60), kWhite);
    }

    void clsWhileAutoRedrawClearsDrawingKeepsPicture()
    {
        auto s = makeSurface();
        s->Scale(0, 0, 200, 100);
        s->setPicture(greenSquare());
        s->setAutoRedraw(true);
        s->Line(0, 50, 200, 50, 0x0000FF);
        // This point lies on the picture, so Cls has to bring back the green beneath it and not
        // the background.
        s->PSet(5, 5, 0xC00000);
        QCOMPARE(grabImage(*s).pixelColor(100, 50), kRed);
        QCOMPARE(grabImage(*s).pixelColor(5, 5), kBlue);

        // With AutoRedraw on, Cls resets the persistent image to background plus picture, whereas
        // with it off only the transient marks go.
        s->Cls();
        const QImage image = grabImage(*s);
        QCOMPARE(image.pixelColor(100, 50), kWhite);
        QCOMPARE(image.pixelColor(5, 5), kGreen);
        QCOMPARE(countColour(image, kGreen), 400);
        QCOMPARE(countColour(image, kWhite), 200 * 100 - 400);
    }

    void pictureNoneClearsPictureAndDrawing()
    {
        auto s = makeSurface();
        s->setPicture(greenSquare());
        s->setAutoRedraw(true);
        s->Scale(0, 0, 200, 100);
        s->Line(0, 50, 200, 50, 0x0000FF);
        s->setAutoRedraw(false);
        s->Line(0, 70, 200, 70, 0xC00000);
        QVERIFY(s->hasPicture());

        // AutoRedraw is off here, yet the persistent red line has to go as well as the picture and
        // the transient blue line.
        s->setPictureNone();
        QVERIFY(!s->hasPicture());
        QCOMPARE(s->transientCount(), 0);
        QCOMPARE(countColour(grabImage(*s), kWhite), 200 * 100);
    }

    void persistentDrawingSurvivesRepaintAndResize()
    {
        auto s = makeSurface();
        s->Scale(0, 0, 200, 100);
        s->setAutoRedraw(true);
        s->PSet(190, 90, 0x0000FF);
        s->setAutoRedraw(false);
        // Hiding and showing forces a repaint, which must come from the stored image.
        s->hide();
        s->show();
        QVERIFY(QTest::qWaitForWindowExposed(s.get()));
        QCOMPARE(grabImage(*s).pixelColor(190, 90), kRed);

        // Shrinking and growing again brings the drawing back; the new part is background.
        s->resize(100, 50);
        // At 100 x 50 the point (190, 90) is outside the window, so the persistent image must not
        // be cut down to the window's size. The drawing also stays at its pixel position and is
        // not stretched to the new size.
        s->resize(300, 150);
        const QImage image = grabImage(*s);
        QCOMPARE(image.pixelColor(190, 90), kRed);
        QCOMPARE(image.pixelColor(250, 120), kWhite);
        QCOMPARE(image.pixelColor(299, 149), kWhite);
    }

    void farOutsideLinesClip_data()
    {
        QTest::addColumn<QLineF>("line");
        QTest::addColumn<int>("expectedPixels");  // exact red pixels; -1: the diagonal
        QTest::addColumn<QPoint>("onLine");
        QTest::newRow("horizontal through") << QLineF(-1e9, 50, 1e9, 50) << 200 << QPoint(0, 50);
        // The ends are 6e38 apart, which overflows a float but fits a double, so the clipping has
        // to calculate in double.
        QTest::newRow("vertical through") << QLineF(100, -3e38, 100, 3e38) << 100 << QPoint(100, 99);
        // Both end pixels count: x = 0 to 120 makes 121.
        QTest::newRow("from far left to inside") << QLineF(-1e30, 30, 120, 30) << 121 << QPoint(120, 30);
        QTest::newRow("diagonal through") << QLineF(-1e7, -1e7, 1e7, 1e7) << -1 << QPoint(-1, -1);
        QTest::newRow("beside the area") << QLineF(300, -1e9, 400, 1e9) << 0 << QPoint(-1, -1);
        QTest::newRow("above the area") << QLineF(-1e9, -5, 1e9, -1e6) << 0 << QPoint(-1, -1);
    }

    void farOutsideLinesClip()
    {
        QFETCH(QLineF, line);
        QFETCH(int, expectedPixels);
        QFETCH(QPoint, onLine);
        auto s = makeSurface();
        s->Scale(0, 0, 200, 100);
        s->setAutoRedraw(true);
        s->Line(line.x1(), line.y1(), line.x2(), line.y2(), 0x0000FF);
        // The current point becomes the end that was asked for, not the point where the line was
        // cut.
        QCOMPARE(s->CurrentX(), float(line.x2()));
        const QImage image = grabImage(*s);
        if (expectedPixels >= 0) {
            QCOMPARE(countColour(image, kRed), expectedPixels);
            // Nothing else was touched: no stray spans from overflowing coordinates.
            QCOMPARE(countColour(image, kWhite), 200 * 100 - expectedPixels);
        } else {
            // The diagonal is anti-aliased, so its pixels are blends and need a wide tolerance.
            for (int x = 0; x < 100; x += 7)
                QVERIFY2(hasColourNear(image, QPointF(x, x), kRed, 140), qPrintable(QString::number(x)));
            // More than 2 pixels off the diagonal everything must be untouched.
            for (int y = 0; y < 100; ++y)
                for (int x = 0; x < 200; ++x)
                    if (std::abs(x - y) > 2) QCOMPARE(image.pixelColor(x, y), kWhite);
        }
        if (onLine.x() >= 0) QCOMPARE(image.pixelColor(onLine), kRed);
    }

    void polylineDrawsItsLines_data()
    {
        QTest::addColumn<QPolygonF>("points");  // from (10, 10)
        QTest::addColumn<int>("records");  // drawing records the polyline became
        QTest::newRow("a curve inside") << QPolygonF({{40, 60}, {80, 80}, {120, 70}, {190, 20}}) << 1;
        // The two cut ends meet on the edge, so the run goes on.
        QTest::newRow("out to far away and back")
            << QPolygonF({{60, 50}, {1e9, 50}, {150, 50}, {180, 90}}) << 1;
        // The run leaves at (200, 50) and comes back at (200, 90). The cut ends do not meet, so a
        // second record starts.
        QTest::newRow("out, along outside, in elsewhere")
            << QPolygonF({{60, 50}, {300, 50}, {300, 90}, {150, 90}}) << 2;
        // Off pixel centres, a horizontal piece is moved onto them and stands apart.
        QTest::newRow("a horizontal piece") << QPolygonF({{40, 60.4}, {90, 60.4}, {120, 30}}) << 3;
        // The repeated points give pieces of no length, which must neither split the run nor
        // change a pixel.
        QTest::newRow("a point repeated") << QPolygonF({{10, 10}, {60, 30}, {60, 30}, {100, 90}}) << 1;
    }

    // One record for the whole run, and the very pixels the lines one by one give.
    void polylineDrawsItsLines()
    {
        QFETCH(QPolygonF, points);
        QFETCH(int, records);
        auto lines = makeSurface();
        auto polyline = makeSurface();
        // LineTo and PolylineTo both start from the current point, so both surfaces need the same
        // one.
        for (DrawingSurface* s : {lines.get(), polyline.get()}) {
            s->Scale(0, 0, 200, 100);
            s->setCurrentX(10);
            s->setCurrentY(10);
        }
        for (const QPointF& p : points) lines->LineTo(float(p.x()), float(p.y()), 0xC00000);
        polyline->PolylineTo(std::vector<QPointF>(points.begin(), points.end()), 0xC00000);

        QCOMPARE(polyline->transientCount(), records);
        QCOMPARE(polyline->CurrentX(), float(points.last().x()));
        QCOMPARE(polyline->CurrentY(), float(points.last().y()));
        QCOMPARE(grabImage(*polyline), grabImage(*lines));
    }

    void dotsAndRingsArePixelSized()
    {
        auto s = makeSurface();
        // Units are ten times taller than wide: the ring's radius still counts horizontally.
        s->Scale(-10, 10, 10, -90);
        s->setDrawWidth(8);
        s->PSet(-8, 0, 0x0000FF);
        s->setDrawWidth(1);
        s->Circle(0, 0, 5, 0xC00000);
        const QImage image = grabImage(*s);

        const QPointF dot = s->toPixels(-8, 0);  // (20, 10)
        QCOMPARE(image.pixelColor(dot.toPoint()), kRed);
        // The draw width counts in pixels whatever the scale: with a radius of 4, the offset (2,
        // 2) is about 2.8 away and inside, while 6 is outside on both axes.
        QCOMPARE(image.pixelColor(dot.toPoint() + QPoint(2, 2)), kRed);
        QCOMPARE(image.pixelColor(dot.toPoint() + QPoint(6, 0)), kWhite);
        QCOMPARE(image.pixelColor(dot.toPoint() + QPoint(0, 6)), kWhite);

        const QPointF c = s->toPixels(0, 0);  // (100, 10), radius 50 pixels
        QVERIFY(hasColourNear(image, c + QPointF(50, 0), kBlue));
        QVERIFY(hasColourNear(image, c + QPointF(-50, 0), kBlue));
        // Only the lower side is checked, as the ring's top would be at y = 10 - 50, above the
        // window.
        QVERIFY(hasColourNear(image, c + QPointF(0, 50), kBlue));
        QCOMPARE(image.pixelColor(c.toPoint()), kWhite);
        // The inside stays background: a ring is not filled.
        QCOMPARE(image.pixelColor((c + QPointF(0, 30)).toPoint()), kWhite);
    }

    void textInARealFont()
    {
        auto s = makeSurface();
        const QFontInfo info(s->font());
        // QFontInfo tells which font was really matched, so this fails when there is no installed
        // family behind the surface's font.
        QVERIFY2(QFontDatabase::families().contains(info.family()), qPrintable(info.family()));
        QFont f = s->font();
        // The same size as setFontSize(10) below, so that the metrics measure the text that is
        // printed.
        f.setPointSizeF(10);
        const QRawFont raw = QRawFont::fromFont(f);
        QVERIFY(raw.isValid());
        QVERIFY(raw.supportsCharacter(QChar('X')));
        QVERIFY(raw.supportsCharacter(QChar('9')));

        s->Scale(0, 0, 200, 100);
        s->setFontSize(10);
        s->setForeColor(0x0000FF);
        s->setCurrentX(40);
        s->setCurrentY(30);
        s->Print(QStringLiteral("X: -5.00"));
        // The next Print starts one line lower at the left edge.
        QCOMPARE(s->CurrentX(), 0.0f);
        // From y = 30 the line has to advance by more than 5 pixels; the exact height depends on
        // the font.
        QVERIFY(s->CurrentY() > 35.0f);

        const QImage image = grabImage(*s);
        const QFontMetrics metrics(f, s.get());
        int inside = 0;
        int outside = 0;
        for (int y = 0; y < 100; ++y) {
            for (int x = 0; x < 200; ++x) {
                if (image.pixelColor(x, y) == kWhite) continue;
                const QColor c = image.pixelColor(x, y);
                // Glyph edges blend red with white, which keeps red above the other two channels;
                // any other colour here would not come from the text.
                QVERIFY(c.red() > c.green() && c.red() > c.blue());
                if (x >= 40 && y >= 30 && x < 40 + metrics.horizontalAdvance("X: -5.00") + 1
                    && y < 30 + metrics.height())
                    ++inside;
                else
                    ++outside;
            }
        }
        QVERIFY(inside > 30);
        QCOMPARE(outside, 0);
        // Glyphs leave gaps between them; a missing font draws solid boxes.
        QVERIFY(inside < metrics.horizontalAdvance("X: -5.00") * metrics.height() / 2);
    }

    void mouseMoveReportsUserUnitsAndStopsThere()
    {
        Parent parent;
        parent.setMouseTracking(true);
        parent.resize(300, 200);
        // The parent owns the surface and deletes it when it goes out of scope.
        auto* s = new DrawingSurface(&parent);
        s->setGeometry(50, 50, 200, 100);
        s->Scale(-10, 10, 10, -10);
        parent.show();
        QVERIFY(QTest::qWaitForWindowExposed(&parent));
        // Without tracking, Qt delivers moves only while a button is held, and nothing in this
        // test switches it on for the surface.
        QVERIFY(s->hasMouseTracking());

        QSignalSpy spy(s, &DrawingSurface::MouseMove);
        // Pixel (150, 25) is user (-10 + 150 / 10, 10 - 25 / 5) = (5, 5).
        QMouseEvent move(QEvent::MouseMove, QPointF(150, 25), s->mapToGlobal(QPointF(150, 25)), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(s, &move);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).toFloat(), 5.0f);
        QCOMPARE(spy.at(0).at(1).toFloat(), 5.0f);
        // The surface has to accept the event; sendEvent would otherwise have offered it to the
        // parent before returning.
        QCOMPARE(parent.moves, 0);
    }

    void colourCodes_data()
    {
        QTest::addColumn<uint>("code");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("red") << 0x0000FFu << QColor(255, 0, 0);
        QTest::newRow("dark blue") << 0xC00000u << QColor(0, 0, 192);
        // The bytes from the lowest up are red 0x00, green 0x44 = 68 and blue 0xFF = 255.
        QTest::newRow("bright blue") << 0xFF4400u << QColor(0, 68, 255);
        QTest::newRow("dark red") << 0x000080u << QColor(128, 0, 0);
        // With the top bit set the code picks a palette role instead of holding a colour. Menu and
        // active border share the Window role, so both expect (1, 1, 1).
        QTest::newRow("menu") << 0x80000004u << QColor(1, 1, 1);
        QTest::newRow("window background") << 0x80000005u << QColor(2, 2, 2);
        QTest::newRow("caption text") << 0x80000009u << QColor(3, 3, 3);
        QTest::newRow("active border") << 0x8000000Au << QColor(1, 1, 1);
        QTest::newRow("button face") << 0x8000000Fu << QColor(4, 4, 4);
    }

    void colourCodes()
    {
        QFETCH(uint, code);
        QFETCH(QColor, colour);
        QPalette palette;
        // Each role gets its own colour, so a wrong mapping shows up as another row's value.
        palette.setColor(QPalette::Window, QColor(1, 1, 1));
        palette.setColor(QPalette::Base, QColor(2, 2, 2));
        palette.setColor(QPalette::HighlightedText, QColor(3, 3, 3));
        palette.setColor(QPalette::Button, QColor(4, 4, 4));
        QCOMPARE(colourFromCode(code, palette), colour);
    }

    void captionTextIsALightBackground()
    {
        // Windows designed with caption text as their background expect it light.
        QVERIFY(colourFromCode(0x80000009u).lightness() > 200);
    }
};

QTEST_MAIN(DrawingSurfaceTest)
#include "drawing_surface.moc"
