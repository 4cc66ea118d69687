#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>
#include <string>

#include "optics/MeasuredSurface.h"
#include "optics/Optics.h"

namespace orvanta::optics {

namespace {

// Gauss-Legendre nodes and weights on [-1, 1], by Newton's method on P_n.
template <int N>
struct GaussLegendre {
    std::array<double, N> x {}, w {};
    GaussLegendre()
    {
        for (int i = 0; i < N; ++i) {
            double z = std::cos(kPi * (i + 0.75) / (N + 0.5));
            double dp = 1;
            for (int it = 0; it < 100; ++it) {
                double p0 = 1, p1 = z;
                for (int k = 2; k <= N; ++k) {
                    const double p2 = ((2 * k - 1) * z * p1 - (k - 1) * p0) / k;
                    p0 = p1;
                    p1 = p2;
                }
                dp = N * (z * p1 - p0) / (z * z - 1);
                const double step = p1 / dp;
                z -= step;
                if (std::fabs(step) < 1e-16) break;
            }
            x[i] = z;
            w[i] = 2 / ((1 - z * z) * dp * dp);
        }
    }
};

const GaussLegendre<16>& gl()
{
    static const GaussLegendre<16> rule;
    return rule;
}

// Angle between the normals of two graphs with gradients (ax, ay) and (bx, by).
double normalAngle(double ax, double ay, double bx, double by)
{
    // n = (-g, 1) / |(-g, 1)|; atan2 of |n_a x n_b| and n_a . n_b keeps small angles exact.
    const double cx = -ay + by, cy = ax - bx, cz = -ax * by + ay * bx;
    const double cross = std::sqrt(cx * cx + cy * cy + cz * cz);
    const double dotp = ax * bx + ay * by + 1;
    return std::atan2(cross, dotp);
}

// Mean of angle^2 over one panel's triangle (u along the centre, v = u tau w), the
// piece being straight across with slope slopeAt(u) along u, split at the given u edges.
template <class Slope>
double panelMeanSquare(double f, double tau, const std::vector<double>& uEdges, Slope slopeAt)
{
    const auto& q = gl();
    double sum = 0;
    for (std::size_t e = 0; e + 1 < uEdges.size(); ++e) {
        const double u0 = uEdges[e], u1 = uEdges[e + 1];
        const double hu = (u1 - u0) / 2, mu = (u0 + u1) / 2;
        for (int i = 0; i < 16; ++i) {
            const double u = mu + hu * q.x[i];
            const double g = slopeAt(u, e);
            double inner = 0;
            for (int k = 0; k < 16; ++k) {
                const double v = u * tau * q.x[k];
                const double a = normalAngle(g, 0, u / (2 * f), v / (2 * f));
                inner += q.w[k] * a * a;
            }
            sum += q.w[i] * hu * inner * u * tau;  // dv = u tau dw
        }
    }
    const double U = uEdges.back();
    return sum / (U * U * tau);  // the triangle's area
}

}  // namespace

SurfaceQuality ComputeSurfaceQuality(const TraceSettings& settings)
{
    return ComputeSurfaceQuality(CheckedTraceSettings(settings));
}

SurfaceQuality ComputeSurfaceQuality(const CheckedTraceSettings& checked)
{
    const TraceSettings& s = checked.settings();
    SurfaceQuality q;
    const double R = s.diameter / 2, f = s.focalLength;
    const int n = s.segments / 2;
    const double dr = R / n;
    const auto& g = gl();
    switch (s.surface) {
    case Surface::smooth:
        break;
    case Surface::rings: {
        // The normals share the meridian plane: the angle is atan(r/2f) - atan(cone slope).
        double sum = 0;
        for (int j = 0; j < n; ++j) {
            const double r0 = j * dr, r1 = (j + 1) * dr;
            const double beta = std::atan((r0 + r1) / (4 * f));
            for (int i = 0; i < 16; ++i) {
                const double r = (r0 + r1) / 2 + dr / 2 * g.x[i];
                const double a = std::atan(r / (2 * f)) - beta;
                sum += g.w[i] * dr / 2 * a * a * r;
            }
        }
        q.rmsSlopeErrorMrad = 1e3 * std::sqrt(sum / (R * R / 2));
        // The chord's height over the parabola is (r - r_j)(r_j+1 - r) / (4f).
        q.maxSag = dr * dr / (16 * f);
        break;
    }
    case Surface::petals: {
        const double c = std::cos(kPi / s.petals), tau = std::tan(kPi / s.petals);
        const double U = c * R;
        std::vector<double> edges;
        for (int e = 0; e <= 8; ++e) edges.push_back(U * e / 8);
        const double mean =
            panelMeanSquare(f, tau, edges, [&](double u, std::size_t) { return u / (2 * f * c * c); });
        q.rmsSlopeErrorMrad = 1e3 * std::sqrt(mean);
        // (u^2 tau^2 - v^2) / (4f), largest on the centre line at the rim.
        q.maxSag = U * U * tau * tau / (4 * f);
        break;
    }
    case Surface::facets: {
        const double c = std::cos(kPi / s.petals), tau = std::tan(kPi / s.petals);
        std::vector<double> edges, slopes, heights;
        for (int j = 0; j <= n; ++j) edges.push_back(c * j * dr);
        double sag = 0;
        for (int j = 0; j < n; ++j) {
            const double r0 = j * dr, r1 = (j + 1) * dr;
            const double m = (r0 + r1) / (4 * f * c);
            const double A = r0 * r0 / (4 * f) - m * c * r0;
            slopes.push_back(m);
            // On the centre line the gap A + m u - u^2 / (4f) peaks at u = 2 f m.
            const double u = std::clamp(2 * f * m, edges[j], edges[j + 1]);
            sag = std::max(sag, A + m * u - u * u / (4 * f));
        }
        const double mean = panelMeanSquare(f, tau, edges, [&](double, std::size_t e) { return slopes[e]; });
        q.rmsSlopeErrorMrad = 1e3 * std::sqrt(mean);
        q.maxSag = sag;
        break;
    }
    case Surface::measured:
        q = MeasuredSurfaceQuality(*s.measured, f);
        break;
    }
    return q;
}

}  // namespace orvanta::optics
