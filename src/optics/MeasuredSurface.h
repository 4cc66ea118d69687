#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <vector>

#include "optics/Optics.h"

// A dish as measured, as a surface the tracer can follow: a profile as the surface of
// revolution of a monotone cubic through its points (each rib its own sector), a cloud as a
// paraboloid plus a least-squares Zernike residual. Both are given in the dish's frame:
// vertex at the origin, axis +z, lengths in one unit. Standard library only.

namespace orvanta::optics {

// One rib of a profile: heights z at radii r from the axis, in any order.
struct ProfileRib {
    std::vector<double> r, z;
};

// A Fritsch-Carlson monotone cubic through sorted, distinct knots: it passes through every
// point, and between two points it neither overshoots nor turns.
class MonotoneCubic {
public:
    MonotoneCubic() = default;
    MonotoneCubic(std::vector<double> x, std::vector<double> y);  // throws std::invalid_argument
    double value(double x) const;
    double slope(double x) const;
    const std::vector<double>& knots() const { return m_x; }

private:
    std::size_t intervalOf(double x) const;
    std::vector<double> m_x, m_y, m_m;
};

// The radial orders of the residual tried by cross-validation, and the most terms given.
inline constexpr int kMaxZernikeOrderSearched = 8;  // 45 terms
inline constexpr int kMaxZernikeTerms = 66;  // radial order 10

class MeasuredShape {
public:
    // Ribs, when more than one, are taken as evenly spaced, rib i at azimuth 2 pi i / k from
    // +x, each covering its own sector. Throws std::invalid_argument for a rib of fewer than
    // two distinct radii.
    static std::shared_ptr<const MeasuredShape> FromProfile(const std::vector<ProfileRib>& ribs);
    // The points about the paraboloid z = (x^2 + y^2) / (4 f); terms 0: as many as 5-fold
    // cross-validation supports (the fewest whose error is within one standard error of the
    // best), else the first terms Zernike terms by radial order. Throws std::invalid_argument
    // when the points cannot support the terms.
    static std::shared_ptr<const MeasuredShape> FromCloud(const std::vector<std::array<double, 3>>& points,
                                                          double focalLength, int terms = 0);

    double radius() const { return m_radius; }  // the aperture: the farthest point from the axis
    double height(double x, double y) const;
    // dz/dx and dz/dy.
    void gradient(double x, double y, double& gx, double& gy) const;
    // Above the surface everywhere over the aperture.
    double top() const { return m_top; }
    double referenceFocalLength() const { return m_f; }
    // At least |height - r^2 / (4 f)| over the aperture, f the reference focal length.
    double residualBound() const { return m_bound; }
    int terms() const { return static_cast<int>(m_zernike.size()); }  // cloud: the residual's terms
    int ribs() const { return static_cast<int>(m_ribs.size()); }  // a profile's; 0 for a cloud
    // The radii of the points of the rib over (x, y), between which the height is monotone;
    // nullptr for a cloud.
    const std::vector<double>* knotsAt(double x, double y) const;

private:
    MeasuredShape() = default;
    void finish();
    double residual(double x, double y, double* gx, double* gy) const;

    double m_radius = 0, m_f = 1, m_top = 0, m_bound = 0;
    // Profile.
    std::vector<MonotoneCubic> m_ribs;
    // Cloud: the residual as a polynomial in u = x/R, v = y/R, coefficient of u^a v^b at
    // m_poly[a * (m_degree + 1) + b].
    std::vector<double> m_zernike;
    int m_degree = -1;
    std::vector<double> m_poly;
};

// Against the paraboloid of focal length f, vertex on vertex: the area-weighted rms angle
// between the normals (over a polar grid), and the largest vertical gap either way.
SurfaceQuality MeasuredSurfaceQuality(const MeasuredShape& shape, double focalLength);

// The Zernike polynomial of index j (by radial order n, then azimuthal m from -n to n in
// steps of 2) at (u, v) on the unit disc; m < 0 is the sine term.
double ZernikeTerm(int j, double u, double v);

}  // namespace orvanta::optics
