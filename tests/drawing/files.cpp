#include <QtTest>

#include <QBuffer>
#include <QFile>
#include <QPdfWriter>
#include <QProcess>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <cmath>
#include <map>

#include "DrawingFixture.h"
#include "DrawingReaders.h"
#include "PageImages.h"
#include "tables/BuildTables.h"
#include "sheets/DrawingSet.h"
#include "sheets/PagedDocument.h"
#include "drawing/FormatBytes.h"

using namespace orvanta::tables;
using namespace orvanta::sheets;
using namespace orvanta::drawing;

Q_DECLARE_METATYPE(orvanta::tables::LengthUnit)
Q_DECLARE_METATYPE(orvanta::tables::Paper)

namespace {

// The element of the given name inside the group with the given id, as its attributes.
std::vector<QXmlStreamAttributes> ElementsInGroup(const QByteArray& svg, const QString& groupId,
                                                  const QString& element)
{
    std::vector<QXmlStreamAttributes> found;
    QXmlStreamReader xml(svg);
    int depthInGroup = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            if (depthInGroup > 0) {
                ++depthInGroup;
                if (xml.name() == element) found.push_back(xml.attributes());
            } else if (xml.name() == QLatin1String("g")
                       && xml.attributes().value(QLatin1String("id")) == groupId) {
                depthInGroup = 1;
            }
        } else if (xml.isEndElement() && depthInGroup > 0) {
            --depthInGroup;
        }
    }
    return found;
}

std::vector<double> Numbers(QString text)
{
    text.replace(QLatin1Char(','), QLatin1Char(' '));
    std::vector<double> values;
    for (const auto& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        bool ok = false;
        const double v = word.toDouble(&ok);
        if (ok) values.push_back(v);
    }
    return values;
}

}  // namespace

class FilesTest : public QObject {
    Q_OBJECT

private slots:
    void svgOpensAtTrueSize_data();
    void svgOpensAtTrueSize();
    void svgKeepsCoordinatesAndGroups();
    void svgRibIsTheTable();
    void dxfReadsBackExactly_data();
    void dxfReadsBackExactly();
    void pdfPagesCarryTrueSizeSquareAndDrawing_data();
    void pdfPagesCarryTrueSizeSquareAndDrawing();
    void pdfCancelGivesNothing();
    void paintingTellsFailureFromCancel_data();
    void paintingTellsFailureFromCancel();
};

void FilesTest::svgOpensAtTrueSize_data()
{
    QTest::addColumn<LengthUnit>("unit");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<double>("mmPerSvgUnit");
    QTest::newRow("in") << LengthUnit::Inch << "in" << 25.4;
    QTest::newRow("mm") << LengthUnit::Millimetre << "mm" << 1.0;
    QTest::newRow("cm") << LengthUnit::Centimetre << "cm" << 10.0;
    QTest::newRow("m as mm") << LengthUnit::Metre << "mm" << 1.0;
    QTest::newRow("ft as in") << LengthUnit::Foot << "in" << 25.4;
}

void FilesTest::svgOpensAtTrueSize()
{
    QFETCH(LengthUnit, unit);
    QFETCH(QString, suffix);
    QFETCH(double, mmPerSvgUnit);
    const Drawing drawing = FixtureDrawing(unit);
    QXmlStreamReader xml(SvgBytes(drawing));
    QVERIFY(xml.readNextStartElement());
    QCOMPARE(xml.name(), QLatin1String("svg"));
    const QString width = xml.attributes().value(QLatin1String("width")).toString();
    const QString height = xml.attributes().value(QLatin1String("height")).toString();
    QVERIFY2(width.endsWith(suffix) && height.endsWith(suffix), qPrintable(width + " " + height));
    const std::vector<double> box = Numbers(xml.attributes().value(QLatin1String("viewBox")).toString());
    QCOMPARE(box.size(), std::size_t {4});
    // One viewBox unit must print as one drawing unit.
    const double mmPerUnit = MillimetresPerUnit(unit);
    QCOMPARE(width.chopped(suffix.size()).toDouble() * mmPerSvgUnit, box[2] * mmPerUnit);
    QCOMPARE(height.chopped(suffix.size()).toDouble() * mmPerSvgUnit, box[3] * mmPerUnit);
    // The whole drawing lies inside the box (y flipped).
    const DrawingExtents e = drawing.extents();
    QVERIFY(box[0] < e.minX && box[0] + box[2] > e.maxX);
    QVERIFY(box[1] < -e.maxY && box[1] + box[3] > -e.minY);
}

