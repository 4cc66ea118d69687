#include <QtTest>

#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <algorithm>
#include <cmath>
#include <optional>

#include "DrawingFixture.h"
#include "DrawingReaders.h"
#include "sheets/LineStyles.h"
#include "sheets/PagedDocument.h"
#include "drawing/DrawingPainter.h"
#include "drawing/FormatBytes.h"

using namespace orvanta::tables;
using namespace orvanta::sheets;
using namespace orvanta::drawing;

// Each format is read back the way its users see it: the PDF and the preview as pixels, the
// SVG as its attributes, the DXF through ezdxf. The fixture's board has a cut bottom edge
// (y = 0) and a mark line (y = 1.5), both horizontal, so a column through x = 3 crosses each clear of the
// label.

namespace {

// What one reader found for one line. Unless found is set, the width and colour are only defaults
// and mean nothing.
struct Seen {
    double widthMm = 0;
    Rgb colour;
    bool found = false;
};

// One reader's result for both lines. A non-empty error fails the test before either line is
// looked at.
struct CutAndMark {
    Seen cut;
    Seen mark;
    QString error;
};

// In drawing units, so the same points fit the millimetre fixture of the preview and the inch
// fixtures of the other formats.
constexpr DrawingPoint kOnCut {3, 0};
constexpr DrawingPoint kOnMark {3, 1.5};

// The stroke that a column of pixels crosses between rows from and to: its colour at the
// darkest pixel, its width as the sum of each pixel's share of that colour.
Seen StrokeAcross(const QImage& image, int column, int from, int to, double pixelsPerMm)
{
    Seen seen;
    // Ink is measured by the weakest channel, so a saturated colour counts as fully as black:
    // white gives 0, and black and pure red both give 255.
    auto ink = [](QRgb p) { return 255 - std::min({qRed(p), qGreen(p), qBlue(p)}); };
    int darkest = -1;
    for (int y = std::max(from, 0); y <= std::min(to, image.height() - 1); ++y) {
        if (darkest < 0 || ink(image.pixel(column, y)) > ink(image.pixel(column, darkest))) darkest = y;
    }
    // No stroke is reported when the range is empty, as with an image that failed to load, or when
    // even the darkest pixel is less than half inked.
    if (darkest < 0 || ink(image.pixel(column, darkest)) < 128) return seen;
    const QRgb core = image.pixel(column, darkest);
    double covered = 0;
    for (int y = std::max(from, 0); y <= std::min(to, image.height() - 1); ++y) {
        // Smoothed edge pixels count in part. At 40 pixels a millimetre, 13 full rows and two half
        // covered ones add up to 14, which is 0.35 mm. This relies on the darkest pixel being
        // fully covered, since it stands for a share of 1.
        covered += static_cast<double>(ink(image.pixel(column, y))) / ink(core);
    }
    seen.widthMm = covered / pixelsPerMm;
    seen.colour = {static_cast<std::uint8_t>(qRed(core)), static_cast<std::uint8_t>(qGreen(core)),
                   static_cast<std::uint8_t>(qBlue(core))};
    seen.found = true;
    return seen;
}

// The preview's painter on an image at 40 pixels a millimetre.
CutAndMark FromPreview()
{
    const Drawing drawing = FixtureDrawing(LengthUnit::Millimetre);
    constexpr double perMm = 40;
    QImage image(260, 200, QImage::Format_RGB32);
    image.fill(Qt::white);
    // Scaling acts on a point before the move, so (x, y) lands at (20 + 40x, 180 - 40y): the cut
    // point at (140, 180) and the mark point at (140, 120).
    QTransform t;
    t.translate(20, 180);
    t.scale(perMm, -perMm);
    {
        QPainter painter(&image);
        PaintDrawing(painter, drawing, t, perMm);
    }
    // Searches 0.4 mm, or 16 pixels, above and below the line. The two lines are 60 pixels apart,
    // so neither window can reach the other line.
    auto across = [&](DrawingPoint p) {
        const QPointF at = t.map(QPointF(p.x, p.y));
        return StrokeAcross(image, qRound(at.x()), qRound(at.y() - 0.4 * perMm), qRound(at.y() + 0.4 * perMm),
                            perMm);
    };
    return {across(kOnCut), across(kOnMark), {}};
}

// The PDF's tile of the board, rendered by poppler at 1200 dpi around each line.
CutAndMark FromPdf()
{
    const Drawing drawing = FixtureDrawing(LengthUnit::Inch);
    const PagedDocument doc = Paginate("fixture", {}, {drawing}, Paper::Letter, 0.4);
    const PaintedBytes pdf = PdfBytes(doc);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("fixture.pdf"));
    if (!pdf.done() || !WriteAll(path, pdf.bytes)) return {{}, {}, QStringLiteral("no PDF")};
    // The pages hold whole pieces, laid out anew: the board's points are found on its page.
    const TiledDrawing* boardPart = nullptr;
    const DrawingPiece* board = nullptr;
    for (const auto& p : doc.parts) {
        for (const auto& piece : p.drawing.pieces) {
            if (piece.id == "board") {
                boardPart = &p;
                board = &piece;
            }
        }
    }
    if (!board) return {{}, {}, QStringLiteral("no board")};
    const TiledDrawing& part = *boardPart;
    const PageTiling& g = part.tiling;
    // The outline's corners (0, 0) and (4, 0), and the mark line's ends, where they went.
    const auto& outline = std::get<DrawingPolyline>(board->elements[0].shape).points;
    const auto& mark = std::get<DrawingLine>(board->elements[1].shape);
    const auto along = [](DrawingPoint a, DrawingPoint b, double t) {
        return DrawingPoint {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
    };
    const DrawingPoint onCut = along(outline[0], outline[1], kOnCut.x / 4);
    const DrawingPoint onMark = along(mark.from, mark.to, kOnMark.x / 4);
    constexpr double dpi = 1200;
    constexpr double perMm = dpi / 25.4;
    auto across = [&](DrawingPoint p) -> Seen {
        for (int r = 1; r <= g.rows; ++r) {
            for (int c = 1; c <= g.columns; ++c) {
                const PageTile tile = g.tile(r, c);
                if (p.x < tile.area.minX + 0.1 || p.x > tile.area.maxX - 0.1 || p.y < tile.area.minY + 0.1
                    || p.y > tile.area.maxY - 0.1)
                    continue;
                const DrawingPoint mm = g.toPageMm(tile, p);
                const QString prefix = dir.filePath(QStringLiteral("crop"));
                const int page = part.firstPage + tile.number - 1;
                const int x = qRound(mm.x * perMm);
                const int y = qRound((mm.y - 1) * perMm);
                QProcess render;
                render.start(QStringLiteral("pdftoppm"),
                             {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-f"),
                              QString::number(page), QStringLiteral("-l"), QString::number(page),
                              QStringLiteral("-x"), QString::number(x - 20), QStringLiteral("-y"),
                              QString::number(y), QStringLiteral("-W"), QStringLiteral("41"),
                              QStringLiteral("-H"), QString::number(qRound(2 * perMm)),
                              QStringLiteral("-singlefile"), path, prefix});
                if (!render.waitForFinished(60000) || render.exitCode() != 0) return {};
                const QImage crop(prefix + QStringLiteral(".ppm"));
                return StrokeAcross(crop, 20, 0, crop.height() - 1, perMm);
            }
        }
        return {};
    };
    return {across(onCut), across(onMark), {}};
}

// The group's stroke and width in the SVG around the first element that draws through the
// point; widths are in drawing units there.
CutAndMark FromSvg()
{
    const Drawing drawing = FixtureDrawing(LengthUnit::Inch);
    const double mmPerUnit = MillimetresPerUnit(drawing.unit);
    QXmlStreamReader xml(SvgBytes(drawing));
    CutAndMark result;
    // State carried from one element to the next: the stroke and width of the latest group that
    // named a stroke. A shape is credited with them when it is reached.
    QString stroke;
    double width = 0;
    auto seen = [&] {
        Seen s;
        const QColor colour(stroke);
        s.colour = {static_cast<std::uint8_t>(colour.red()), static_cast<std::uint8_t>(colour.green()),
                    static_cast<std::uint8_t>(colour.blue())};
        // An inch fixture states its widths in inches, so they are multiplied by 25.4 before they
        // are compared with the table.
        s.widthMm = width * mmPerUnit;
        s.found = colour.isValid();
        return s;
    };
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement()) continue;
        const QXmlStreamAttributes a = xml.attributes();
        if (xml.name() == QLatin1String("g") && a.hasAttribute(QLatin1String("stroke"))) {
            stroke = a.value(QLatin1String("stroke")).toString();
            width = a.value(QLatin1String("stroke-width")).toDouble();
        }
        // The board's outline: a polygon from (0, 0) along y = 0 (flipped).
        if (xml.name() == QLatin1String("polygon") && !result.cut.found
            && a.value(QLatin1String("points")).startsWith(QLatin1String("0,0 4,0"))) {
            result.cut = seen();
        }
        // The SVG has y pointing down, so the mark line at y = 1.5 is written as -1.5. That value
        // is exact in binary, which makes the plain comparison sound.
        if (xml.name() == QLatin1String("line") && !result.mark.found
            && a.value(QLatin1String("y1")).toDouble() == -kOnMark.y
            && a.value(QLatin1String("y2")).toDouble() == -kOnMark.y) {
            result.mark = seen();
        }
    }
    // A parse error also ends the loop above, so it is passed on here; otherwise a cut-off file
    // would look like one without the lines.
    if (xml.hasError()) result.error = xml.errorString();
    return result;
}

