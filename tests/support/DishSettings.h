#pragma once

#include "tables/BuildSettings.h"

// Settings for a dish, the other options at their defaults.
inline orvanta::tables::BuildSettings
Dish(double diameter, double depth, int segments = 16,
     orvanta::tables::LengthUnit unit = orvanta::tables::LengthUnit::Inch)
{
    orvanta::tables::BuildSettings s;
    s.diameter = diameter;
    s.depth = depth;
    s.segments = segments;
    s.unit = unit;
    return s;
}