void FilesTest::svgKeepsCoordinatesAndGroups()
{
    const QByteArray svg = SvgBytes(FixtureDrawing());
    const auto polygons = ElementsInGroup(svg, QStringLiteral("board"), QStringLiteral("polygon"));
    QCOMPARE(polygons.size(), std::size_t {1});
    const std::vector<double> pts = Numbers(polygons[0].value(QLatin1String("points")).toString());
    const std::vector<double> expected = {0, 0, 4, 0, 4, -3, 0, -3};
    QCOMPARE(pts.size(), expected.size());
    for (std::size_t i = 0; i < pts.size(); ++i) QCOMPARE(pts[i] + 1, expected[i] + 1);

    // The arc is a true SVG arc from 10° to 260° about (6, 0), y flipped.
    const auto paths = ElementsInGroup(svg, QStringLiteral("sector"), QStringLiteral("path"));
    QCOMPARE(paths.size(), std::size_t {1});
    const QString d = paths[0].value(QLatin1String("d")).toString();
    QVERIFY2(d.contains(QLatin1String(" A ")), qPrintable(d));
    const std::vector<double> n = Numbers(d);  // M x y A r r rot large sweep x y
    QCOMPARE(n.size(), std::size_t {9});
    const double pi = std::acos(-1.0);
    QVERIFY(std::abs(n[0] - (6 + 2.5 * std::cos(10 * pi / 180))) < 1e-12);
    QVERIFY(std::abs(n[1] + 2.5 * std::sin(10 * pi / 180)) < 1e-12);
    QCOMPARE(n[2], 2.5);
    QCOMPARE(n[5], 1.0);  // 250° is the large arc
    QCOMPARE(n[6], 0.0);  // counter-clockwise with y up
    QVERIFY(std::abs(n[7] - (6 + 2.5 * std::cos(260 * pi / 180))) < 1e-12);
    QVERIFY(std::abs(n[8] + 2.5 * std::sin(260 * pi / 180)) < 1e-12);

    // Cut lines are stroked and never filled; text is read as written.
    QXmlStreamReader xml(svg);
    int cutGroups = 0;
    QString label;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement()) continue;
        if (xml.attributes().value(QLatin1String("class")) == QLatin1String("cut")) {
            ++cutGroups;
            QCOMPARE(xml.attributes().value(QLatin1String("fill")), QLatin1String("none"));
            QVERIFY(!xml.attributes().value(QLatin1String("stroke")).isEmpty());
        }
        if (xml.name() == QLatin1String("text")) label = xml.readElementText();
    }
    QCOMPARE(xml.error(), QXmlStreamReader::NoError);
    QCOMPARE(cutGroups, 2);
    QCOMPARE(label, QStringLiteral("board × 1 — 90°"));
}

// The rib's cut line goes through the table's joints to the last bit, y flipped.
void FilesTest::svgRibIsTheTable()
{
    BuildSettings s;
    s.diameter = 118;
    s.depth = 20;
    s.segments = 100;
    s.unit = LengthUnit::Centimetre;
    const QByteArray svg = SvgBytes(MakeRibDrawing(s, "."));
    QXmlStreamReader xml(svg);
    QVERIFY(xml.readNextStartElement());
    QVERIFY(xml.attributes().value(QLatin1String("width")).endsWith(QLatin1String("cm")));
    std::vector<double> points;
    bool inCut = false;
    while (!xml.atEnd() && points.empty()) {
        xml.readNext();
        if (!xml.isStartElement()) continue;
        if (xml.name() == QLatin1String("g"))
            inCut = xml.attributes().value(QLatin1String("class")) == QLatin1String("cut");
        if (inCut && (xml.name() == QLatin1String("polyline") || xml.name() == QLatin1String("polygon")))
            points = Numbers(xml.attributes().value(QLatin1String("points")).toString());
    }
    const auto ribs = ComputeRibs(s);
    // The joints, then the base line's two ends that close the board.
    QCOMPARE(points.size(), 2 * (ribs.size() + 1) + 4);
    QCOMPARE(points[0], ribs.front().r1);
    QCOMPARE(points[1], -ribs.front().y1);
    for (std::size_t j = 0; j < ribs.size(); ++j) {
        QVERIFY(points[2 * j + 2] == ribs[j].r2);
        QVERIFY(points[2 * j + 3] == -ribs[j].y2);
    }
}