// The colours of the AutoCAD index the table may use, on a white sheet.
std::optional<Rgb> IndexColour(int index)
{
    // Index 7 is drawn black or white depending on the background, so black is right only for a
    // white sheet. Any other index gives nothing, and the table test fails on it.
    switch (index) {
    case 1:
        return Rgb {255, 0, 0};
    case 5:
        return Rgb {0, 0, 255};
    case 6:
        return Rgb {255, 0, 255};
    case 7:
        return Rgb {0, 0, 0};
    }
    return std::nullopt;
}

// What ezdxf says each entity is drawn with, its layer's settings resolved.
CutAndMark FromDxf()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("fixture.dxf"));
    if (!WriteAll(path, QByteArray::fromStdString(DxfBytes(FixtureDrawing(LengthUnit::Inch)))))
        return {{}, {}, QStringLiteral("not written")};
    CutAndMark result;
    QString entity;
    for (const QString& line : ReadDxf(path)) {
        const QStringList f = line.split(QLatin1Char(' '));
        if (f[0] == QLatin1String("error")) result.error = line;
        // ReadDxf gives an entity's line first and its PEN line after it, so the entity is kept
        // until the pen that belongs to it arrives.
        if (f[0] != QLatin1String("PEN")) {
            entity = line;
            continue;
        }
        Seen s;
        // The PEN line holds the colour index and then the width in hundredths of a millimetre, so
        // 35 means 0.35 mm. A missing field reads as 0, which is not a listed index, and the
        // entity then counts as not found.
        const std::optional<Rgb> colour = IndexColour(f.value(1).toInt());
        s.found = colour.has_value();
        if (colour) s.colour = *colour;
        s.widthMm = f.value(2).toInt() / 100.0;
        // The entities are recognised by their coordinates as text: the outline runs from (0, 0)
        // to (4, 0), and the mark line ends at (4, 1.5) with both ends at y = 1.5.
        if (entity.startsWith(QLatin1String("POLY")) && entity.contains(QLatin1String(" 1 0.0 0.0 4.0 0.0"))
            && !result.cut.found)
            result.cut = s;
        if (entity.startsWith(QLatin1String("LINE")) && entity.endsWith(QLatin1String(" 1.5 4.0 1.5"))
            && !result.mark.found)
            result.mark = s;
    }
    return result;
}

