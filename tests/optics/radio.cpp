#include <QtTest>

#include <cmath>
#include <complex>
#include <functional>
#include <stdexcept>

#include "optics/GoldenSection.h"
#include "optics/MeasuredSurface.h"
#include "optics/Radio.h"
#include "Checks.h"

using namespace orvanta::optics;

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kC = 299792458;

double dB(double x)
{
    return 10 * std::log10(x);
}

// Dishes as measured, D across with focal length f, in metres. A cloud on rings with 1 mm of
// astigmatism (r^2 cos 2 theta at the rim) and 0.5 mm of coma along x, turned by turnDeg; or
// three ribs, each rippled by its own 0.4 mm sine.
enum class Measured { none, cloud, ribs };
std::shared_ptr<const MeasuredShape> measured(Measured kind, double D, double f, double turnDeg = 0)
{
    const double R = D / 2, turn = turnDeg * kPi / 180;
    if (kind == Measured::ribs) {
        std::vector<ProfileRib> ribs(3);
        for (int k = 0; k < 3; ++k)
            for (int i = 0; i <= 400; ++i) {
                const double r = R * i / 400;
                ribs[k].r.push_back(r);
                ribs[k].z.push_back(r * r / (4 * f) + 0.4e-3 * std::sin(2 * kPi * r / (0.06 + 0.02 * k)));
            }
        return MeasuredShape::FromProfile(ribs);
    }
    std::vector<std::array<double, 3>> points;
    for (int i = 1; i <= 30; ++i)
        for (int j = 0; j < 8 * i; ++j) {
            const double rho = i / 30.0, t = 2 * kPi * (j + 0.3 * i) / (8 * i), r = R * rho;
            const double z = r * r / (4 * f) + 1e-3 * rho * rho * std::cos(2 * t)
                             + 0.5e-3 * (3 * rho * rho * rho - 2 * rho) * std::cos(t);
            points.push_back({r * std::cos(t + turn), r * std::sin(t + turn), z});
        }
    return MeasuredShape::FromCloud(points, f, 10);
}

RadioSettings measuredDish(Measured kind, double D, double f, double hz, double turnDeg = 0)
{
    RadioSettings s;
    s.surface = Surface::measured;
    s.measured = measured(kind, D, f, turnDeg);
    s.diameter = 2 * s.measured->radius();
    s.focalLength = f;
    s.frequency = hz;
    return s;
}

RadioSettings dish(double D, double f, double hz)
{
    RadioSettings s;
    s.diameter = D;
    s.focalLength = f;
    s.frequency = hz;
    return s;
}

// f for a rim seen at theta0 from the focus: tan(theta0 / 2) = D / (4 f).
double focalFor(double D, double theta0Deg)
{
    return D / (4 * std::tan(theta0Deg * kPi / 360));
}

// Simpson's rule over [a, b] with n (even) intervals.
template <class F>
auto simpson(F f, double a, double b, int n)
{
    const double h = (b - a) / n;
    auto sum = f(a) + f(b);
    for (int i = 1; i < n; ++i) sum += (i % 2 ? 4.0 : 2.0) * f(a + i * h);
    return sum * (h / 3);
}

// The aperture efficiency of a cos^q feed on a smooth paraboloid, from the feed's side:
// cot^2(theta0/2) |int sqrt(G) tan(theta/2) e^(i k path(theta)) dtheta|^2 over the lit
// angles, path the change of the path along the ray at theta.
double feedSideEfficiency(double q, double theta0, const std::function<double(double)>& kPath = {})
{
    const double top = std::min(theta0, kPi / 2);
    const auto integrand = [&](double t) {
        const double c = std::max(0.0, std::cos(t));
        return std::polar(std::sqrt(2 * (q + 1) * std::pow(c, q)) * std::tan(t / 2), kPath ? kPath(t) : 0.0);
    };
    const std::complex<double> I = simpson(integrand, 0.0, top, 20000);
    return std::norm(I) / std::pow(std::tan(theta0 / 2), 2);
}

// Largest of g on [a, b] by golden section (g unimodal there); x at the peak in *at.
double goldenMax(const std::function<double(double)>& g, double a, double b, double* at = nullptr)
{
    const orvanta::optics::GoldenPeak peak =
        orvanta::optics::GoldenSectionPeak(g, a, b, [](double, double, int steps) { return steps < 80; });
    if (at) *at = peak.at;
    return peak.value;
}

// Root of g on [a, b] by bisection (g changes sign there).
double bisect(const std::function<double(double)>& g, double a, double b)
{
    const bool rising = g(a) < 0;
    for (int i = 0; i < 100; ++i) {
        const double m = (a + b) / 2;
        ((g(m) < 0) == rising ? a : b) = m;
    }
    return (a + b) / 2;
}

