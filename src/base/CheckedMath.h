#pragma once

#include <cmath>

#include "base/RuntimeError.h"

namespace orvanta::checked {

// Floating-point results that would be infinite or not a number are run-time errors.
inline double finite(double r)
{
    if (!std::isfinite(r)) throw RuntimeError(err::Overflow);
    return r;
}

inline double add(double a, double b)
{
    return finite(a + b);
}
inline double sub(double a, double b)
{
    return finite(a - b);
}
inline double mul(double a, double b)
{
    return finite(a * b);
}

inline double div(double a, double b)
{
    if (b == 0.0) throw RuntimeError(err::DivisionByZero);
    return finite(a / b);
}

inline double pow(double x, double y)
{
    return finite(std::pow(x, y));
}

}  // namespace orvanta::checked
