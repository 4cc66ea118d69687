#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

// A pot of water heated by the light a dish puts on it: one lumped temperature (the water
// mixed, the pot's own heat capacity left out), losses from the pot's whole outer surface by
// convection and radiation to the surroundings.

namespace orvanta::analysis {

inline constexpr double kWaterSpecificHeat = 4186;  // J/(kg K), near 60 degrees C
inline constexpr double kWaterKgPerLitre = 1;
inline constexpr double kStefanBoltzmann = 5.670374419e-8;  // W/(m^2 K^4)
// The standard cooking power is quoted for this much sunlight and this excess over ambient.
inline constexpr double kStandardIrradiance = 700;  // W/m^2
inline constexpr double kStandardExcessK = 50;

struct PotOfWater {
    double diameterM = 0.2;
    double heightM = 0.15;
    double litres = 2;
    double absorptance = 0.9;
    double emissivity = 0.9;
    double windMs = 0;  // h = 5.7 + 3.8 v W/(m^2 K)
    double startC = 20;
    double ambientC = 25;
    double boilC = 100;
};

// Side, bottom and lid.
double PotOuterArea(const PotOfWater& pot);
double ConvectionCoefficient(double windMs);
// What the pot's outer surface loses at the given water temperature (negative below ambient).
double PotLossW(const PotOfWater& pot, double waterC);

struct CurvePoint {
    double minutes;
    double temperatureC;
};

// dT/dt = (power - loss(T)) / capacity from startC until stopC is reached or maxMinutes pass;
// the curve is sampled every sampleMinutes and ends at the crossing of stopC when there is one.
struct HeatUpCurve {
    std::vector<CurvePoint> points;
    std::optional<double> minutesToStop;
};
HeatUpCurve IntegrateHeatUp(double capacityJPerK, double powerW, const std::function<double(double)>& lossW,
                            double startC, double stopC, double maxMinutes, double sampleMinutes = 0.5);

// The temperature at which the losses take all of the power (power >= loss(lowC) assumed);
// lowC when the power is not above the loss there.
double EquilibriumC(double powerW, const std::function<double(double)>& lossW, double lowC);

struct CookResult {
    double absorbedPowerW = 0;
    std::optional<double> minutesTo90C;  // none where it never gets there, or boils below
    std::optional<double> minutesToBoil;
    std::string neverBoils;  // why minutesToBoil is empty
    double lossAtBoilW = 0;
    double stagnationC = 0;  // the empty pot's equilibrium
    double standardCookingPowerW = 0;
    // From the start to the boil, or until 99 % of the rise to the plateau.
    std::vector<CurvePoint> curve;
};

// receiverPowerW: the traced power on the pot; irradianceWm2: the sunlight it was traced for.
CookResult Cook(const PotOfWater& pot, double receiverPowerW, double irradianceWm2);

}  // namespace orvanta::analysis
