#include <QtTest>

#include <QXmlStreamReader>

#include <cmath>

#include "DishSettings.h"
#include "tables/BuildSettings.h"
#include "sheets/DrawingSet.h"
#include "drawing/DrawingFile.h"

using namespace orvanta::tables;
using namespace orvanta::sheets;
using namespace orvanta::drawing;

Q_DECLARE_METATYPE(orvanta::tables::BuildSettings)

namespace {

// Every number in every attribute of every element reads back as a finite value.
bool SvgIsSound(const QByteArray& svg, QString& why)
{
    QXmlStreamReader xml(svg);
    int groups = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement()) continue;
        groups += xml.name() == QLatin1String("g");
        for (const auto& a : xml.attributes()) {
            const QString v = a.value().toString();
            if (v.contains(QLatin1String("nan"), Qt::CaseInsensitive)
                || v.contains(QLatin1String("inf"), Qt::CaseInsensitive)) {
                why = a.name().toString() + QLatin1Char('=') + v;
                return false;
            }
        }
    }
    if (xml.hasError()) why = xml.errorString();
    return !xml.hasError() && groups > 0;
}

}  // namespace

// The limits of every setting the tables accept: each drawing is made in each format, or,
// for a PDF past the page limit, refused with the reason; never a crash or a broken file.
class ExtremesTest : public QObject {
    Q_OBJECT

private slots:
    void everySettingAtItsLimits_data();
    void everySettingAtItsLimits();
};

void ExtremesTest::everySettingAtItsLimits_data()
{
    QTest::addColumn<BuildSettings>("settings");
    QTest::newRow("smallest dish") << Dish(1, 1, 2);
    QTest::newRow("widest, flattest") << Dish(32766, 1, 1000);
    QTest::newRow("narrowest, deepest") << Dish(1, 32766, 1000);
    BuildSettings most = Dish(36, 9, 1000);
    most.pieces = 64;
    most.petals = 360;
    most.stations = 10000;
    most.hole = 17.99;
    most.thickness = 17.99;
    most.seam = 50 / 25.4;
    QTest::newRow("every option at its top") << most;
    BuildSettings fewest = Dish(36, 9, 2);
    fewest.petals = 3;
    fewest.stations = 2;
    fewest.unit = LengthUnit::Metre;
    fewest.overlap = 0.05;
    fewest.paper = Paper::A0;
    QTest::newRow("every option at its bottom, metres") << fewest;
    BuildSettings deep = Dish(10, 30, 40);
    deep.unit = LengthUnit::Foot;
    deep.seam = 0.1;
    QTest::newRow("rim angle past 90 degrees, feet") << deep;
}

void ExtremesTest::everySettingAtItsLimits()
{
    QFETCH(BuildSettings, settings);
    QVERIFY(!CheckSettings(settings));
    for (DrawingKind kind :
         {DrawingKind::Rib, DrawingKind::Rings, DrawingKind::Petal, DrawingKind::Template}) {
        const auto svg = DrawingFileBytes(FileKind::Svg, kind, settings, ".");
        QVERIFY(svg.done());
        QString why;
        QVERIFY2(SvgIsSound(svg.bytes, why), qPrintable(why));
        const auto dxf = DrawingFileBytes(FileKind::Dxf, kind, settings, ".");
        QVERIFY(dxf.done() && dxf.bytes.endsWith("EOF\n") && !dxf.bytes.contains("nan")
                && !dxf.bytes.contains("inf"));
        try {
            const auto pdf = DrawingFileBytes(FileKind::Pdf, kind, settings, ".");
            QVERIFY(pdf.done() && pdf.bytes.startsWith("%PDF-"));
            QVERIFY(MakeDocument(kind, settings, ".").pageCount <= kMaxPages);
        } catch (const TooManyPages& refused) {
            const PagedDocument doc = MakeDocument(kind, settings, ".");
            QVERIFY(doc.pageCount > kMaxPages);
            QVERIFY2(QByteArray(refused.what()).contains(QByteArray::number(qlonglong(doc.pageCount))),
                     refused.what());
        }
    }
}

QTEST_MAIN(ExtremesTest)
#include "extremes.moc"
