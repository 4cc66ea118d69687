#pragma once

// The measured surface for the tracing loop, beside the built ones of Surfaces.h. It is not
// convex in general, so the contact is searched for: bracketed between the reference
// paraboloid raised and lowered by the residual's bound, stepped for the first change of
// side, then narrowed by Newton steps kept inside the bracket.

#include <cmath>

#include "optics/MeasuredSurface.h"
#include "optics/Surfaces.h"

namespace orvanta::optics::detail {

struct MeasuredTraceSurface {
    const MeasuredShape* shape = nullptr;
    double R = 1, f4 = 1, bound = 0, zTop = 0, tol = 0;

    void init(const MeasuredShape& s)
    {
        shape = &s;
        R = s.radius();
        f4 = 4 * s.referenceFocalLength();
        bound = s.residualBound();
        zTop = s.top();
        tol = 1e-12 * R;
    }
    int samplePlan(BlockStream& rng, double& x, double& y) const
    {
        double a, b;
        do {
            rng.symmetricPair(a, b);
        } while (a * a + b * b > 1);
        x = R * a;
        y = R * b;
        return 0;
    }
    bool contains(double x, double y) const { return x * x + y * y <= R * R; }
    // Height of the ray above the surface at t, and its rate.
    double above(const V3& p, const V3& d, double t, double* rate) const
    {
        const V3 q = at(p, d, t);
        if (rate) {
            double gx, gy;
            shape->gradient(q.x, q.y, gx, gy);
            *rate = d.z - gx * d.x - gy * d.y;
        }
        return q.z - shape->height(q.x, q.y);
    }
    bool exit(const V3& p, const V3& d, int, double tmin, Contact& c) const
    {
        // Where the ray is within the aperture's cylinder.
        double lo = tmin, hi = kInf;
        const double qa = d.x * d.x + d.y * d.y, qb = 2 * (p.x * d.x + p.y * d.y);
        const double qc = p.x * p.x + p.y * p.y - R * R * (1 + 1e-9);
        if (qa > 0) {
            double t0, t1;
            if (quadraticRoots(qa, qb, qc, t0, t1) < 2) return false;
            lo = std::max(lo, t0);
            hi = t1;
        } else if (qc > 0) {
            return false;
        }
        // Above the raised paraboloid the ray is above the surface; below the lowered one,
        // beneath it.
        const V3 raised {p.x, p.y, p.z - bound}, lowered {p.x, p.y, p.z + bound};
        if (p.x * p.x + p.y * p.y < f4 * (p.z - bound))
            lo = std::max(lo, paraboloidExit(f4, raised, d, tmin));
        hi = std::min(hi, paraboloidExit(f4, lowered, d, tmin));
        // Only a ray straight up has no end here, and it meets nothing.
        if (!(lo <= hi) || hi == kInf) return false;
        double a = lo, ha = above(p, d, a, nullptr);
        if (ha <= 0 && a > tmin) {
            a = tmin;
            ha = above(p, d, a, nullptr);
        }
        if (ha <= 0) return false;
        constexpr int kSteps = 8;
        const double step = (hi - a) / kSteps;
        double b = a, hb = ha;
        for (int k = 1; k <= kSteps; ++k) {
            b = k == kSteps ? hi : a + k * step;
            hb = above(p, d, b, nullptr);
            if (hb <= 0) break;
            a = b;
            ha = hb;
        }
        if (hb > 0) return false;
        double t = a - ha * (b - a) / (hb - ha);
        for (int it = 0; it < 60 && b - a > tol; ++it) {
            double rate;
            const double h = above(p, d, t, &rate);
            if (std::fabs(h) < 1e-15 * R) break;
            if (h > 0)
                a = t;
            else
                b = t;
            const double next = rate != 0 ? t - h / rate : a;
            t = next > a && next < b ? next : (a + b) / 2;
        }
        c.t = t;
        c.q = at(p, d, t);
        c.i = c.j = 0;
        return true;
    }
    bool onDish(const Contact& c) const { return contains(c.q.x, c.q.y); }
    V3 normal(const Contact& c) const
    {
        double gx, gy;
        shape->gradient(c.q.x, c.q.y, gx, gy);
        return {-gx, -gy, 1};
    }
};

}  // namespace orvanta::optics::detail
