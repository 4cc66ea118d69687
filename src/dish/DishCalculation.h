#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "fit/RegressionObject.h"

namespace orvanta {

struct XYPoint {
    double X = 0.0;
    double Y = 0.0;
};

// Inputs and results of one dish calculation.
struct DishCalculation {
    std::shared_ptr<RegressionObject> Regression;
    float MaxDimension = 0.0f;
    float XStep = 0.0f;
    std::array<XYPoint, 3> FitPoints {};  // [0] left rim, [1] vertex, [2] right rim
    double Depth = 0.0;
    double Diameter = 0.0;
    std::vector<XYPoint> SamplePoints;  // x ascending; X holds the float loop value widened
    std::int32_t SampleCount = 0;
    double TotalLength = 0.0;
    double FocalLength = 0.0;
};

}  // namespace orvanta
