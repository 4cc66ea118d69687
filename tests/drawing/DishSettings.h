#pragma once

#include "build/BuildSettings.h"

// Settings for a dish, the other options at their defaults.
inline orvanta::build::BuildSettings Dish(double diameter, double depth, int segments = 16,
                                          orvanta::build::LengthUnit unit = orvanta::build::LengthUnit::Inch) {
  orvanta::build::BuildSettings s;
  s.diameter = diameter;
  s.depth = depth;
  s.segments = segments;
  s.unit = unit;
  return s;
}
