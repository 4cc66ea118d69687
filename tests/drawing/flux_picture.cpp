#include <QtTest>

#include <QGuiApplication>
#include <QImage>
#include <QXmlStreamReader>

#include <cmath>
#include <map>

#include "drawing/FluxPicture.h"
#include "optics/Optics.h"

using namespace orvanta::drawing;
using orvanta::optics::Receiver;

Q_DECLARE_METATYPE(orvanta::optics::Receiver)

namespace {

constexpr int kCells = 51;
constexpr double kExtent = 2.0;
constexpr double kPeak = 640e3;  // W/m^2 in the middle cell
constexpr double kSpread = 0.35;

double CellCentre(int i)
{
    return -kExtent / 2 + (i + 0.5) * kExtent / kCells;
}

// A round spot on the axis: every cell's value known here, not from the picture.
double Spot(double x, double y)
{
    return kPeak * std::exp(-(x * x + y * y) / (2 * kSpread * kSpread));
}

FluxView SpotView(Receiver receiver, double size = 1.0, double radius90 = 0.6)
{
    FluxView view;
    view.map.n = kCells;
    view.map.extent = kExtent;
    view.map.wPerM2.resize(kCells * kCells);
    for (int iy = 0; iy < kCells; ++iy)
        for (int ix = 0; ix < kCells; ++ix)
            view.map.wPerM2[iy * kCells + ix] = Spot(CellCentre(ix), CellCentre(iy));
    view.receiver = receiver;
    view.receiverSize = size;
    view.radius90 = radius90;
    view.unit = QStringLiteral("m");
    return view;
}

QPointF ToPicture(double x, double y)
{
    const QRectF plot = FluxPlotArea();
    return {plot.left() + (x / kExtent + 0.5) * plot.width(),
            plot.bottom() - (y / kExtent + 0.5) * plot.height()};
}

QRgb At(const QImage& image, QPointF p)
{
    return image.pixel(static_cast<int>(std::floor(p.x())), static_cast<int>(std::floor(p.y())));
}

int Distance(QRgb a, QRgb b)
{
    return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
}

bool Cyan(QRgb c)
{
    return qBlue(c) > 180 && qGreen(c) > 150 && qRed(c) < 110;
}

bool White(QRgb c)
{
    return qRed(c) > 225 && qGreen(c) > 225 && qBlue(c) > 225;
}

// Whether a pixel of the wanted kind lies within two pixels of p along the direction d.
template <typename Test>
bool NearAlong(const QImage& image, QPointF p, QPointF d, Test test)
{
    for (double t = -2.5; t <= 2.5; t += 0.5)
        if (test(At(image, p + t * d))) return true;
    return false;
}

// Share of points around a circle of radius r (map units) about the axis that meet the test.
template <typename Test>
double ShareOnCircle(const QImage& image, double r, Test test)
{
    const int samples = 144;
    int hits = 0;
    for (int k = 0; k < samples; ++k) {
        const double a = 2 * M_PI * (k + 0.5) / samples;
        if (NearAlong(image, ToPicture(r * std::cos(a), r * std::sin(a)), QPointF(std::cos(a), -std::sin(a)),
                      test))
            ++hits;
    }
    return hits / double(samples);
}

struct SvgItem {
    QString name;
    QXmlStreamAttributes attributes;
    QString group;  // id of the enclosing group, if any
    QString text;
};

std::vector<SvgItem> ReadSvg(const QByteArray& svg, QString* error)
{
    std::vector<SvgItem> items;
    QXmlStreamReader xml(svg);
    QStringList groups;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            SvgItem item {
                xml.name().toString(), xml.attributes(), groups.isEmpty() ? QString() : groups.last(), {}};
            if (item.name == QLatin1String("g"))
                groups.push_back(item.attributes.value(QLatin1String("id")).toString());
            if (item.name == QLatin1String("text")) item.text = xml.readElementText();
            items.push_back(item);
        } else if (xml.isEndElement() && xml.name() == QLatin1String("g")) {
            groups.pop_back();
        }
    }
    if (xml.hasError()) *error = xml.errorString();
    return items;
}

double Number(const SvgItem& item, const char* name)
{
    return item.attributes.value(QLatin1String(name)).toDouble();
}