// The far field of a uniformly lit annulus (inner radius eps R) over its on-axis value, in
// u = k R sin(theta): the circle's Airy pattern less the hole's.
double annulusPattern(double u, double eps)
{
    const auto airy = [](double x) { return x == 0 ? 1.0 : 2 * std::cyl_bessel_j(1.0, x) / x; };
    const double e = (airy(u) - eps * eps * airy(eps * u)) / (1 - eps * eps);
    return e * e;
}

}  // namespace

class RadioTest : public QObject {
    Q_OBJECT

private slots:
    void idealGain_data();
    void idealGain();
    void feedOnSmoothDish_data();
    void feedOnSmoothDish();
    void bestAngleForQ2();
    void edgeIlluminationChoosesQ();
    void uniformAperture_data();
    void uniformAperture();
    void ruze_data();
    void ruze();
    void threeMetreDish();
    void ringsRmsAboutBestFit_data();
    void ringsRmsAboutBestFit();
    void petalsRmsAboutBestFit_data();
    void petalsRmsAboutBestFit();
    void petalsFeedBelowFocus_data();
    void petalsFeedBelowFocus();
    void defocus_data();
    void defocus();
    void mesh_data();
    void mesh();
    void convergence_data();
    void convergence();
    void measuredPlanesTurnWithTheDish();
    void patternMeetsTheOnAxisFigures_data();
    void patternMeetsTheOnAxisFigures();
    void searchesFindTheSmallestCount_data();
    void searchesFindTheSmallestCount();
    void segmentsForLossMatchesRuze();
    void invalidSettings_data();
    void invalidSettings();
};

void RadioTest::idealGain_data()
{
    QTest::addColumn<double>("diameter");
    QTest::addColumn<double>("published");
    QTest::newRow("1 m") << 1.0 << 17.810;
    QTest::newRow("2 m") << 2.0 << 23.831;
}

// (pi D / lambda)^2 at 1 GHz with an efficiency of 0.55, as published.
void RadioTest::idealGain()
{
    QFETCH(double, diameter);
    QFETCH(double, published);
    const RadioResult r = Radio(dish(diameter, 0.4 * diameter, 1e9));
    VERIFY_WITHIN(r.gainIdealDbi + dB(0.55), published, 0.0006);
    VERIFY_WITHIN(r.wavelength, kC / 1e9, 1e-12);
}

void RadioTest::feedOnSmoothDish_data()
{
    QTest::addColumn<double>("q");
    QTest::addColumn<double>("theta0Deg");
    QTest::newRow("q 2, 60 degrees") << 2.0 << 60.0;
    QTest::newRow("q 2.29, 61.5 degrees") << 2.29 << 61.5;
    QTest::newRow("q 6, 40 degrees") << 6.0 << 40.0;
    QTest::newRow("q 0.7, rim past 90 degrees") << 0.7 << 100.0;
    QTest::newRow("q 1, rim at 90 degrees") << 1.0 << 90.0;
}

// Illumination times spillover against the feed-side integral, and the spillover against
// the share of cos^q's power inside the rim, 1 - cos^(q+1)(theta0).
void RadioTest::feedOnSmoothDish()
{
    QFETCH(double, q);
    QFETCH(double, theta0Deg);
    const double theta0 = theta0Deg * kPi / 180;
    RadioSettings s = dish(1, focalFor(1, theta0Deg), 10e9);
    s.feedQ = q;
    const RadioResult r = Radio(s);
    VERIFY_WITHIN(r.edgeAngleDeg, theta0Deg, 1e-9);
    VERIFY_WITHIN(r.efficiencyIllumination * r.efficiencySpillover, feedSideEfficiency(q, theta0), 2e-5);
    const double inside = 1 - std::pow(std::max(0.0, std::cos(theta0)), q + 1);
    VERIFY_WITHIN(r.efficiencySpillover, inside, 1e-5);
    VERIFY_WITHIN(r.efficiencySurface, 1, 1e-9);
    VERIFY_WITHIN(r.gainDbi, r.gainSmoothDbi, 1e-6);
    if (theta0Deg == 60) {
        // The closed form for q = 2 and the published figure.
        const double h = theta0 / 2;
        const double closed =
            24 * std::pow(std::sin(h) * std::sin(h) + std::log(std::cos(h)), 2) / std::pow(std::tan(h), 2);
        VERIFY_WITHIN(r.efficiency, closed, 2e-6);
        VERIFY_WITHIN(r.efficiency, 0.8114, 5e-5);
    }
}

// The best aperture efficiency of the q = 2 feed: 0.829 at 66.0 degrees (f/D 0.385) with
// about -10.9 dB at the rim.
void RadioTest::bestAngleForQ2()
{
    const auto efficiencyAt = [](double theta0Deg) {
        RadioSettings s = dish(1, focalFor(1, theta0Deg), 3e9);
        s.feedQ = 2;
        return Radio(s).efficiency;
    };
    double best = 0;
    const double peak = goldenMax(efficiencyAt, 50, 80, &best);
    VERIFY_WITHIN(peak, 0.829, 5e-4);
    VERIFY_WITHIN(best, 66.0, 0.3);
    VERIFY_WITHIN(focalFor(1, best), 0.385, 0.002);
    RadioSettings s = dish(1, focalFor(1, best), 3e9);
    s.feedQ = 2;
    VERIFY_WITHIN(Radio(s).edgeIlluminationDb, -10.9, 0.05);
}

