#include "dish/DishComputation.h"

#include <cmath>
#include <limits>
#include <new>

#include "base/CheckedMath.h"
#include "base/RuntimeError.h"

namespace orvanta {

void CreateFit(DishCalculation& calc)
{
    calc.Regression = std::make_shared<RegressionObject>();
    RegressionObject& fit = *calc.Regression;
    fit.setDegree(3);
    const double half = calc.Diameter / 2.0;
    calc.FitPoints[0] = {-half, calc.Depth};
    calc.FitPoints[1] = {0.0, 0.0};
    calc.FitPoints[2] = {half, calc.Depth};
    for (const XYPoint& p : calc.FitPoints) fit.XYAdd(p.X, p.Y);
}

void ComputeMaxDimension(DishCalculation& calc)
{
    calc.MaxDimension = static_cast<float>(calc.Diameter > calc.Depth ? calc.Diameter : calc.Depth);
}

void ComputeFocalLength(DishCalculation& calc)
{
    calc.FocalLength =
        checked::div(checked::mul(calc.Diameter, calc.Diameter), checked::mul(16.0, calc.Depth));
}

void ComputeXStep(DishCalculation& calc, std::int16_t segments)
{
    // 2N is a 16-bit product, as the segment count is a 16-bit value.
    const std::int32_t twice = 2 * static_cast<std::int32_t>(segments);
    if (twice > std::numeric_limits<std::int16_t>::max() || twice < std::numeric_limits<std::int16_t>::min())
        throw RuntimeError(err::Overflow);
    const double step = checked::div(calc.FitPoints[2].X - calc.FitPoints[0].X, static_cast<double>(twice));
    if (std::fabs(step) > std::numeric_limits<float>::max()) throw RuntimeError(err::Overflow);
    calc.XStep = static_cast<float>(step);
}

void SampleCurve(DishCalculation& calc, const SampleSink& onSample)
{
    // The loop runs in single precision on purpose: which diameters get one sample beyond
    // the rim for large segment counts follows from exactly these roundings.
    float x = static_cast<float>(calc.FitPoints[0].X);
    const float limit = static_cast<float>(1.002 * calc.FitPoints[2].X);
    calc.SamplePoints.clear();
    try {
        calc.SamplePoints.reserve(kReservedSamples);
    } catch (const std::bad_alloc&) {
        throw RuntimeError(err::OutOfMemory);
    } catch (const std::length_error&) {
        throw RuntimeError(err::OutOfMemory);
    }
    calc.SampleCount = 0;
    RegressionObject& fit = *calc.Regression;
    while (x <= limit) {
        if (calc.SamplePoints.size() >= kReservedSamples) throw RuntimeError(err::SubscriptOutOfRange);
        ++calc.SampleCount;
        const double xd = static_cast<double>(x);
        const double y = fit.RegVal(xd);
        calc.SamplePoints.push_back({xd, y});
        if (onSample) onSample(x, y);
        x = static_cast<float>(static_cast<double>(x) + static_cast<double>(calc.XStep));
    }
    try {
        calc.SamplePoints.shrink_to_fit();
    } catch (const std::bad_alloc&) {
        throw RuntimeError(err::OutOfMemory);
    }
}

void SumSegmentLengths(DishCalculation& calc)
{
    calc.TotalLength = 0.0;
    const auto& s = calc.SamplePoints;
    for (std::size_t k = 1; k < s.size(); ++k) {
        const double dx2 = checked::pow(checked::sub(s[k].X, s[k - 1].X), 2.0);
        const double dy2 = checked::pow(checked::sub(s[k].Y, s[k - 1].Y), 2.0);
        calc.TotalLength = checked::add(calc.TotalLength, std::sqrt(checked::add(dx2, dy2)));
    }
}

DishCalculation ComputeDish(double diameter, double depth, std::int16_t segments, const SampleSink& onSample)
{
    DishCalculation calc;
    calc.Diameter = diameter;
    calc.Depth = depth;
    CreateFit(calc);
    ComputeMaxDimension(calc);
    ComputeFocalLength(calc);
    ComputeXStep(calc, segments);
    SampleCurve(calc, onSample);
    SumSegmentLengths(calc);
    return calc;
}

}  // namespace orvanta
