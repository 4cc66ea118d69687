#include <QComboBox>
#include <QDoubleSpinBox>
#include <QSpinBox>
#include <QTest>

#include <sstream>

#include "analysis/TraceMapping.h"
#include "app/build-window/PerformancePage.h"
#include "drawing/FluxPicture.h"
#include "tables/BuildSettings.h"
#include "tools/orvanta-build/BuildTool.h"

using namespace orvanta;
using optics::Receiver;
using optics::Surface;

// Lets the test table carry the unit, since addColumn and QFETCH need a type known to Qt's
// meta-type system. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(tables::LengthUnit)

namespace {

// A failed QCOMPARE returns from this helper only: the test is marked as failed, but its caller
// goes on. The optional receiver fields are compared with ==, so even a difference in the last bit
// fails.
void CompareTraces(const optics::TraceSettings& a, const optics::TraceSettings& b)
{
    QCOMPARE(a.diameter, b.diameter);
    QCOMPARE(a.focalLength, b.focalLength);
    QCOMPARE(a.surface, b.surface);
    QCOMPARE(a.segments, b.segments);
    QCOMPARE(a.petals, b.petals);
    QCOMPARE(a.aperture, b.aperture);
    QCOMPARE(a.sunAngle, b.sunAngle);
    QCOMPARE(a.trackingErrorDeg, b.trackingErrorDeg);
    QCOMPARE(a.slopeErrorMrad, b.slopeErrorMrad);
    QCOMPARE(a.receiver, b.receiver);
    QCOMPARE(a.receiverHeight, b.receiverHeight);
    QCOMPARE(a.receiverSize, b.receiverSize);
    QCOMPARE(a.potHeight, b.potHeight);
    QCOMPARE(a.irradiance, b.irradiance);
    QCOMPARE(a.reflectance, b.reflectance);
    QCOMPARE(a.rays, b.rays);
    QCOMPARE(a.seed, b.seed);
    QCOMPARE(a.threads, b.threads);
    QCOMPARE(a.fluxGrid, b.fluxGrid);
}

// The trace orvanta-build flux paints: a picture format that keeps what it is handed.
optics::TraceSettings CommandTrace(const QStringList& args, bool& ran)
{
    optics::TraceSettings traced;
    tools::FileFormat png = tools::NamedFormat("png", tools::FormatUse::Picture);
    png.render = [&](const tools::PictureRequest& q) {
        traced = q.trace;
        ran = true;
        return std::string("picture");
    };
    // The ray count must equal the one set on the page, because CompareTraces checks it. The row's
    // own arguments follow, with the subcommand and the dish's sizes last.
    std::vector<std::string> a = {"--format", "png", "--output", "-", "--rays", "100000"};
    for (const QString& s : args) a.push_back(s.toStdString());
    std::ostringstream out, err;
    // The left side of && is evaluated first, so render has had its chance to set ran before it is
    // read. The result is true only if the tool returned 0 and the picture was asked for.
    ran = tools::RunBuildTool(a, ".", out, err, {png}) == 0 && ran;
    return traced;
}

}  // namespace

class MappingTest : public QObject {
    Q_OBJECT

private slots:
    void pageFluxPictureAndCommandTraceAlike_data();
    void pageFluxPictureAndCommandTraceAlike();
    void defaultsAreTakenInMetres();
};

void MappingTest::pageFluxPictureAndCommandTraceAlike_data()
{
    QTest::addColumn<tables::LengthUnit>("unit");
    QTest::addColumn<double>("diameter");
    QTest::addColumn<double>("depth");
    QTest::addColumn<int>("receiver");  // in the page's list: disc, square, ball, pot
    QTest::addColumn<double>("size");  // 0: left to the dish
    QTest::addColumn<double>("slope");
    QTest::addColumn<double>("tracking");
    QTest::addColumn<QStringList>("args");  // the same, typed for orvanta-build
    // The two dishes whose default receiver once differed in the last bit.
    QTest::newRow("36 x 9 in, pot") << tables::LengthUnit::Inch << 36.0 << 9.0 << 3 << 0.0 << 0.0 << 0.0
                                    << QStringList {"--receiver", "pot", "--surface", "petals",
                                                    "flux",       "36",  "9"};
    QTest::newRow("7 x 1.1 ft, disc")
        << tables::LengthUnit::Foot << 7.0 << 1.1 << 0 << 0.0 << 0.0 << 0.0
        << QStringList {"--unit", "ft", "--surface", "petals", "flux", "7", "1.1"};
    // The one row with a given receiver size and non-zero errors, so it shows that these values
    // arrive alike from both sides. The 120 is in millimetres, as the dish is.
    QTest::newRow("900 x 230 mm, ball with errors")
        << tables::LengthUnit::Millimetre << 900.0 << 230.0 << 2 << 120.0 << 2.5 << 0.5
        << QStringList {"--unit",
                        "mm",
                        "--receiver",
                        "ball",
                        "--receiver-size",
                        "120",
                        "--slope-error",
                        "2.5",
                        "--tracking-error",
                        "0.5",
                        "--surface",
                        "petals",
                        "flux",
                        "900",
                        "230"};
}