QString Attr(const SvgItem& item, const char* name)
{
    return item.attributes.value(QLatin1String(name)).toString();
}

const SvgItem* WithId(const std::vector<SvgItem>& items, const QString& id)
{
    for (const auto& item : items)
        if (Attr(item, "id") == id) return &item;
    return nullptr;
}

QString Hex(QRgb c)
{
    return QStringLiteral("#%1").arg(c & 0xffffff, 6, 16, QLatin1Char('0'));
}

// The fill of the map rect covering a point, or nothing when the background shows there.
QString MapFillAt(const std::vector<SvgItem>& items, QPointF p)
{
    for (const auto& item : items) {
        if (item.group != QLatin1String("map") || item.name != QLatin1String("rect")) continue;
        const QRectF r(Number(item, "x"), Number(item, "y"), Number(item, "width"), Number(item, "height"));
        if (r.contains(p)) return Attr(item, "fill");
    }
    return {};
}

}  // namespace

class FluxPictureTest : public QObject {
    Q_OBJECT

private slots:
    void pngShowsTheSpotInTheBarsColours();
    void pngOutlinesReceiverAndNinetyCircle_data();
    void pngOutlinesReceiverAndNinetyCircle();
    void svgCarriesTheSameMapAndOutlines_data();
    void svgCarriesTheSameMapAndOutlines();
    void svgBarScaleRunsToThePeak();
    void pictureOfATrace();
    void emptyMapAndNoCircle();
    void logColourScale_data();
    void logColourScale();
    void longCaptionKeepsToThePicture_data();
    void longCaptionKeepsToThePicture();
    void potShowsTheWallAndTheBottom();
    void potWithALitLid();
    void pictureOfAPotsTrace();
};

void FluxPictureTest::pngShowsTheSpotInTheBarsColours()
{
    const QImage image = QImage::fromData(FluxPng(SpotView(Receiver::disc)), "PNG");
    QVERIFY(!image.isNull());
    QCOMPARE(image.size(), QSize(kFluxPictureWidth, kFluxPictureHeight));

    // The bar: the peak's colour at its top, none at its bottom, lighter all the way up.
    const QRectF bar = FluxBarArea();
    const double bx = bar.center().x();
    const QRgb barTop = At(image, {bx, bar.top() + 1});
    const QRgb barBottom = At(image, {bx, bar.bottom() - 1});
    QVERIFY(Distance(barTop, FluxColour(1)) <= 6);
    QVERIFY(Distance(barBottom, FluxColour(0)) <= 6);
    int previous = -1;
    for (double y = bar.bottom() - 2; y > bar.top() + 2; y -= bar.height() / 20) {
        const int grey = qGray(At(image, {bx, y}));
        QVERIFY2(grey >= previous, qPrintable(QStringLiteral("bar darker at y=%1").arg(y)));
        previous = grey;
    }

    // The hot centre has the bar's top colour; the corners its bottom.
    QCOMPARE(At(image, ToPicture(0.004, 0.004)), FluxColour(1));
    QVERIFY(Distance(At(image, ToPicture(-0.97, 0.97)), barBottom) <= 6);

    // Cells away from the centre show their own share of the peak, placed with y upwards:
    // the map of a spot moved up is not the map of the spot moved down.
    // (Cells clear of the outline at r = 0.5 and the circle at r = 0.6.)
    for (auto [ix, iy] : {std::pair {10, 12}, {18, 22}, {30, 22}, {35, 22}, {35, 40}, {10, 40}, {25, 2}}) {
        const double x = CellCentre(ix), y = CellCentre(iy);
        QCOMPARE(At(image, ToPicture(x, y)), FluxColour(Spot(x, y) / kPeak));
    }
    FluxView shifted = SpotView(Receiver::disc);
    for (int iy = 0; iy < kCells; ++iy)
        for (int ix = 0; ix < kCells; ++ix)
            shifted.map.wPerM2[iy * kCells + ix] = Spot(CellCentre(ix), CellCentre(iy) - 0.3);
    const QImage up = QImage::fromData(FluxPng(shifted), "PNG");
    QCOMPARE(At(up, ToPicture(0.004, 0.3 + 0.004)), FluxColour(1));
    const double hottest = Spot(0, CellCentre(33) - 0.3);  // the cell nearest y = 0.3
    QCOMPARE(At(up, ToPicture(0, CellCentre(17))), FluxColour(Spot(0, CellCentre(17) - 0.3) / hottest));
}