// The other way: -10.87 dB at the rim of a 66-degree dish asks for q = 2.
void RadioTest::edgeIlluminationChoosesQ()
{
    RadioSettings s = dish(1, focalFor(1, 66), 3e9);
    s.edgeIlluminationDb = -10.87;
    const RadioResult r = Radio(s);
    VERIFY_WITHIN(r.feedQ, 2, 0.01);
    VERIFY_WITHIN(r.edgeIlluminationDb, -10.87, 1e-9);
}

void RadioTest::uniformAperture_data()
{
    QTest::addColumn<double>("eps");  // blockage over diameter
    QTest::newRow("open") << 0.0;
    QTest::newRow("blocked 10 %") << 0.1;
    QTest::newRow("blocked 30 %") << 0.3;
}

// A hemispherical feed far above a shallow dish lights the aperture evenly (to 0.003 dB):
// the Airy pattern, 58.9 lambda/D degrees wide with its first sidelobe at -17.6 dB, and
// with a central blockage the annulus's pattern and (1 - eps^2)^2.
void RadioTest::uniformAperture()
{
    QFETCH(double, eps);
    const double D = 1, hz = 30e9, lambda = kC / hz;
    RadioSettings s = dish(D, 20 * D, hz);
    s.feedQ = 0;
    s.blockage = eps * D;
    const RadioResult r = Radio(s);

    const auto half = [&](double u) { return annulusPattern(u, eps) - 0.5; };
    const double uHalf = bisect(half, 0.5, 3.0);
    const double hpbw = 2 * std::asin(uHalf * lambda / (kPi * D)) * 180 / kPi;
    // The first null after the half-power point, then the sidelobe's peak after it.
    double uNull = 0;
    goldenMax([&](double u) { return -annulusPattern(u, eps); }, uHalf, uHalf + 3.5, &uNull);
    const double sidelobe =
        dB(goldenMax([&](double u) { return annulusPattern(u, eps); }, uNull, uNull + 3.5));

    QVERIFY(r.hpbwDeg && r.firstSidelobeDb);
    VERIFY_WITHIN(*r.hpbwDeg, hpbw, 2e-4 * hpbw);
    VERIFY_WITHIN(*r.firstSidelobeDb, sidelobe, 0.01);
    VERIFY_WITHIN(r.efficiencyBlockage, std::pow(1 - eps * eps, 2), 3e-4);
    if (eps == 0) {
        VERIFY_WITHIN(*r.hpbwDeg * D / lambda, 58.9, 0.1);
        VERIFY_WITHIN(*r.firstSidelobeDb, -17.6, 0.05);
    }
}

void RadioTest::ruze_data()
{
    QTest::addColumn<double>("lambda");
    QTest::addColumn<double>("kept");
    QTest::newRow("10 GHz") << 30e-3 << 0.984;
    QTest::newRow("30 GHz") << 10e-3 << 0.868;
    QTest::newRow("100 GHz") << 3e-3 << 0.206;
}

// A 0.3 mm rms random error keeps 0.984, 0.868 and 0.206 of the gain at 10, 30 and 100 GHz
// (published with the wavelengths rounded to 30, 10 and 3 mm).
void RadioTest::ruze()
{
    QFETCH(double, lambda);
    QFETCH(double, kept);
    RadioSettings s = dish(1, 0.4, kC / lambda);
    s.surfaceRms = 0.3e-3;
    const RadioResult r = Radio(s);
    VERIFY_WITHIN(r.efficiencySurface, kept, 5e-4);
    VERIFY_WITHIN(r.gainDbi - r.gainSmoothDbi, dB(r.efficiencySurface), 1e-12);
    VERIFY_WITHIN(r.surfaceRms, 0.3e-3, 1e-12);
    VERIFY_WITHIN(r.ruzeLossDb, -dB(kept), -dB(1 - 5e-4 / kept));
}

// A 3 m dish of f/D 0.42 with -10 dB at the rim at 1296 MHz: about 30.2 dBi at 64 %
// (the published figure allows for the losses of a real feed; the cos^q feed alone does
// better) and a beam about 5.0 degrees wide.
void RadioTest::threeMetreDish()
{
    const RadioResult r = Radio(dish(3, 0.42 * 3, 1296e6));
    VERIFY_WITHIN(r.gainIdealDbi + dB(0.64), 30.2, 0.1);
    VERIFY_WITHIN(r.edgeIlluminationDb, -10, 1e-9);
    QVERIFY(r.efficiency > 0.64 && r.efficiency < 0.85);
    QVERIFY(r.hpbwDeg);
    VERIFY_WITHIN(*r.hpbwDeg, 5.0, 0.1);
}