void MappingTest::pageFluxPictureAndCommandTraceAlike()
{
    QFETCH(tables::LengthUnit, unit);
    QFETCH(double, diameter);
    QFETCH(double, depth);
    QFETCH(int, receiver);
    QFETCH(double, size);
    QFETCH(double, slope);
    QFETCH(double, tracking);
    QFETCH(QStringList, args);

    PerformancePage page;  // never shown: nothing is traced
    tables::BuildSettings dish;
    dish.diameter = diameter;
    dish.depth = depth;
    dish.unit = unit;
    page.setDish(dish);
    page.cboReceiver()->setCurrentIndex(receiver);
    // A size of 0 leaves the box alone, so the receiver follows from the dish, as it does when the
    // command gets no --receiver-size.
    if (size > 0) page.txtReceiverSize()->setValue(size);
    page.txtSlopeError()->setValue(slope);
    page.txtTrackingError()->setValue(tracking);
    page.txtRays()->setValue(100000);
    // The surface is passed in here rather than set on the page, which is why the arguments of
    // each row name petals too.
    const optics::TraceSettings shown = page.traceSettings(Surface::petals);

    bool ran = false;
    const optics::TraceSettings painted = CommandTrace(args, ran);
    // Stops here if nothing was painted; otherwise the comparison would run against default
    // settings.
    QVERIFY(ran);
    CompareTraces(shown, painted);

    // The picture outlines the receiver the trace had, in the unit shown.
    const double scale = 1 / analysis::MetresPerUnit(unit);
    // The trace is in metres and the view in the unit shown: a 120 mm ball is 0.12 m, and a scale
    // of 1000 brings it back to 120.
    QCOMPARE(drawing::FluxViewOf(painted, {}, {}, scale).receiverSize, *painted.receiverSize * scale);
}

// A receiver left to the dish is D/6 of the diameter in metres, its pot 0.75 of that, at the
// focus in metres: the tracer's own defaults, so that a trace without them is the same.
void MappingTest::defaultsAreTakenInMetres()
{
    tables::BuildSettings dish;
    dish.diameter = 36;
    dish.depth = 9;
    analysis::TraceOptions pot;
    pot.receiver = Receiver::pot;
    pot.rays = 20000;
    const optics::TraceSettings t = analysis::TraceSettingsFor(tables::CheckedSettings::Of(dish), pot);
    const double metres = 36 * 0.0254;
    // The order matters for this dish: a sixth taken before the metres is another double.
    QVERIFY(36.0 / 6 * 0.0254 != metres / 6);
    QCOMPARE(*t.receiverSize, metres / 6);
    QCOMPARE(*t.potHeight, 0.75 * (metres / 6));
    // The 9 is the focal length, which for this dish happens to equal the depth: 36 x 36 / (16 x
    // 9) = 9 inches, or 0.2286 m.
    QCOMPARE(*t.receiverHeight, 9 * 0.0254);

    // The copy keeps the seed and the ray count, so the two traces differ only in whether these
    // three values are given or left to the tracer.
    optics::TraceSettings unset = t;
    unset.receiverSize.reset();
    unset.potHeight.reset();
    unset.receiverHeight.reset();
    const optics::TraceResult a = optics::Trace(t), b = optics::Trace(unset);
    QCOMPARE(a.onReceiver, b.onReceiver);
    QCOMPARE(a.flux.wPerM2, b.flux.wPerM2);
    QCOMPARE(drawing::FluxViewOf(unset, b, {}).receiverSize, drawing::FluxViewOf(t, a, {}).receiverSize);
}

// The page holds combo and spin boxes, and widgets need the application object that this macro
// creates.
QTEST_MAIN(MappingTest)
#include "mapping.moc"