void FilesTest::dxfReadsBackExactly_data()
{
    QTest::addColumn<LengthUnit>("unit");
    QTest::addColumn<int>("insunits");
    QTest::newRow("in") << LengthUnit::Inch << 1;
    QTest::newRow("ft") << LengthUnit::Foot << 2;
    QTest::newRow("mm") << LengthUnit::Millimetre << 4;
    QTest::newRow("cm") << LengthUnit::Centimetre << 5;
    QTest::newRow("m") << LengthUnit::Metre << 6;
}

void FilesTest::dxfReadsBackExactly()
{
    QFETCH(LengthUnit, unit);
    QFETCH(int, insunits);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("fixture.dxf"));
    QVERIFY(WriteAll(path, QByteArray::fromStdString(DxfBytes(FixtureDrawing(unit)))));
    const QStringList lines = ReadDxf(path);
    QVERIFY(!lines.isEmpty());
    std::map<QString, QStringList> first;
    QStringList layers;
    for (const auto& line : lines) {
        // Nothing for a reader to repair: owners of the OBJECTS, handles, tables.
        QVERIFY2(!line.startsWith(QLatin1String("error")) && !line.startsWith(QLatin1String("fix")),
                 qPrintable(line));
        const QString kind = line.section(QLatin1Char(' '), 0, 0);
        if (kind == QLatin1String("layer")) layers << line.section(QLatin1Char(' '), 1, 1);
        if (!first.count(kind)) first[kind] = line.split(QLatin1Char(' '));
    }
    QCOMPARE(first["units"].value(1).toInt(), insunits);
    for (const char* name : {"CUT", "MARK", "TEXT"}) QVERIFY(layers.contains(QLatin1String(name)));

    const QStringList arc = first["ARC"];
    QCOMPARE(arc.value(1), QStringLiteral("CUT"));
    const double expectedArc[] = {6, 0, 2.5, 10, 260};
    for (int i = 0; i < 5; ++i)
        QVERIFY2(std::abs(arc.value(2 + i).toDouble() - expectedArc[i]) < 1e-9, qPrintable(arc.join(' ')));

    // The first polyline is the board, closed, through its exact corners.
    const QStringList poly = first["POLY"];
    QCOMPARE(poly.value(1), QStringLiteral("CUT"));
    QCOMPARE(poly.value(2), QStringLiteral("1"));
    const double corners[] = {0, 0, 4, 0, 4, 3, 0, 3};
    QCOMPARE(poly.size(), 3 + 8);
    for (int i = 0; i < 8; ++i) QVERIFY(std::abs(poly.value(3 + i).toDouble() - corners[i]) < 1e-9);

    QCOMPARE(first["LINE"].value(1), QStringLiteral("MARK"));
    QCOMPARE(first["TEXT"].value(1), QStringLiteral("TEXT"));
    QCOMPARE(first["TEXT"].mid(2).join(' '), QStringLiteral("board × 1 — 90°"));
    // The text style names a TrueType font; the degree sign is the control code every CAD
    // program knows, not a code point some leave as "\U+00B0".
    QVERIFY2(first["font"].value(2).endsWith(QLatin1String(".ttf")), qPrintable(first["font"].join(' ')));
    QVERIFY(ReadAll(path).contains("90%%d"));
}

void FilesTest::pdfPagesCarryTrueSizeSquareAndDrawing_data()
{
    QTest::addColumn<LengthUnit>("unit");
    QTest::addColumn<double>("scale");  // fixture coordinates are multiplied by this
    QTest::addColumn<Paper>("paper");
    QTest::addColumn<int>("pages");  // of the drawing, after the map's
    QTest::newRow("in on letter") << LengthUnit::Inch << 1.0 << Paper::Letter << 1;
    // The board tiled alone on two, the sector whole where one of them holds no drawing.
    QTest::newRow("cm on a4, 2 x 1") << LengthUnit::Centimetre << 8.0 << Paper::A4 << 2;
}