void RadioTest::ringsRmsAboutBestFit_data()
{
    QTest::addColumn<int>("segments");
    QTest::newRow("S 10") << 10;
    QTest::newRow("S 20") << 20;
    QTest::newRow("S 40") << 40;
}

// Rings of width dr on a shallow (f/D 10), evenly lit dish: the chord's gap
// (r - r0)(r1 - r)/(4f) has an rms of dr^2 / (4 f sqrt(180)) about its mean. Errors this
// small (0.1 rad of phase rms at 250 GHz) lose what Ruze says.
void RadioTest::ringsRmsAboutBestFit()
{
    QFETCH(int, segments);
    const double hz = 250e9, lambda = kC / hz, rms = 0.1 * lambda / (4 * kPi);
    // dr = D / S and f = 10 D: the diameter with that rms.
    const double D = rms * 40 * std::sqrt(180.0) * segments * segments, f = 10 * D, dr = D / segments;
    const double expected = dr * dr / (4 * f * std::sqrt(180.0));
    RadioSettings s = dish(D, f, hz);
    s.surface = Surface::rings;
    s.segments = segments;
    s.feedQ = 0;
    const RadioResult r = Radio(s);
    VERIFY_WITHIN(r.surfaceRms, expected, 0.005 * expected);
    VERIFY_WITHIN(r.surfaceLossDb, r.ruzeLossDb, 0.02 * r.ruzeLossDb);
}

void RadioTest::petalsRmsAboutBestFit_data()
{
    QTest::addColumn<int>("petals");
    QTest::newRow("k 6") << 6;
    QTest::newRow("k 12") << 12;
    QTest::newRow("k 30") << 30;
}

// Petals straight across between their edge meridians stand (u^2 tan^2(pi/k) - v^2)/(4f)
// above the paraboloid (u along the panel's centre, v across); on a shallow, evenly lit
// dish the best-fit paraboloid takes out a constant and a multiple of r^2. The expected
// rms is a plain midpoint sum over one half-panel of the k-gon.
void RadioTest::petalsRmsAboutBestFit()
{
    QFETCH(int, petals);
    const double D = 1, f = 10, R = D / 2;
    const double tau = std::tan(kPi / petals), U = R * std::cos(kPi / petals);
    const int n = 1500;
    double s0 = 0, s1 = 0, s2 = 0, sy = 0, s1y = 0, syy = 0;
    for (int i = 0; i < n; ++i) {
        const double u = (i + 0.5) * U / n;
        for (int j = 0; j < n; ++j) {
            const double v = (j + 0.5) * u * tau / n, w = u * tau / n;  // dv
            const double gap = (u * u * tau * tau - v * v) / (4 * f), r2 = u * u + v * v;
            s0 += w;
            s1 += w * r2;
            s2 += w * r2 * r2;
            sy += w * gap;
            s1y += w * r2 * gap;
            syy += w * gap * gap;
        }
    }
    // Least squares of gap on {1, r^2}.
    const double m1 = s1 / s0, my = sy / s0;
    const double var1 = s2 / s0 - m1 * m1, cov = s1y / s0 - m1 * my, vary = syy / s0 - my * my;
    const double expected = std::sqrt(vary - cov * cov / var1);

    RadioSettings s = dish(D, f, 10e9);
    s.surface = Surface::petals;
    s.petals = petals;
    s.feedQ = 0;
    const RadioResult r = Radio(s);
    VERIFY_WITHIN(r.piecesRms, expected, 0.005 * expected);
}

void RadioTest::petalsFeedBelowFocus_data()
{
    QTest::addColumn<int>("petals");
    QTest::newRow("k 6") << 6;
    QTest::newRow("k 12") << 12;
    QTest::newRow("k 24") << 24;
}

// A panel straight across between its edge meridians has its focal length f cos^2(pi/k) on
// its centre line and f on its seams: the best feed lies between the two, and gains over
// the design focus.
void RadioTest::petalsFeedBelowFocus()
{
    QFETCH(int, petals);
    RadioSettings s = dish(1.5, 0.6, 10e9);
    s.surface = Surface::petals;
    s.petals = petals;
    const RadioResult r = Radio(s);
    const double c = std::cos(kPi / petals);
    QVERIFY2(r.bestFeedAt > s.focalLength * c * c && r.bestFeedAt < s.focalLength,
             qPrintable(QString::number(r.bestFeedAt)));
    QCOMPARE(r.feedAt, r.bestFeedAt);
    QVERIFY(r.gainDbi > r.gainAtDesignFocusDbi);
    // The feed typed at the design focus gives the design focus's gain.
    s.feedAt = s.focalLength;
    const RadioResult atFocus = Radio(s);
    VERIFY_WITHIN(atFocus.gainDbi, r.gainAtDesignFocusDbi, 1e-9);
    VERIFY_WITHIN(atFocus.bestFeedAt, r.bestFeedAt, 1e-6);
}

