#include "fit/RegressionObject.h"

#include <cmath>
#include <limits>
#include <string>

#include "base/CheckedMath.h"
#include "base/RuntimeError.h"

namespace orvanta {

RegressionObject::RegressionObject()
{
    Init();
    m_degree = 2;
}

void RegressionObject::Init()
{
    m_solved = false;
    m_sumX.fill(0.0);
    m_sumXY.fill(0.0);
    m_coef.fill(0.0);
}

double RegressionObject::Coeff(std::int32_t Exponent)
{
    if (!m_solved) Solve();
    if (Exponent == std::numeric_limits<std::int32_t>::min()) throw RuntimeError(err::Overflow);
    const std::int32_t a = Exponent < 0 ? -Exponent : Exponent;
    if (a > workingDegree()) return 0.0;
    return m_coef[static_cast<std::size_t>(a)];
}

std::int32_t RegressionObject::Degree() const
{
    return m_degree;
}

void RegressionObject::setDegree(std::int32_t NewVal)
{
    if (NewVal < 0 || NewVal > MaxDegree)
        throw RuntimeError(6000,
                           std::to_string(NewVal) + " is an invalid property value! Use 0<= Degree <= "
                               + std::to_string(MaxDegree),
                           "RegressionObject");
    Init();
    m_degree = NewVal;
}

std::int32_t RegressionObject::XYCount() const
{
    return static_cast<std::int32_t>(std::lround(m_sumX[0]));
}

void RegressionObject::XYAdd(double NewX, double NewY)
{
    m_solved = false;
    const std::int32_t hi = 2 * m_degree;
    double p = 1.0;
    m_sumX[0] = checked::add(m_sumX[0], 1.0);
    m_sumXY[0] = checked::add(m_sumXY[0], NewY);
    for (std::int32_t k = 1; k <= m_degree; ++k) {
        p = checked::mul(p, NewX);
        m_sumX[k] = checked::add(m_sumX[k], p);
        m_sumXY[k] = checked::add(m_sumXY[k], checked::mul(NewY, p));
    }
    for (std::int32_t k = m_degree + 1; k <= hi; ++k) {
        p = checked::mul(p, NewX);
        m_sumX[k] = checked::add(m_sumX[k], p);
    }
}

double RegressionObject::RegVal(double X)
{
    if (!m_solved) Solve();
    const std::int32_t n = workingDegree();
    double s = 0.0;
    // The square of a single-precision value is exact in double, and the power function
    // returns that same value, so the product saves the call. Other x keep the power
    // function, whose last bit can differ from the product.
    const bool exactSquare =
        std::fabs(X) <= std::numeric_limits<float>::max() && static_cast<double>(static_cast<float>(X)) == X;
    for (std::int32_t i = 0; i <= n; ++i) {
        const double power = i == 0                  ? 1.0
                             : i == 1                ? X
                             : i == 2 && exactSquare ? checked::finite(X * X)
                                                     : checked::pow(X, static_cast<double>(i));
        s = checked::add(s, checked::mul(m_coef[i], power));
    }
    return s;
}

std::int32_t RegressionObject::workingDegree() const
{
    const std::int32_t count = XYCount();
    return count <= m_degree ? count - 1 : m_degree;
}

// A failed elimination (zero pivot, overflow) is not reported: the object stays unsolved,
// so every query tries again from the sums, and the coefficients read as zeros until the
// points allow a solution. Zeros never depend on what an interrupted back substitution or
// an earlier fit left behind.
void RegressionObject::Solve()
{
    const std::int32_t n = workingDegree();
    if (n < 0) return;
    BuildMatrix(n);
    try {
        Eliminate(n);
    } catch (const RuntimeError&) {
        m_coef.fill(0.0);
        m_solved = false;
    }
}

void RegressionObject::BuildMatrix(std::int32_t n)
{
    for (std::int32_t r = 0; r <= n; ++r) {
        for (std::int32_t c = 0; c <= n; ++c) m_matrix[r][c] = m_sumX[r + c];
        m_matrix[r][n + 1] = m_sumXY[r];
    }
}

void RegressionObject::Eliminate(std::int32_t n)
{
    auto& m = m_matrix;
    for (std::int32_t i = 0; i <= n; ++i) {
        // Strictly greater: the diagonal and then the topmost row win ties.
        std::int32_t p = i;
        double best = std::fabs(m[i][i]);
        for (std::int32_t j = i + 1; j <= n; ++j) {
            if (std::fabs(m[j][i]) > best) {
                p = j;
                best = std::fabs(m[j][i]);
            }
        }
        if (p > i) {
            for (std::int32_t k = i; k <= n + 1; ++k) std::swap(m[i][k], m[p][k]);
        }
        for (std::int32_t j = i + 1; j <= n; ++j) {
            const double f = checked::div(m[j][i], m[i][i]);
            m[j][i] = 0.0;
            for (std::int32_t k = i + 1; k <= n + 1; ++k)
                m[j][k] = checked::sub(m[j][k], checked::mul(m[i][k], f));
        }
    }
    for (std::int32_t i = n; i >= 0; --i) {
        double s = m[i][n + 1];
        for (std::int32_t k = i + 1; k <= n; ++k) s = checked::sub(s, checked::mul(m[i][k], m_coef[k]));
        m_coef[i] = checked::div(s, m[i][i]);
    }
    m_solved = true;
}

}  // namespace orvanta
