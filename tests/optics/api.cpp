#include <QtTest>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <stdexcept>

#include "optics/Optics.h"
#include "optics/Search.h"

using namespace orvanta::optics;

namespace {

TraceSettings dish(Surface surface)
{
    TraceSettings s;
    s.diameter = 1;
    s.focalLength = 0.5;
    s.surface = surface;
    s.receiverSize = 0.04;
    s.rays = 200000;
    s.seed = 5;
    s.fluxGrid = 0;
    return s;
}

double interceptOf(TraceSettings s)
{
    return Trace(s).intercept;
}

// Share of the reflected rays in the spot histogram's bin that holds the given half size.
double edgeBinShare(const TraceResult& r, double half)
{
    for (std::size_t i = 0; i < r.spots.counts.size(); ++i)
        if (r.spots.lowerEdge(i) <= half && half < r.spots.upperEdge(i))
            return static_cast<double>(r.spots.counts[i]) / r.reflected;
    return 0;
}

}  // namespace

class ApiTest : public QObject {
    Q_OBJECT

private slots:
    void catchCurveIsTheInterceptOfEachSize_data();
    void catchCurveIsTheInterceptOfEachSize();
    void segmentsFor_data();
    void segmentsFor();
    void petalsFor();
    void unreachableShare();
    void bestReceiverHeight();
    void cancelStopsEarly();
    void progressReachesTheEnd();
    void refusedSettings_data();
    void refusedSettings();
};

// A deep dish (rim angle 103 degrees: rim light goes down through the focal plane and
// meets the dish again) and the 36 x 9 in dish, on every surface and receiver kind.
void ApiTest::catchCurveIsTheInterceptOfEachSize_data()
{
    QTest::addColumn<int>("surface");
    QTest::addColumn<int>("receiver");
    QTest::addColumn<double>("diameter");
    QTest::addColumn<double>("focalLength");
    QTest::addColumn<double>("slopeError");
    const char* const surfaces[] = {"smooth", "rings", "petals", "facets"};
    const char* const receivers[] = {"disc", "square", "ball", "pot"};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            QTest::addRow("%s, %s, deep", surfaces[i], receivers[j]) << i << j << 1.0 << 0.2 << 3.0;
    QTest::newRow("rings, pot, 36 x 9") << int(Surface::rings) << int(Receiver::pot) << 36.0 << 9.0 << 0.0;
    QTest::newRow("petals, disc, 36 x 9")
        << int(Surface::petals) << int(Receiver::disc) << 36.0 << 9.0 << 0.0;
}

void ApiTest::catchCurveIsTheInterceptOfEachSize()
{
    QFETCH(int, surface);
    QFETCH(int, receiver);
    QFETCH(double, diameter);
    QFETCH(double, focalLength);
    QFETCH(double, slopeError);
    TraceSettings s = dish(Surface(surface));
    s.diameter = diameter;
    s.focalLength = focalLength;
    s.receiver = Receiver(receiver);
    s.slopeErrorMrad = slopeError;
    s.receiverSize = diameter / 12;
    s.potHeight = diameter / 8;  // the pot keeps its height as its diameter changes
    s.rays = 100000;
    const TraceResult once = Trace(s);
    const std::vector<double> sizes {diameter / 400, diameter / 100, diameter / 40, diameter / 12,
                                     diameter / 4};
    const std::vector<double> curve = CatchCurve(once, sizes);
    QCOMPARE(curve.size(), sizes.size());
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        s.receiverSize = sizes[i];
        const double direct = interceptOf(s);
        // The same rays: only the ones in the bin at the receiver's edge can differ.
        const double slack = edgeBinShare(once, sizes[i] / 2) + 1e-12;
        QVERIFY2(std::fabs(curve[i] - direct) <= slack,
                 qPrintable(QString("W %1: %2 against %3").arg(sizes[i]).arg(curve[i]).arg(direct)));
        if (i > 0) QVERIFY(curve[i] >= curve[i - 1]);
    }
    QVERIFY(curve.front() < curve.back());
    // Sizes in any order read the same.
    const std::vector<double> backwards = CatchCurve(once, {sizes.rbegin(), sizes.rend()});
    QVERIFY(std::equal(curve.rbegin(), curve.rend(), backwards.begin(), backwards.end()));
    // The spot sizes read off the same rays: a receiver of size d90 catches 90 %.
    if (std::isfinite(once.d90)) {
        QVERIFY(CatchCurve(once, {once.d90})[0] >= 0.9 - edgeBinShare(once, once.d90 / 2));
        QVERIFY(CatchCurve(once, {0.99 * once.d90})[0] < 0.9);
    } else {
        QVERIFY(CatchCurve(once, {1e3 * diameter})[0] < 0.9);
    }
}

// The answer reaches the share and the even count below it does not.
void ApiTest::segmentsFor_data()
{
    QTest::addColumn<double>("percent");
    QTest::newRow("50 %") << 50.0;
    QTest::newRow("90 %") << 90.0;
}

// The bound on traces grows with the logarithm of the answer: for 40 segments it is 2 * 6 + 2 =
// 14, where trying 2, 4, ... 40 in turn takes 20.
void ApiTest::segmentsFor()
{
    QFETCH(double, percent);
    TraceSettings s = dish(Surface::rings);
    const SearchResult r = SegmentsFor(percent, s);
    QVERIFY(r.found);
    // Above 2, so that the count two lower, traced below, is still a valid one.
    QVERIFY(r.value % 2 == 0 && r.value > 2);
    s.segments = r.value;
    QCOMPARE(interceptOf(s), r.intercept);
    QVERIFY(100 * r.intercept >= percent);
    s.segments = r.value - 2;
    QVERIFY(100 * interceptOf(s) < percent);
    // Doubling up to the bracket and halving it: far fewer traces than counts tried in turn.
    QVERIFY(r.traces <= 2 * std::ceil(std::log2(r.value)) + 2);
}