void RadioTest::defocus_data()
{
    QTest::addColumn<double>("fOverD");
    QTest::addColumn<double>("q");
    QTest::newRow("f/D 0.3, q 1.5") << 0.3 << 1.5;
    QTest::newRow("f/D 0.45, q 3") << 0.45 << 3.0;
    QTest::newRow("f/D 0.7, q 8") << 0.7 << 8.0;
}

// The feed a quarter wave off the focus of a smooth dish, against the feed-side integral:
// the ray at theta from the focus meets the paraboloid at r = 2f / (1 + cos(theta)), and a
// feed dz up the axis is sqrt(r^2 + 2 dz r cos(theta) + dz^2) from it (to first order
// r + dz cos(theta), the classic defocus). The worse of the two ways is reported.
void RadioTest::defocus()
{
    QFETCH(double, fOverD);
    QFETCH(double, q);
    const double D = 1, hz = 10e9, lambda = kC / hz, f = fOverD * D;
    RadioSettings s = dish(D, f, hz);
    s.feedQ = q;
    const RadioResult r = Radio(s);
    const double theta0 = 2 * std::atan(1 / (4 * fOverD));
    const double k = 2 * kPi / lambda;
    const auto moved = [&](double dz) {
        return [=](double t) {
            const double c = std::cos(t), rr = 2 * f / (1 + c);
            return k * (std::sqrt(rr * rr + 2 * dz * rr * c + dz * dz) - rr);
        };
    };
    const double atFocus = feedSideEfficiency(q, theta0);
    const double expected = dB(atFocus
                               / std::min(feedSideEfficiency(q, theta0, moved(lambda / 4)),
                                          feedSideEfficiency(q, theta0, moved(-lambda / 4))));
    VERIFY_WITHIN(r.defocusLossQuarterWaveDb, expected, 0.002);
    const double firstOrder =
        dB(atFocus / feedSideEfficiency(q, theta0, [&](double t) { return k * lambda / 4 * std::cos(t); }));
    VERIFY_WITHIN(r.defocusLossQuarterWaveDb, firstOrder, 0.02);
    VERIFY_WITHIN(r.bestFeedAt, s.focalLength, 1e-6 * lambda);
}

void RadioTest::mesh_data()
{
    QTest::addColumn<double>("pitchOverLambda");
    QTest::addColumn<double>("logTerm");  // ln(S / (pi w))
    QTest::addColumn<double>("kept");
    QTest::addColumn<double>("leakDb");
    // x = (S / lambda) ln(S / (pi w)): 0.5 reflects half and lets half through; 0.02 keeps
    // 1 / 1.0016 and leaks 0.0016 / 1.0016.
    QTest::newRow("x 0.5") << 0.1 << 5.0 << 0.5 << -3.0103;
    QTest::newRow("x 0.02") << 0.02 << 1.0 << 1 / 1.0016 << -27.9657;
}

void RadioTest::mesh()
{
    QFETCH(double, pitchOverLambda);
    QFETCH(double, logTerm);
    QFETCH(double, kept);
    QFETCH(double, leakDb);
    const double hz = 2.4e9, lambda = kC / hz;
    RadioSettings s = dish(1.2, 0.5, hz);
    const RadioResult solid = Radio(s);
    const double pitch = pitchOverLambda * lambda;
    s.mesh = RadioMesh {pitch, pitch / (kPi * std::exp(logTerm))};
    const RadioResult r = Radio(s);
    VERIFY_WITHIN(r.efficiencyMesh, kept, 1e-9);
    QVERIFY(r.meshLeakDb && !solid.meshLeakDb);
    VERIFY_WITHIN(*r.meshLeakDb, leakDb, 1e-4);
    VERIFY_WITHIN(r.gainDbi - solid.gainDbi, dB(kept), 1e-9);
    VERIFY_WITHIN(r.gainSmoothDbi - solid.gainSmoothDbi, dB(kept), 1e-9);
}

