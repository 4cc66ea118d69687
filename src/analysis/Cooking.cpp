/*
 * Predicts how fast a pot of water heats under a given light power and whether it boils. Cook
 * checks the pot, turns the traced power into absorbed power and looks for the temperature where
 * the losses balance it; that plateau decides whether the boil can be reached. A time integration
 * then gives the curve and the times. The root search and the integration both take the loss as a
 * function, so one lambda over PotLossW serves them both. Bad input ends in std::invalid_argument.
 */
#include "analysis/Cooking.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "base/Angles.h"

namespace orvanta::analysis {

namespace {

constexpr double kKelvin = 273.15;
// A day of sunshine: a pot that has not boiled by then never will.
constexpr double kLongestMinutes = 24 * 60;
constexpr double kStepSeconds = 1;
// A curve that never boils ends this far of the way to its plateau.
constexpr double kPlateauShare = 0.99;

// The comparisons are negated, !(v > 0) instead of v <= 0, because a NaN fails every ordered
// comparison and is refused this way too. Cook needs the check first: it divides by a heat
// capacity made from the litres.
void CheckPot(const PotOfWater& pot)
{
    auto positive = [](double v, const char* what) {
        if (!(v > 0) || !std::isfinite(v))
            throw std::invalid_argument(std::string(what) + " must be above 0");
    };
    positive(pot.diameterM, "the pot's diameter");
    positive(pot.heightM, "the pot's height");
    positive(pot.litres, "the water");
    if (!(pot.absorptance > 0 && pot.absorptance <= 1))
        throw std::invalid_argument("the absorptance must be above 0, at most 1");
    if (!(pot.emissivity >= 0 && pot.emissivity <= 1))
        throw std::invalid_argument("the emissivity must be from 0 to 1");
    if (!(pot.windMs >= 0) || !std::isfinite(pot.windMs))
        throw std::invalid_argument("the wind must be 0 or more");
    if (!(pot.boilC > pot.startC)) throw std::invalid_argument("the water must start below the boil");
}

}  // namespace

double PotOuterArea(const PotOfWater& pot)
{
    const double face = kPi * pot.diameterM * pot.diameterM / 4;
    return kPi * pot.diameterM * pot.heightM + 2 * face;
}

// Still air keeps the 5.7, so convection never drops out; at 2 m/s the result is 13.3.
double ConvectionCoefficient(double windMs)
{
    return 5.7 + 3.8 * windMs;
}

// Radiation needs absolute temperatures, convection only the difference. The default pot at 100 C
// in still air at 25 C loses about 67 W by convection and 92 W by radiation.
double PotLossW(const PotOfWater& pot, double waterC)
{
    const double area = PotOuterArea(pot);
    const double t = waterC + kKelvin, ta = pot.ambientC + kKelvin;
    const double convection = ConvectionCoefficient(pot.windMs) * area * (waterC - pot.ambientC);
    const double radiation = pot.emissivity * kStefanBoltzmann * area * (t * t * t * t - ta * ta * ta * ta);
    return convection + radiation;
}

HeatUpCurve IntegrateHeatUp(double capacityJPerK, double powerW, const std::function<double(double)>& lossW,
                            double startC, double stopC, double maxMinutes, double sampleMinutes)
{
    const auto rate = [&](double temperature) { return (powerW - lossW(temperature)) / capacityJPerK; };
    HeatUpCurve curve;
    double t = 0, temperature = startC;
    curve.points.push_back({0, startC});
    // Already at the stop: zero minutes, and the start is the only point.
    if (startC >= stopC) {
        curve.minutesToStop = 0;
        return curve;
    }
    double nextSample = sampleMinutes * 60;
    const double end = maxMinutes * 60;
    while (t < end) {
        const double h = kStepSeconds;
        // Classic fourth-order Runge-Kutta: the step is far below every time constant here.
        const double k1 = rate(temperature);
        const double k2 = rate(temperature + h / 2 * k1);
        const double k3 = rate(temperature + h / 2 * k2);
        const double k4 = rate(temperature + h * k3);
        const double next = temperature + h / 6 * (k1 + 2 * k2 + 2 * k3 + k4);
        if (next >= stopC) {
            // The crossing lies inside the step, so it is interpolated linearly: from 99.98 at 600
            // s to 100.03 a second later, 100 is reached at 600.4 s.
            const double at = t + h * (stopC - temperature) / (next - temperature);
            curve.minutesToStop = at / 60;
            curve.points.push_back({at / 60, stopC});
            return curve;
        }
        temperature = next;
        t += h;
        if (t >= nextSample) {
            curve.points.push_back({t / 60, temperature});
            nextSample += sampleMinutes * 60;
        }
    }
    return curve;
}

// Brackets the balance, then bisects, which needs a loss that rises with temperature. The excess
// over lowC triples per round: from 25 C the upper end goes 125, 325, 925.
double EquilibriumC(double powerW, const std::function<double(double)>& lossW, double lowC)
{
    if (!(powerW > lossW(lowC))) return lowC;
    double lo = lowC, hi = lowC + 100;
    while (lossW(hi) < powerW) {
        lo = hi;
        hi += 2 * (hi - lowC);
        if (hi > 1e6) throw std::invalid_argument("the pot's losses never take the power");
    }
    for (int i = 0; i < 200 && hi - lo > 1e-9 * (1 + std::abs(hi)); ++i) {
        const double mid = (lo + hi) / 2;
        (lossW(mid) < powerW ? lo : hi) = mid;
    }
    return (lo + hi) / 2;
}

CookResult Cook(const PotOfWater& pot, double receiverPowerW, double irradianceWm2)
{
    CheckPot(pot);
    if (!(receiverPowerW >= 0) || !(irradianceWm2 > 0)) throw std::invalid_argument("no sunlight on the pot");
    CookResult r;
    r.absorbedPowerW = receiverPowerW * pot.absorptance;
    const double capacity = pot.litres * kWaterKgPerLitre * kWaterSpecificHeat;
    const auto loss = [&](double c) { return PotLossW(pot, c); };

    r.lossAtBoilW = loss(pot.boilC);
    // Searched from ambient, where the loss is zero; the plateau below is searched from the
    // water's own start.
    r.stagnationC = EquilibriumC(r.absorbedPowerW, loss, pot.ambientC);
    // Cooking power, normalised to the standard sunlight, where the water is 50 K above ambient.
    r.standardCookingPowerW =
        (r.absorbedPowerW - loss(pot.ambientC + kStandardExcessK)) * kStandardIrradiance / irradianceWm2;

    const double plateau = EquilibriumC(r.absorbedPowerW, loss, pot.startC);
    if (plateau <= pot.boilC) {
        char text[160];
        std::snprintf(text, sizeof text, "the losses take all of the %.0f W at %.1f C, below the boil",
                      r.absorbedPowerW, plateau);
        r.neverBoils = text;
    }
    // Run even when the boil is out of reach, since the curve is still wanted; it then covers the
    // full day.
    const HeatUpCurve toBoil =
        IntegrateHeatUp(capacity, r.absorbedPowerW, loss, pot.startC, pot.boilC, kLongestMinutes);
    r.curve = toBoil.points;
    if (r.neverBoils.empty()) {
        r.minutesToBoil = toBoil.minutesToStop;
        if (!r.minutesToBoil) r.neverBoils = "it takes more than a day";
    }
    // With the plateau at the start, the first point would already pass the 99 % test and the rest
    // of the curve would be erased. From 20 C to a plateau of 80 C the cut comes at the first
    // sample of 79.4 C or more.
    if (!r.minutesToBoil && plateau > pot.startC) {
        // The approach to the plateau is slow; a day of it shows nothing but a flat line.
        const double nearly = pot.startC + kPlateauShare * (plateau - pot.startC);
        const auto level = std::find_if(r.curve.begin(), r.curve.end(),
                                        [&](const CurvePoint& p) { return p.temperatureC >= nearly; });
        if (level != r.curve.end()) r.curve.erase(level + 1, r.curve.end());
    }
    // Water that boils below 90 C never gets there.
    if (plateau > 90 && pot.boilC >= 90) {
        // A second integration finds the crossing within a step; the samples of the first lie half
        // a minute apart.
        r.minutesTo90C =
            IntegrateHeatUp(capacity, r.absorbedPowerW, loss, pot.startC, 90, kLongestMinutes).minutesToStop;
    }
    return r;
}

}  // namespace orvanta::analysis
