#pragma once

#include <array>
#include <cstdint>

namespace orvanta {

// Least-squares polynomial fit of degree 0..25. Points are not stored: the object keeps
// running power sums and solves the normal equations lazily on the first query.
class RegressionObject {
public:
    static constexpr std::int32_t MaxDegree = 25;

    RegressionObject();

    void Init();
    // Coefficient of x^|Exponent|; 0 above the working degree.
    double Coeff(std::int32_t Exponent);
    std::int32_t Degree() const;
    void setDegree(std::int32_t NewVal);
    std::int32_t XYCount() const;
    void XYAdd(double NewX, double NewY);
    double RegVal(double X);

private:
    std::int32_t workingDegree() const;
    void Solve();
    void BuildMatrix(std::int32_t n);
    void Eliminate(std::int32_t n);

    std::int32_t m_degree = 2;
    bool m_solved = false;
    std::array<double, 2 * MaxDegree + 1> m_sumX {};
    std::array<double, MaxDegree + 1> m_sumXY {};
    std::array<std::array<double, MaxDegree + 2>, MaxDegree + 1> m_matrix {};
    std::array<double, MaxDegree + 1> m_coef {};
};

}  // namespace orvanta