void RadioTest::convergence_data()
{
    QTest::addColumn<int>("surface");
    QTest::addColumn<int>("segments");
    QTest::addColumn<int>("petals");
    QTest::addColumn<double>("fOverD");
    QTest::addColumn<double>("hz");
    QTest::addColumn<double>("q");  // 0: -10 dB at the rim
    QTest::addColumn<double>("blockage");
    QTest::addColumn<int>("measured");
    QTest::newRow("smooth, blocked") << int(Surface::smooth) << 16 << 12 << 0.4 << 10e9 << 0.0 << 0.2 << 0;
    QTest::newRow("rings S 8") << int(Surface::rings) << 8 << 12 << 0.4 << 10e9 << 0.0 << 0.0 << 0;
    QTest::newRow("rings S 2, 24 GHz") << int(Surface::rings) << 2 << 12 << 0.4 << 24e9 << 0.0 << 0.0 << 0;
    QTest::newRow("deep rings, q 1.3") << int(Surface::rings) << 12 << 12 << 0.2 << 10e9 << 1.3 << 0.0 << 0;
    QTest::newRow("petals k 8") << int(Surface::petals) << 16 << 8 << 0.4 << 10e9 << 0.0 << 0.0 << 0;
    QTest::newRow("petals k 5, blocked") << int(Surface::petals) << 16 << 5 << 0.4 << 10e9 << 0.0 << 0.3 << 0;
    QTest::newRow("petals k 6, 24 GHz") << int(Surface::petals) << 16 << 6 << 0.4 << 24e9 << 0.0 << 0.0 << 0;
    QTest::newRow("deep petals, q 1.3") << int(Surface::petals) << 16 << 9 << 0.2 << 10e9 << 1.3 << 0.0 << 0;
    QTest::newRow("facets 12 x 16") << int(Surface::facets) << 16 << 12 << 0.4 << 10e9 << 0.0 << 0.0 << 0;
    QTest::newRow("facets 7 x 6, 5 GHz") << int(Surface::facets) << 6 << 7 << 0.4 << 5e9 << 0.0 << 0.1 << 0;
    QTest::newRow("measured cloud, 10 GHz")
        << int(Surface::measured) << 16 << 12 << 0.4 << 10e9 << 0.0 << 0.0 << int(Measured::cloud);
    QTest::newRow("measured cloud, deep, blocked, 24 GHz")
        << int(Surface::measured) << 16 << 12 << 0.25 << 24e9 << 1.3 << 0.2 << int(Measured::cloud);
    QTest::newRow("measured ribs, 10 GHz")
        << int(Surface::measured) << 16 << 12 << 0.4 << 10e9 << 0.0 << 0.0 << int(Measured::ribs);
}

// Every figure at the default quadrature within 0.01 dB of the same with four times the
// order everywhere: the efficiencies, gains and losses directly; the best feed and the
// beamwidth by the gain they imply on the refined integral.
void RadioTest::convergence()
{
    QFETCH(int, surface);
    QFETCH(int, segments);
    QFETCH(int, petals);
    QFETCH(double, fOverD);
    QFETCH(double, hz);
    QFETCH(double, q);
    QFETCH(double, blockage);
    QFETCH(int, measured);
    RadioSettings s =
        measured ? measuredDish(Measured(measured), 1.5, 1.5 * fOverD, hz) : dish(1.5, 1.5 * fOverD, hz);
    s.surface = Surface(surface);
    s.segments = segments;
    s.petals = petals;
    if (q > 0) s.feedQ = q;
    s.blockage = blockage;
    const RadioResult a = Radio(s);
    RadioSettings fine = s;
    fine.quadrature = 4;
    const RadioResult b = Radio(fine);
    const double tol = 0.01;
    VERIFY_WITHIN(dB(a.efficiencyIllumination), dB(b.efficiencyIllumination), tol);
    VERIFY_WITHIN(dB(a.efficiencySpillover), dB(b.efficiencySpillover), tol);
    VERIFY_WITHIN(dB(a.efficiencySurface), dB(b.efficiencySurface), tol);
    VERIFY_WITHIN(dB(a.efficiencyBlockage), dB(b.efficiencyBlockage), tol);
    VERIFY_WITHIN(a.gainDbi, b.gainDbi, tol);
    VERIFY_WITHIN(a.gainSmoothDbi, b.gainSmoothDbi, tol);
    VERIFY_WITHIN(a.gainAtDesignFocusDbi, b.gainAtDesignFocusDbi, tol);
    VERIFY_WITHIN(a.ruzeLossDb, b.ruzeLossDb, tol);
    VERIFY_WITHIN(a.defocusLossQuarterWaveDb, b.defocusLossQuarterWaveDb, tol);
    QVERIFY(a.firstSidelobeDb && b.firstSidelobeDb && a.hpbwDeg && b.hpbwDeg);
    VERIFY_WITHIN(*a.firstSidelobeDb, *b.firstSidelobeDb, tol);

    // The coarse best place, integrated finely, gives the fine best gain.
    RadioSettings atCoarseBest = fine;
    atCoarseBest.feedAt = a.bestFeedAt;
    VERIFY_WITHIN(Radio(atCoarseBest).gainDbi, b.gainDbi, tol);

    // The coarse half-power angles, integrated finely, are at half the on-axis power (for a
    // pattern symmetric about the axis; odd panel counts are not).
    const bool symmetric = s.surface == Surface::smooth || s.surface == Surface::rings
                           || (s.surface != Surface::measured && petals % 2 == 0);
    if (symmetric) {
        QVERIFY(a.hpbwDegCentre && a.hpbwDegSeam);
        const RadioPattern p = ComputeRadioPattern(fine, {0, *a.hpbwDegCentre / 2, -*a.hpbwDegSeam / 2});
        VERIFY_WITHIN(p.gainDbi[1] - p.gainDbi[0], -3.0103, tol);
        VERIFY_WITHIN(p.gainDbiSeam[2] - p.gainDbiSeam[0], -3.0103, tol);
    }
    VERIFY_WITHIN(*a.hpbwDeg, *b.hpbwDeg, 1e-3 * *b.hpbwDeg);
}