void ApiTest::petalsFor()
{
    TraceSettings s = dish(Surface::petals);
    s.receiverSize = 0.06;
    const SearchResult r = PetalsFor(80, s);
    QVERIFY(r.found);
    // Petals step by one and two are refused, so the answer must leave room for one petal fewer.
    QVERIFY(r.value > 3);
    s.petals = r.value;
    QVERIFY(100 * interceptOf(s) >= 80);
    s.petals = r.value - 1;
    QVERIFY(100 * interceptOf(s) < 80);
}

// A disc smaller than the smooth dish's own spot is never filled, however fine the rings.
void ApiTest::unreachableShare()
{
    TraceSettings s = dish(Surface::rings);
    s.receiverSize = 0.002;
    s.rays = 20000;
    const SearchResult r = SegmentsFor(99, s);
    QVERIFY(!r.found);
    // Not found and cancelled are separate outcomes: here the search ran to its end without an
    // answer.
    QVERIFY(!r.cancelled);
}

// Petals are straight across, flatter than the paraboloid between their edges, so their
// light comes together below the design focus: 12 petals on the 36 x 9 in dish put 0.542
// of it on a 6 in disc at f = 9 in and 0.809 near 8.4 in.
void ApiTest::bestReceiverHeight()
{
    TraceSettings s = dish(Surface::petals);
    s.diameter = 36;
    s.focalLength = 9;
    s.petals = 12;
    s.receiverSize = 6;
    s.rays = 400000;
    const BestHeight best = BestReceiverHeight(s);
    QVERIFY(!best.cancelled);
    QVERIFY2(std::fabs(best.givenIntercept - 0.542) < 0.003,
             qPrintable(QString::number(best.givenIntercept)));
    QVERIFY2(best.height > 8.3 && best.height < 8.5, qPrintable(QString::number(best.height)));
    QVERIFY2(std::fabs(best.intercept - 0.809) < 0.005, qPrintable(QString::number(best.intercept)));
    QVERIFY(best.traces < 70);
    // The same rays a little above and below catch less.
    s.receiverHeight = best.height;
    QCOMPARE(interceptOf(s), best.intercept);
    for (double dh : {-0.05, 0.05}) {
        s.receiverHeight = best.height + dh;
        QVERIFY(interceptOf(s) < best.intercept);
    }
}

void ApiTest::cancelStopsEarly()
{
    TraceSettings s = dish(Surface::facets);
    s.rays = 200000000;
    s.threads = 2;
    int calls = 0;
    TraceControl control;
    control.progress = [&](double) { return ++calls < 2; };
    const TraceResult r = Trace(s, control);
    QVERIFY(r.cancelled);
    QVERIFY(r.rays < s.rays / 10);
    QVERIFY(r.rays % kRaysPerBlock == 0);

    std::atomic<bool> stop {true};
    const TraceResult none = Trace(s, {nullptr, &stop});
    QVERIFY(none.cancelled);
    QVERIFY(none.rays < s.rays / 10);

    const SearchResult search = SegmentsFor(90, s, {nullptr, &stop});
    QVERIFY(search.cancelled);
    QVERIFY(!search.found);
    const BestHeight best = BestReceiverHeight(s, {nullptr, &stop});
    QVERIFY(best.cancelled);
    QCOMPARE(best.traces, 1);
}

void ApiTest::progressReachesTheEnd()
{
    TraceSettings s = dish(Surface::rings);
    s.rays = 40 * kRaysPerBlock;
    // Below any share, so a first report of 0 still counts as rising.
    double last = -1;
    bool rising = true;
    TraceControl control;
    control.progress = [&](double share) {
        rising = rising && share >= last;
        last = share;
        return true;
    };
    const TraceResult r = Trace(s, control);
    QVERIFY(!r.cancelled);
    QVERIFY(rising);
    QCOMPARE(last, 1.0);
    QCOMPARE(r.rays, s.rays);
}

void ApiTest::refusedSettings_data()
{
    QTest::addColumn<int>("which");
    QTest::newRow("odd segments") << 0;
    QTest::newRow("too many segments") << 1;
    QTest::newRow("two petals") << 2;
    QTest::newRow("square petals") << 3;
    QTest::newRow("no rays") << 4;
    QTest::newRow("negative slope error") << 5;
    QTest::newRow("zero focal length") << 6;
    QTest::newRow("receiver of size 0") << 7;
    QTest::newRow("reflectance above 1") << 8;
}

void ApiTest::refusedSettings()
{
    QFETCH(int, which);
    TraceSettings s = dish(Surface::rings);
    switch (which) {
    case 0:
        s.segments = 15;
        break;
    case 1:
        s.segments = 1002;
        break;
    case 2:
        s.surface = Surface::petals;
        s.petals = 2;
        break;
    case 3:
        s.surface = Surface::petals;
        s.aperture = Aperture::square;
        break;
    case 4:
        s.rays = 0;
        break;
    case 5:
        s.slopeErrorMrad = -1;
        break;
    case 6:
        s.focalLength = 0;
        break;
    case 7:
        s.receiverSize = 0.0;
        break;
    case 8:
        s.reflectance = 1.5;
        break;
    }
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, Trace(s));
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, ComputeSurfaceQuality(s));
}

// The class is declared in a source file, so its moc output must be included after it for the
// program to link.
QTEST_APPLESS_MAIN(ApiTest)
#include "api.moc"