void FluxPictureTest::pngOutlinesReceiverAndNinetyCircle_data()
{
    QTest::addColumn<Receiver>("receiver");
    QTest::addColumn<bool>("round");
    QTest::addColumn<double>("size");
    QTest::newRow("disc") << Receiver::disc << true << 1.2;
    QTest::newRow("ball") << Receiver::ball << true << 1.2;
    QTest::newRow("pot") << Receiver::pot << true << 1.2;
    QTest::newRow("square") << Receiver::square << false << 1.2;
    // As a trace makes it: the map as wide as the receiver, the outline on the map's edge.
    QTest::newRow("disc filling the map") << Receiver::disc << true << kExtent;
    QTest::newRow("square filling the map") << Receiver::square << false << kExtent;
}

void FluxPictureTest::pngOutlinesReceiverAndNinetyCircle()
{
    QFETCH(Receiver, receiver);
    QFETCH(bool, round);
    QFETCH(double, size);
    const double radius90 = 0.45;
    const QImage image = QImage::fromData(FluxPng(SpotView(receiver, size, radius90)), "PNG");
    QVERIFY(!image.isNull());

    const double onCircle = ShareOnCircle(image, size / 2, Cyan);
    // A square's sides touch the circle of half its side only at their middles.
    const bool squareCorner = NearAlong(image, ToPicture(size / 2, size / 2), QPointF(1, 0), Cyan);
    if (round) {
        QVERIFY2(onCircle > 0.95, qPrintable(QString::number(onCircle)));
        QVERIFY(!squareCorner);
    } else {
        QVERIFY2(onCircle < 0.5, qPrintable(QString::number(onCircle)));
        QVERIFY(squareCorner);
        for (double t : {-0.4, 0.0, 0.3}) {
            QVERIFY(NearAlong(image, ToPicture(size / 2, t), QPointF(1, 0), Cyan));
            QVERIFY(NearAlong(image, ToPicture(t, -size / 2), QPointF(0, 1), Cyan));
        }
    }
    // The receiver that catches 90 %, of the traced one's kind, is dashed: much of it drawn,
    // not all, and nowhere near the outline; a square's is a square of side d90.
    if (round) {
        const double dashed = ShareOnCircle(image, radius90, White);
        QVERIFY2(dashed > 0.4 && dashed < 0.95, qPrintable(QString::number(dashed)));
    } else {
        int drawn = 0, tried = 0;
        for (double t = -0.9 * radius90; t <= 0.9 * radius90; t += radius90 / 20, ++tried)
            drawn += NearAlong(image, ToPicture(radius90, t), QPointF(1, 0), White);
        QVERIFY2(drawn > 0.4 * tried && drawn < tried, qPrintable(QString("%1 of %2").arg(drawn).arg(tried)));
    }
    if (round) QVERIFY(ShareOnCircle(image, (radius90 + size / 2) / 2, White) < 0.05);
}

void FluxPictureTest::svgCarriesTheSameMapAndOutlines_data()
{
    QTest::addColumn<Receiver>("receiver");
    QTest::newRow("disc") << Receiver::disc;
    QTest::newRow("square") << Receiver::square;
}