// A measured dish's planes are its x-z and y-z: turned by 90 degrees, its astigmatism's
// pattern in one plane is the other's before; the gain stays as it was. The astigmatism shows
// as two planes that differ, and the coma as a beam off the axis's symmetry.
void RadioTest::measuredPlanesTurnWithTheDish()
{
    const std::vector<double> angles = {-4, -3, -2, -1.5, -1, -0.5, 0, 0.5, 1, 1.5, 2, 3, 4};
    const RadioSettings s = measuredDish(Measured::cloud, 1.5, 0.6, 10e9);
    const RadioSettings turned = measuredDish(Measured::cloud, 1.5, 0.6, 10e9, 90);
    const RadioResult a = Radio(s), b = Radio(turned);
    VERIFY_WITHIN(a.gainDbi, b.gainDbi, 1e-3);
    VERIFY_WITHIN(a.efficiencySurface, b.efficiencySurface, 1e-5);
    const RadioPattern p = ComputeRadioPattern(s, angles), q = ComputeRadioPattern(turned, angles);
    double planes = 0, sides = 0;
    for (std::size_t i = 0; i < angles.size(); ++i) {
        // Turned +90 degrees, the old +x is the new +y; the old +y the new -x.
        const std::size_t mirror = angles.size() - 1 - i;
        VERIFY_WITHIN(q.gainDbiSeam[i], p.gainDbi[i], 0.01);
        VERIFY_WITHIN(q.gainDbi[mirror], p.gainDbiSeam[i], 0.01);
        planes = std::max(planes, std::fabs(p.gainDbi[i] - p.gainDbiSeam[i]));
        sides = std::max(sides, std::fabs(p.gainDbi[i] - p.gainDbi[mirror]));
    }
    QVERIFY2(planes > 0.1, qPrintable(QString::number(planes)));
    QVERIFY2(sides > 0.1, qPrintable(QString::number(sides)));
}

void RadioTest::patternMeetsTheOnAxisFigures_data()
{
    QTest::addColumn<int>("surface");
    QTest::addColumn<int>("petals");
    QTest::newRow("rings") << int(Surface::rings) << 12;
    QTest::newRow("petals k 12") << int(Surface::petals) << 12;
    QTest::newRow("facets k 7") << int(Surface::facets) << 7;
}

// The pattern's on-axis value is the gain, the smooth one's the smooth gain; the symmetric
// surfaces' two planes are alike and both sides mirror each other; no angle beats the axis
// by much for a feed at its best place.
void RadioTest::patternMeetsTheOnAxisFigures()
{
    QFETCH(int, surface);
    QFETCH(int, petals);
    RadioSettings s = dish(1.2, 0.5, 10e9);
    s.surface = Surface(surface);
    s.petals = petals;
    s.blockage = 0.1;
    const RadioResult r = Radio(s);
    std::vector<double> angles;
    for (int i = -900; i <= 900; ++i) angles.push_back(i / 10.0);
    const RadioPattern p = ComputeRadioPattern(s, angles);
    QCOMPARE(p.gainDbi.size(), angles.size());
    QCOMPARE(p.feedAt, r.feedAt);
    // (The pattern's nodes also follow the kernel: the sums agree to the quadrature's error.)
    VERIFY_WITHIN(p.gainDbi[900], r.gainDbi, 1e-3);
    VERIFY_WITHIN(p.gainDbiSeam[900], r.gainDbi, 1e-3);
    VERIFY_WITHIN(p.smoothDbi[900], r.gainSmoothDbi, 1e-3);
    for (std::size_t i = 0; i < angles.size(); ++i) {
        QVERIFY(p.gainDbi[i] <= p.gainDbi[900] + 1e-9 && p.gainDbiSeam[i] <= p.gainDbi[900] + 1e-9);
        QVERIFY(p.smoothDbi[i] <= p.smoothDbi[900] + 1e-9);
        VERIFY_WITHIN(p.smoothDbi[i], p.smoothDbi[angles.size() - 1 - i], 1e-6);
        if (s.surface == Surface::rings) {
            VERIFY_WITHIN(p.gainDbi[i], p.gainDbiSeam[i], 1e-9);
            VERIFY_WITHIN(p.gainDbi[i], p.gainDbi[angles.size() - 1 - i], 1e-6);
        } else if (petals % 2 == 0) {
            VERIFY_WITHIN(p.gainDbi[i], p.gainDbi[angles.size() - 1 - i], 1e-6);
        }
    }
    // The built dish's sidelobes stand above the smooth one's somewhere away from the beam.
    bool higher = false;
    for (std::size_t i = 0; i < angles.size(); ++i)
        higher = higher || (std::fabs(angles[i]) > 5 && p.gainDbi[i] > p.smoothDbi[i] + 1);
    QVERIFY(higher);
}