// Used only in failure messages, where it keeps the default width and colour of a line that was
// not found from looking like a measurement.
QString Describe(const Seen& s)
{
    return s.found ? QStringLiteral("%1 mm %2").arg(s.widthMm).arg(QString::fromStdString(s.colour.hex()))
                   : QStringLiteral("nothing");
}

}  // namespace

using Reader = CutAndMark (*)();
// Lets a function pointer be a test column, so that each format is one row with its own reader.
Q_DECLARE_METATYPE(Reader)

class StylesTest : public QObject {
    Q_OBJECT

private slots:
    void cutAndMarkDiffer();
    void formatsDrawTheTable_data();
    void formatsDrawTheTable();
};

// A mark must never pass for a cut, on paper or in a cutter's program.
void StylesTest::cutAndMarkDiffer()
{
    const LineStyle& cut = StyleOf(DrawingRole::Cut);
    const LineStyle& mark = StyleOf(DrawingRole::Mark);
    // The width alone has to tell the two apart, as on a print without colour: a mark of 0.2 mm
    // asks for a cut of at least 0.3 mm.
    QVERIFY(cut.widthMm >= 1.5 * mark.widthMm);
    QVERIFY(cut.colour != mark.colour);
    QVERIFY(cut.dxfColour != mark.dxfColour);
    QVERIFY(QString::fromLatin1(cut.layer) != QString::fromLatin1(mark.layer));
    QVERIFY(QString::fromLatin1(cut.svgClass) != QString::fromLatin1(mark.svgClass));
    // Every DXF weight is one the format knows, and the colour shown is the index's own.
    for (const LineStyle& style : LineStyles()) {
        // DXF lineweights are whole hundredths of a millimetre taken from this fixed list; a value
        // between two entries is not a valid weight.
        const int standard[] = {0,  5,  9,  13, 15, 18, 20,  25,  30,  35, 40,
                                50, 53, 60, 70, 80, 90, 100, 106, 120, 140};
        QVERIFY(std::find(std::begin(standard), std::end(standard), style.dxfLineweight)
                != std::end(standard));
        QVERIFY(IndexColour(style.dxfColour).has_value());
        QCOMPARE(IndexColour(style.dxfColour)->hex(), style.colour.hex());
        // Rounded because a width such as 0.35 has no exact binary form. Text styles are exempt,
        // so their two widths may differ.
        if (style.kind != LineKind::Text) QCOMPARE(qRound(style.widthMm * 100), style.dxfLineweight);
    }
}