void FilesTest::pdfPagesCarryTrueSizeSquareAndDrawing()
{
    QFETCH(LengthUnit, unit);
    QFETCH(double, scale);
    QFETCH(Paper, paper);
    QFETCH(int, pages);
    Drawing drawing = FixtureDrawing(unit);
    // Scale the board's outline only; it is the part the test looks for.
    auto& outline = std::get<DrawingPolyline>(drawing.pieces[0].elements[0].shape);
    for (auto& p : outline.points) p = {p.x * scale, p.y * scale};
    const double overlap = 10 / MillimetresPerUnit(unit);
    const PagedDocument doc = Paginate("fixture", {}, {drawing}, paper, overlap);
    QCOMPARE(doc.pageCount, pages + 1);

    const PaintedBytes pdf = PdfBytes(doc);
    QVERIFY(pdf.done());
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("fixture.pdf"));
    QVERIFY(WriteAll(path, pdf.bytes));
    const std::vector<QImage> images = RenderPdf(path, dir.path());
    QCOMPARE(int(images.size()), pages + 1);

    const double side = CalibrationSquareMm(unit);
    for (int page = 1; page <= pages; ++page) {
        const TiledDrawing* part = doc.partOf(page + 1);
        QVERIFY(part);
        const PageTiling& g = part->tiling;
        const QImage& image = images[static_cast<std::size_t>(page)];
        QCOMPARE(image.width(), qRound(PixelsFromMm(g.paperWidthMm)));
        const auto square = FindSquare(image, side);
        QVERIFY2(square.has_value(), qPrintable(QStringLiteral("no square on page %1").arg(page)));
        QVERIFY2(std::abs(square->width - side) < 0.1 && std::abs(square->height - side) < 0.1,
                 qPrintable(
                     QStringLiteral("page %1: %2 x %3 mm").arg(page).arg(square->width).arg(square->height)));

        // The board's left edge (x = 0) is printed where the tiling puts it, on the pages that
        // show it, along the middle of the board's height.
        if (part->drawing.pieces.front().id != "board") continue;
        const PageTile tile = g.printed[static_cast<std::size_t>(page + 1 - part->firstPage)];
        const double boardMidY = 1.0 * scale;  // clear of the mark line at 1.5
        if (tile.area.minX > 0 || tile.area.minY > boardMidY || tile.area.maxY < boardMidY) continue;
        const DrawingPoint at = g.toPageMm(tile, {0, boardMidY});
        const auto runs = DarkRuns(image, true, qRound(PixelsFromMm(at.y)), qRound(PixelsFromMm(at.x - 2)),
                                   qRound(PixelsFromMm(at.x + 2)));
        QVERIFY2(!runs.empty(), qPrintable(QStringLiteral("no edge on page %1").arg(page)));
        QVERIFY2(std::abs(MmFromPixels(runs.front()) - at.x) < 0.2,
                 qPrintable(QStringLiteral("page %1: edge at %2 mm, expected %3")
                                .arg(page)
                                .arg(MmFromPixels(runs.front()))
                                .arg(at.x)));
    }
}

void FilesTest::pdfCancelGivesNothing()
{
    Drawing drawing = FixtureDrawing(LengthUnit::Centimetre);
    auto& outline = std::get<DrawingPolyline>(drawing.pieces[0].elements[0].shape);
    for (auto& p : outline.points) p = {p.x * 10, p.y * 10};
    const PagedDocument doc = Paginate("fixture", {}, {drawing}, Paper::A4, 1);
    QVERIFY(doc.pageCount > 3);
    int seen = 0;
    const PaintedBytes pdf = PdfBytes(doc, [&](int done, int total) {
        seen = done;
        return done < 2 && total == doc.pageCount;
    });
    QVERIFY(pdf.result == PaintResult::Cancelled);
    QVERIFY(pdf.bytes.isEmpty());
    QCOMPARE(seen, 2);
}

void FilesTest::paintingTellsFailureFromCancel_data()
{
    QTest::addColumn<bool>("withProgress");
    QTest::newRow("no progress") << false;
    QTest::newRow("progress") << true;
}

// A device that cannot be painted is a failure, never taken for the user's Cancel; a working
// one with a progress that goes on is done.
void FilesTest::paintingTellsFailureFromCancel()
{
    QFETCH(bool, withProgress);
    const PagedDocument doc = Paginate("fixture", {}, {FixtureDrawing()}, Paper::Letter, 0.4);
    int calls = 0;
    const PageProgress goOn = [&](int, int) { return ++calls > 0; };
    // As a print to a file in a folder that went away.
    QTemporaryDir dir;
    QPdfWriter unwritable(dir.filePath(QStringLiteral("gone/x.pdf")));
    QCOMPARE(PaintPages(unwritable, doc, withProgress ? goOn : PageProgress()), PaintResult::Failed);

    QByteArray bytes;
    QBuffer good(&bytes);
    QVERIFY(good.open(QIODevice::WriteOnly));
    QPdfWriter fine(&good);
    calls = 0;
    QCOMPARE(PaintPages(fine, doc, goOn), PaintResult::Done);
    QCOMPARE(calls, doc.pageCount);
}

QTEST_MAIN(FilesTest)
#include "files.moc"