void RadioTest::searchesFindTheSmallestCount_data()
{
    QTest::addColumn<int>("surface");
    QTest::addColumn<bool>("segmentSearch");
    QTest::addColumn<double>("hz");
    QTest::addColumn<double>("lossDb");
    QTest::newRow("rings, 10 GHz, 0.5 dB") << int(Surface::rings) << true << 10e9 << 0.5;
    QTest::newRow("rings, 24 GHz, 0.1 dB") << int(Surface::rings) << true << 24e9 << 0.1;
    QTest::newRow("petals, 10 GHz, 0.5 dB") << int(Surface::petals) << false << 10e9 << 0.5;
    QTest::newRow("petals, 1.3 GHz, 3 dB") << int(Surface::petals) << false << 1.3e9 << 3.0;
    QTest::newRow("facets' petals, 10 GHz, 1 dB") << int(Surface::facets) << false << 10e9 << 1.0;
    QTest::newRow("facets' segments, 5 GHz, 0.3 dB") << int(Surface::facets) << true << 5e9 << 0.3;
}

// The count found keeps the loss within the limit and the one below it does not.
void RadioTest::searchesFindTheSmallestCount()
{
    QFETCH(int, surface);
    QFETCH(bool, segmentSearch);
    QFETCH(double, hz);
    QFETCH(double, lossDb);
    RadioSettings s = dish(1.5, 0.6, hz);
    s.surface = Surface(surface);
    s.petals = 24;
    s.segments = 32;
    const RadioSearchResult found = segmentSearch ? SegmentsForLoss(lossDb, s) : PetalsForLoss(lossDb, s);
    QVERIFY(found.found);
    const int step = segmentSearch ? 2 : 1;
    QVERIFY(found.value > (segmentSearch ? 2 : 3));
    const auto lossAt = [&](int count) {
        RadioSettings t = s;
        (segmentSearch ? t.segments : t.petals) = count;
        return Radio(t).surfaceLossDb;
    };
    VERIFY_WITHIN(found.surfaceLossDb, lossAt(found.value), 1e-9);
    QVERIFY(found.surfaceLossDb <= lossDb);
    QVERIFY(lossAt(found.value - step) > lossDb);
}

// On a shallow dish the rings' loss follows Ruze's formula with the rms dr^2/(4 f sqrt(180)),
// dr = D / S: the count it asks for is the one found, give or take one step.
void RadioTest::segmentsForLossMatchesRuze()
{
    const double D = 1.2, f = 2.4, hz = 24e9, lambda = kC / hz, limit = 0.2;
    int expected = 2;
    for (;; expected += 2) {
        const double dr = D / expected, rms = dr * dr / (4 * f * std::sqrt(180.0));
        if (10 * std::log10(std::exp(1.0)) * std::pow(4 * kPi * rms / lambda, 2) <= limit) break;
    }
    const RadioSearchResult found = SegmentsForLoss(limit, dish(D, f, hz));
    QVERIFY(found.found);
    QVERIFY2(std::abs(found.value - expected) <= 2,
             qPrintable(QString("%1 vs %2").arg(found.value).arg(expected)));
}

void RadioTest::invalidSettings_data()
{
    QTest::addColumn<int>("which");
    QTest::newRow("frequency below 1 MHz") << 0;
    QTest::newRow("frequency above 300 GHz") << 1;
    QTest::newRow("odd segments") << 2;
    QTest::newRow("edge above the space loss") << 3;
    QTest::newRow("rim past 90 degrees, no q") << 4;
    QTest::newRow("blockage of the whole dish") << 5;
    QTest::newRow("wire as thick as the pitch") << 6;
    QTest::newRow("feed below the vertex") << 7;
    QTest::newRow("negative q") << 8;
    QTest::newRow("negative surface rms") << 9;
}

void RadioTest::invalidSettings()
{
    QFETCH(int, which);
    RadioSettings s = dish(1, 0.4, 10e9);
    switch (which) {
    case 0:
        s.frequency = 0.9e6;
        break;
    case 1:
        s.frequency = 3.1e11;
        break;
    case 2:
        s.surface = Surface::rings;
        s.segments = 7;
        break;
    case 3:
        s.edgeIlluminationDb = -1;
        break;  // the space loss alone is -2.9 dB at f/D 0.4
    case 4:
        s.focalLength = 0.2;
        break;
    case 5:
        s.blockage = 1;
        break;
    case 6:
        s.mesh = RadioMesh {0.01, 0.01};
        break;
    case 7:
        s.feedAt = -0.1;
        break;
    case 8:
        s.feedQ = -0.5;
        break;
    case 9:
        s.surfaceRms = -1e-3;
        break;
    }
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, Radio(s));
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, ComputeRadioPattern(s, {0}));
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, CheckRadioSettings(s));
}

QTEST_APPLESS_MAIN(RadioTest)
#include "radio.moc"