void StylesTest::formatsDrawTheTable_data()
{
    QTest::addColumn<Reader>("read");
    QTest::addColumn<double>("widthTolerance");  // mm
    QTest::addColumn<int>("colourTolerance");  // per channel
    // The two pixel readers need some slack: 0.02 mm is a little under one pixel at their
    // resolutions. The SVG and the DXF state their values as numbers, so only the rounding of the
    // conversion to millimetres is allowed for, and the colours must match exactly.
    QTest::newRow("preview") << Reader(&FromPreview) << 0.02 << 8;
    QTest::newRow("pdf") << Reader(&FromPdf) << 0.02 << 8;
    QTest::newRow("svg") << Reader(&FromSvg) << 1e-9 << 0;
    QTest::newRow("dxf") << Reader(&FromDxf) << 1e-9 << 0;
}

void StylesTest::formatsDrawTheTable()
{
    QFETCH(Reader, read);
    QFETCH(double, widthTolerance);
    QFETCH(int, colourTolerance);
    const CutAndMark seen = read();
    QVERIFY2(seen.error.isEmpty(), qPrintable(seen.error));
    // The cases point into seen, which has to outlive the loop.
    const std::pair<const Seen*, const LineStyle*> cases[] = {{&seen.cut, &StyleOf(DrawingRole::Cut)},
                                                              {&seen.mark, &StyleOf(DrawingRole::Mark)}};
    for (const auto& [s, style] : cases) {
        const QString what = QStringLiteral("%1: drawn %2, the table says %3 mm %4")
                                 .arg(QLatin1String(style->svgClass), Describe(*s))
                                 .arg(style->widthMm)
                                 .arg(QString::fromStdString(style->colour.hex()));
        // Checked before width and colour, so a missing line is reported as missing and not as one
        // of zero width.
        QVERIFY2(s->found, qPrintable(what));
        QVERIFY2(std::abs(s->widthMm - style->widthMm) <= widthTolerance, qPrintable(what));
        const bool close = std::abs(s->colour.r - style->colour.r) <= colourTolerance
                           && std::abs(s->colour.g - style->colour.g) <= colourTolerance
                           && std::abs(s->colour.b - style->colour.b) <= colourTolerance;
        QVERIFY2(close, qPrintable(what));
    }
}

QTEST_MAIN(StylesTest)
#include "styles.moc"