void FluxPictureTest::svgCarriesTheSameMapAndOutlines()
{
    QFETCH(Receiver, receiver);
    const double size = 1.2, radius90 = 0.45;
    const QByteArray svg = FluxSvg(SpotView(receiver, size, radius90));
    QString error;
    const auto items = ReadSvg(svg, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QVERIFY(!items.empty());
    QCOMPARE(items.front().name, QStringLiteral("svg"));
    QCOMPARE(Number(items.front(), "width"), double(kFluxPictureWidth));
    QCOMPARE(Number(items.front(), "height"), double(kFluxPictureHeight));

    QCOMPARE(MapFillAt(items, ToPicture(0.004, 0.004)), Hex(FluxColour(1)));
    QVERIFY(MapFillAt(items, ToPicture(-0.97, 0.97)).isEmpty());
    // A cell at a known share within one step of the 256 the SVG keeps.
    const double x = CellCentre(33), y = CellCentre(20);
    const QString fill = MapFillAt(items, ToPicture(x, y));
    QVERIFY(!fill.isEmpty());
    const double share = Spot(x, y) / kPeak;
    bool matched = false;
    for (int level = -1; level <= 1; ++level)
        matched |= fill == Hex(FluxColour((std::round(share * 255) + level) / 255));
    QVERIFY2(matched, qPrintable(fill));

    const QRectF plot = FluxPlotArea();
    const double scale = plot.width() / kExtent;
    const SvgItem* outline = WithId(items, QStringLiteral("receiver"));
    QVERIFY(outline);
    if (receiver == Receiver::square) {
        QCOMPARE(outline->name, QStringLiteral("rect"));
        QCOMPARE(Number(*outline, "width"), size * scale);
        QCOMPARE(Number(*outline, "x"), plot.center().x() - size / 2 * scale);
    } else {
        QCOMPARE(outline->name, QStringLiteral("circle"));
        QCOMPARE(Number(*outline, "r"), size / 2 * scale);
        QCOMPARE(Number(*outline, "cx"), plot.center().x());
        QCOMPARE(Number(*outline, "cy"), plot.center().y());
    }
    const SvgItem* circle = WithId(items, QStringLiteral("circle90"));
    QVERIFY(circle);
    if (receiver == Receiver::square)
        QCOMPARE(Number(*circle, "width"), 2 * radius90 * scale);
    else
        QCOMPARE(Number(*circle, "r"), radius90 * scale);
    QVERIFY(!Attr(*circle, "stroke-dasharray").isEmpty());

    // The bar's gradient runs from the map's dark at the bottom to the peak's colour at the top.
    const SvgItem* bar = WithId(items, QStringLiteral("bar"));
    QVERIFY(bar);
    QCOMPARE(Attr(*bar, "fill"), QStringLiteral("url(#ramp)"));
    std::vector<QString> stops;
    for (const auto& item : items)
        if (item.name == QLatin1String("stop")) stops.push_back(Attr(item, "stop-color"));
    QVERIFY(stops.size() >= 2);
    QCOMPARE(stops.front(), Hex(FluxColour(0)));
    QCOMPARE(stops.back(), Hex(FluxColour(1)));
}

void FluxPictureTest::svgBarScaleRunsToThePeak()
{
    QString error;
    const auto items = ReadSvg(FluxSvg(SpotView(Receiver::disc)), &error);
    QVERIFY(error.isEmpty());
    const QRectF bar = FluxBarArea();
    // Tick labels right of the bar, read back as numbers at their heights.
    std::map<double, double> ticks;  // value -> y
    bool unitShown = false;
    for (const auto& item : items) {
        if (item.name != QLatin1String("text")) continue;
        unitShown |= item.text == QStringLiteral("kW/m²");
        if (Number(item, "x") <= bar.right()) continue;
        bool ok = false;
        const double v = item.text.toDouble(&ok);
        if (ok) ticks[v] = Number(item, "y");
    }
    QVERIFY(unitShown);
    QVERIFY2(ticks.size() >= 3, qPrintable(QString::number(ticks.size())));
    QCOMPARE(ticks.begin()->first, 0.0);
    QVERIFY(ticks.rbegin()->first <= kPeak / 1000);
    QVERIFY(ticks.rbegin()->first > kPeak / 1000 / 2);
    // Each label sits at its value's height on a bar whose top is the peak in kW/m^2.
    for (const auto& [value, y] : ticks) {
        const double expected = bar.bottom() - value / (kPeak / 1000) * bar.height();
        QVERIFY2(std::abs(y - expected) < 8, qPrintable(QStringLiteral("%1 at %2").arg(value).arg(y)));
    }
    // And the peak in words.
    bool peakShown = false;
    for (const auto& item : items) peakShown |= item.text == QStringLiteral("peak 640 kW/m²");
    QVERIFY(peakShown);
}

void FluxPictureTest::pictureOfATrace()
{
    orvanta::optics::TraceSettings s;
    s.diameter = 1.5;
    s.focalLength = 0.6;
    s.surface = orvanta::optics::Surface::smooth;
    s.receiverSize = 0.05;
    s.rays = 100000;
    s.fluxGrid = 41;
    const auto result = orvanta::optics::Trace(s);
    const FluxView view = FluxViewOf(s, result, QStringLiteral("m"));
    QCOMPARE(view.receiverSize, 0.05);
    QCOMPARE(view.radius90, result.d90 / 2);
    QCOMPARE(view.map.n, 41);
    const FluxView inMm = FluxViewOf(s, result, QStringLiteral("mm"), 1000);
    QCOMPARE(inMm.map.extent, 50.0);
    QCOMPARE(inMm.receiverSize, 50.0);
    QCOMPARE(inMm.radius90, result.d90 * 500);
    QCOMPARE(inMm.map.wPerM2, result.flux.wPerM2);
    // The caption names the dish, its surface, the receiver and the rays, in the picture's unit.
    QCOMPARE(inMm.caption, QStringLiteral("D 1500 mm, f 600 mm, smooth; disc 50 mm; 100000 rays"));
    s.surface = orvanta::optics::Surface::facets;
    s.receiver = Receiver::pot;
    s.potHeight = 0.04;
    s.receiverHeight = 0.55;
    QCOMPARE(
        FluxViewOf(s, result, QStringLiteral("m")).caption,
        QStringLiteral("D 1.5 m, f 0.6 m, facets, 16 segments, 12 petals; pot 0.05 m × 0.04 m at 0.55 m; "
                       "100000 rays"));

    // The smooth dish's spot is brightest on the axis.
    const QImage image = QImage::fromData(FluxPng(view), "PNG");
    const QRectF plot = FluxPlotArea();
    const QRgb centre = At(image, plot.center());
    QVERIFY(Distance(centre, FluxColour(0.8)) < Distance(FluxColour(0.8), FluxColour(0)));
    QVERIFY(qGray(centre) > qGray(At(image, plot.topLeft() + QPointF(3, 3))));
}

void FluxPictureTest::emptyMapAndNoCircle()
{
    FluxView view = SpotView(Receiver::disc);
    view.map = {};
    view.radius90 = std::numeric_limits<double>::infinity();
    const QImage image = QImage::fromData(FluxPng(view), "PNG");
    QVERIFY(!image.isNull());
    QString error;
    const auto items = ReadSvg(FluxSvg(view), &error);
    QVERIFY(error.isEmpty());
    QVERIFY(!WithId(items, QStringLiteral("circle90")));
    QVERIFY(!WithId(items, QStringLiteral("map")));
    bool said = false;
    for (const auto& item : items) said |= item.text == QStringLiteral("no flux map");
    QVERIFY(said);

    // A map of zeros keeps a bar and shows no hot spot.
    view = SpotView(Receiver::disc);
    std::fill(view.map.wPerM2.begin(), view.map.wPerM2.end(), 0.0);
    const QImage dark = QImage::fromData(FluxPng(view), "PNG");
    QCOMPARE(At(dark, FluxPlotArea().center()), FluxColour(0));
}

// The colours follow the flux's logarithm over three decades where asked, or by default where
// the peak exceeds 20 times the mean; a cell's colour is then of its decades below the peak.
void FluxPictureTest::logColourScale_data()
{
    QTest::addColumn<int>("scale");
    QTest::addColumn<double>("peakOverMean");
    QTest::addColumn<bool>("log");
    QTest::newRow("auto, peak 10 x the mean")
        << int(orvanta::analysis::FluxScale::automatic) << 10.0 << false;
    QTest::newRow("auto, peak 30 x the mean") << int(orvanta::analysis::FluxScale::automatic) << 30.0 << true;
    QTest::newRow("linear asked") << int(orvanta::analysis::FluxScale::linear) << 30.0 << false;
    QTest::newRow("log asked") << int(orvanta::analysis::FluxScale::log) << 10.0 << true;
}

void FluxPictureTest::logColourScale()
{
    QFETCH(int, scale);
    QFETCH(double, peakOverMean);
    QFETCH(bool, log);
    FluxView view = SpotView(Receiver::disc);
    const double top = *std::max_element(view.map.wPerM2.begin(), view.map.wPerM2.end());
    view.scale = static_cast<orvanta::analysis::FluxScale>(scale);
    view.meanWPerM2 = top / peakOverMean;
    QCOMPARE(LogColours(view), log);
    QString error;
    const auto items = ReadSvg(FluxSvg(view), &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    const double x = CellCentre(33), y = CellCentre(20);
    const double v = Spot(x, y) / top;
    const double share = log ? 1 + std::log10(v) / 3 : v;
    const QString fill = MapFillAt(items, ToPicture(x, y));
    bool matched = false;
    for (int level = -1; level <= 1; ++level)
        matched |= fill == Hex(FluxColour((std::round(share * 255) + level) / 255));
    QVERIFY2(matched, qPrintable(fill + " for " + QString::number(share)));
}

// A caption too long for one line is broken after a part; on a plane's picture the rest shares
// the title's line. Either way no text is cut by the picture's right edge.
void FluxPictureTest::longCaptionKeepsToThePicture_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QStringList>("lines");
    const QString shortOne =
        QStringLiteral("D 36 in, f 9 in, petals, 12 petals; disc 6 in at 9 in; 1000000 rays");
    QTest::newRow("fits") << shortOne << QStringList {shortOne, QStringLiteral("Flux in the receiver plane")};
    QTest::newRow("facets in mm")
        << QStringLiteral("D 900 mm, f 220.1 mm, facets, 16 segments, 12 petals; disc 150 mm at 220.1 mm; "
                          "1000000 rays")
        << QStringList {QStringLiteral("D 900 mm, f 220.1 mm, facets, 16 segments, 12 petals; disc 150 mm at "
                                       "220.1 mm;"),
                        QStringLiteral("1000000 rays · Flux in the receiver plane")};
}

void FluxPictureTest::longCaptionKeepsToThePicture()
{
    QFETCH(QString, caption);
    QFETCH(QStringList, lines);
    FluxView view = SpotView(Receiver::disc);
    view.caption = caption;
    QString error;
    const auto items = ReadSvg(FluxSvg(view), &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QStringList texts;
    for (const auto& item : items)
        if (item.name == QLatin1String("text")) texts << item.text;
    for (const QString& line : lines)
        QVERIFY2(texts.contains(line), qPrintable(line + " not in " + texts.join(" | ")));

    // Above the plot, the last columns hold no ink.
    const QImage image = QImage::fromData(FluxPng(view), "PNG");
    const QRgb paper = image.pixel(image.width() - 1, image.height() / 2);
    for (int y = 0; y < FluxPlotArea().top(); ++y)
        for (int x = image.width() - 3; x < image.width(); ++x)
            QVERIFY2(image.pixel(x, y) == paper, qPrintable(QStringLiteral("ink at %1,%2").arg(x).arg(y)));
}

namespace {

// A pot 1 across and 0.75 high: the wall brighter going up and twice as bright on its first
// half round; the bottom at a third of the wall's top within the rim; the lid at `lid` times
// the wall's top.
constexpr int kPotCells = 20, kAround = 63, kUp = 15;

double WallFlux(int iu, int iv)
{
    return kPeak * (iv + 1) / kUp * (iu < kAround / 2 ? 1 : 0.5);
}

FluxView PotView(double lid)
{
    FluxView view;
    view.receiver = Receiver::pot;
    view.receiverSize = 1;
    view.radius90 = 0.3;
    view.unit = QStringLiteral("m");
    orvanta::optics::PotFlux& p = view.pot;
    p.n = kPotCells;
    p.extent = 1;
    p.around = kAround;
    p.up = kUp;
    p.circumference = M_PI;
    p.height = 0.75;
    p.wPerM2.assign(2 * kPotCells * kPotCells + kAround * kUp, 0.0);
    for (int iy = 0; iy < kPotCells; ++iy)
        for (int ix = 0; ix < kPotCells; ++ix) {
            const double x = (ix + 0.5) / kPotCells - 0.5, y = (iy + 0.5) / kPotCells - 0.5;
            if (x * x + y * y >= 0.25) continue;
            p.wPerM2[iy * kPotCells + ix] = kPeak / 3;
            p.wPerM2[p.lidStart() + iy * kPotCells + ix] = lid * kPeak;
        }
    for (int iv = 0; iv < kUp; ++iv)
        for (int iu = 0; iu < kAround; ++iu) p.wPerM2[p.sideStart() + iv * kAround + iu] = WallFlux(iu, iv);
    view.lidShare = 0.02;
    return view;
}

// The middle of a wall cell in the picture.
QPointF WallPoint(const QRectF& side, int iu, int iv)
{
    return {side.left() + (iu + 0.5) / kAround * side.width(),
            side.bottom() - (iv + 0.5) / kUp * side.height()};
}

}  // namespace

// A pot's picture: the wall unrolled above the bottom, both within the plot and apart, on
// one colour scale whose top is the wall's peak, each map named; the wall runs round left to
// right and up bottom to top. A lid without light on its map is not drawn, its power told.
void FluxPictureTest::potShowsTheWallAndTheBottom()
{
    const FluxView view = PotView(0);
    const PotMapAreas areas = FluxPotAreas(view);
    QVERIFY(FluxPlotArea().contains(areas.side) && FluxPlotArea().contains(areas.bottom));
    QVERIFY(areas.lid.isEmpty());
    QVERIFY(areas.side.bottom() + 30 < areas.bottom.top());
    // The wall to scale: pi W around, 0.75 W up.
    QVERIFY(std::fabs(areas.side.width() / areas.side.height() - M_PI / 0.75) < 0.02);
    QVERIFY(std::fabs(areas.bottom.width() - areas.bottom.height()) < 1e-9);
    QCOMPARE(FluxViewPeak(view), kPeak);

    const QImage image = QImage::fromData(FluxPng(view), "PNG");
    QVERIFY(!image.isNull());
    for (auto [iu, iv] : {std::pair {3, kUp - 1}, {10, 0}, {40, kUp - 1}, {50, 7}, {62, 3}})
        QCOMPARE(At(image, WallPoint(areas.side, iu, iv)), FluxColour(WallFlux(iu, iv) / kPeak));
    const QPointF middle =
        areas.bottom.center() + QPointF(areas.bottom.width() / 8, areas.bottom.width() / 9);
    QCOMPARE(At(image, middle), FluxColour(1.0 / 3));
    QCOMPARE(At(image, areas.bottom.topLeft() + QPointF(3, 3)), FluxColour(0));
    // The outline of the pot is on the bottom, the 90 % circle dashed inside it.
    const QPointF c = areas.bottom.center();
    const double scale = areas.bottom.width();  // per metre
    int cyan = 0, white = 0;
    for (int k = 0; k < 72; ++k) {
        const double a = 2 * M_PI * (k + 0.5) / 72;
        const QPointF d(std::cos(a), -std::sin(a));
        cyan += NearAlong(image, c + 0.5 * scale * d, d, Cyan);
        white += NearAlong(image, c + 0.3 * scale * d, d, White);
    }
    QVERIFY2(cyan > 68, qPrintable(QString::number(cyan)));
    QVERIFY2(white > 25 && white < 70, qPrintable(QString::number(white)));

    QString error;
    const auto items = ReadSvg(FluxSvg(view), &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QVERIFY(WithId(items, QStringLiteral("side")) && WithId(items, QStringLiteral("bottom")));
    QVERIFY(!WithId(items, QStringLiteral("map")) && !WithId(items, QStringLiteral("lid")));
    int wallRects = 0, bottomRects = 0;
    for (const auto& item : items) {
        if (item.name != QLatin1String("rect")) continue;
        const QRectF r(Number(item, "x"), Number(item, "y"), Number(item, "width"), Number(item, "height"));
        if (item.group == QLatin1String("side")) wallRects += areas.side.contains(r.center());
        if (item.group == QLatin1String("bottom")) bottomRects += areas.bottom.contains(r.center());
    }
    QVERIFY(wallRects >= kUp && bottomRects >= kPotCells / 2);
    QStringList texts;
    for (const auto& item : items)
        if (item.name == QLatin1String("text")) texts << item.text;
    for (const QString& said :
         {QStringLiteral("Side wall, unrolled, seen from outside"), QStringLiteral("Bottom, from above"),
          QStringLiteral("Flux on the pot; lid not shown, 2.00 % of the power"),
          QStringLiteral("peak 640 kW/m²"), QStringLiteral("360")})
        QVERIFY2(texts.contains(said), qPrintable(said + " not in " + texts.join(" | ")));
}

// A lid with light is drawn beside the bottom, on the same scale: here it sets the top. A
// caption too long for one line takes two, broken after a part.
void FluxPictureTest::potWithALitLid()
{
    FluxView view = PotView(2);
    view.caption =
        QStringLiteral("D 900 mm, f 220.1 mm, facets, 16 segments, 12 petals; pot 150 mm × 112.5 mm "
                       "at 220.1 mm; 1000000 rays");
    const PotMapAreas areas = FluxPotAreas(view);
    QVERIFY(!areas.lid.isEmpty());
    QVERIFY(FluxPlotArea().contains(areas.lid));
    QVERIFY(!areas.lid.intersects(areas.bottom) && !areas.lid.intersects(areas.side));
    QCOMPARE(areas.lid.size(), areas.bottom.size());
    QCOMPARE(FluxViewPeak(view), 2 * kPeak);
    const QImage image = QImage::fromData(FluxPng(view), "PNG");
    QCOMPARE(At(image, WallPoint(areas.side, 3, kUp - 1)), FluxColour(0.5));
    QCOMPARE(At(image, areas.lid.center() + QPointF(areas.lid.width() / 8, 0)), FluxColour(1));
    QCOMPARE(At(image, areas.bottom.center() + QPointF(areas.bottom.width() / 8, 0)), FluxColour(1.0 / 6));
    QString error;
    const auto items = ReadSvg(FluxSvg(view), &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QVERIFY(WithId(items, QStringLiteral("lid")));
    bool named = false, told = false;
    for (const auto& item : items) {
        named |= item.text == QStringLiteral("Lid, from above");
        told |= item.text.contains(QStringLiteral("not shown"));
    }
    QVERIFY(named && !told);
    QStringList texts;
    for (const auto& item : items)
        if (item.name == QLatin1String("text")) texts << item.text;
    QVERIFY(texts.contains(QStringLiteral("D 900 mm, f 220.1 mm, facets, 16 segments, 12 petals;")));
    QVERIFY(texts.contains(QStringLiteral("pot 150 mm × 112.5 mm at 220.1 mm; 1000000 rays")));
}

// A traced pot's view: its faces' maps in the picture's unit, both lit.
void FluxPictureTest::pictureOfAPotsTrace()
{
    orvanta::optics::TraceSettings s;
    s.diameter = 0.9;
    s.focalLength = 0.225;
    s.receiver = Receiver::pot;
    s.receiverSize = 0.15;
    s.potHeight = 0.1;
    s.rays = 100000;
    s.fluxGrid = 41;
    const auto result = orvanta::optics::Trace(s);
    const FluxView view = FluxViewOf(s, result, QStringLiteral("mm"), 1000);
    QCOMPARE(view.pot.n, 41);
    QCOMPARE(view.pot.extent, 150.0);
    QCOMPARE(view.pot.height, 100.0);
    QVERIFY(std::fabs(view.pot.circumference - 150 * M_PI) < 1e-9);
    QCOMPARE(view.pot.wPerM2, result.potFlux.wPerM2);
    QCOMPARE(view.lidShare, result.powerLidW / result.powerW);
    const QImage image = QImage::fromData(FluxPng(view), "PNG");
    const PotMapAreas areas = FluxPotAreas(view);
    const auto lit = [&](const QRectF& box) {
        int count = 0;
        for (int y = int(box.top()) + 2; y < box.bottom() - 2; y += 2)
            for (int x = int(box.left()) + 2; x < box.right() - 2; x += 2) {
                const QRgb c = image.pixel(x, y);
                count += Distance(c, FluxColour(0)) > 30 && !Cyan(c) && !White(c);
            }
        return count;
    };
    QVERIFY2(lit(areas.side) > 100, qPrintable(QString::number(lit(areas.side))));
    QVERIFY2(lit(areas.bottom) > 100, qPrintable(QString::number(lit(areas.bottom))));
}

QTEST_MAIN(FluxPictureTest)
#include "flux_picture.moc"
