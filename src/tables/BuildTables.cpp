#include "tables/BuildTables.h"

#include <cmath>
#include <stdexcept>

namespace orvanta::tables {

namespace {

// The parabola's shape, common to every table.
struct Profile {
    double R;
    double f;
    int N;

    explicit Profile(const BuildSettings& s)
        : R(s.radius())
        , f(FocalLength(s))
        , N(s.halfPieces())
    {
    }
    // r_j = j R / N: exactly R at j = N.
    double radiusAt(int j) const { return R * j / N; }
    double height(double r) const { return r * r / (4 * f); }
    // The rib's edge t under the straight pieces at joint k = 0..N: each piece moved by t
    // along its own normal to the convex side, the joint where two moved pieces meet (their
    // mitre); at the vertex piece 1 meets its mirror image, at the rim the last piece ends.
    void mitre(int k, double t, double& rOut, double& yOut) const
    {
        const auto normal = [&](int j, double& nx, double& ny) {
            const Piece p = piece(j);
            nx = p.dy / p.length;
            ny = -p.dr / p.length;
        };
        double ax = 0;
        double ay = 0;
        double bx = 0;
        double by = 0;
        if (k == 0) {
            normal(1, bx, by);
            ax = -bx;
            ay = by;
        } else {
            normal(k, ax, ay);
            if (k < N) {
                normal(k + 1, bx, by);
            } else {
                bx = ax;
                by = ay;
            }
        }
        // The point t from both lines: along the normals' sum, stretched by 1 / cos^2 of half
        // the angle between them.
        const double scale = t / (1 + ax * bx + ay * by);
        const double r = radiusAt(k);
        rOut = r + scale * (ax + bx);
        yOut = height(r) + scale * (ay + by);
    }

    // The straight piece j = 1..N from r_{j-1} to r_j.
    struct Piece {
        PieceSpan span;
        double dr, dy, length;
    };
    Piece piece(int j) const
    {
        Piece p {};
        p.span.r1 = radiusAt(j - 1);
        p.span.r2 = radiusAt(j);
        p.span.y1 = height(p.span.r1);
        p.span.y2 = height(p.span.r2);
        p.dr = p.span.r2 - p.span.r1;
        p.dy = p.span.y2 - p.span.y1;
        p.length = std::hypot(p.dr, p.dy);
        return p;
    }
};

}  // namespace

double ArcLength(double f, double r)
{
    const double u = r / (2 * f);
    return f * (u * std::sqrt(1 + u * u) + std::asinh(u));
}

double RadiusAtArcLength(double f, double s)
{
    if (s <= 0) return 0;
    // s is convex in r and s(r) >= r, so Newton's method from r = s comes down to the root
    // without overshooting it.
    double r = s;
    for (int i = 0; i < 100; ++i) {
        const double u = r / (2 * f);
        const double step = (ArcLength(f, r) - s) / std::sqrt(1 + u * u);
        const double next = r - step;
        if (!(next < r)) break;
        r = next;
        if (step <= r * 1e-16) break;
    }
    return r;
}

DishProperties ComputeProperties(const BuildSettings& settings)
{
    return ComputeProperties(CheckedSettings::Of(settings));
}

DishProperties ComputeProperties(const CheckedSettings& checked)
{
    const BuildSettings& settings = *checked;
    const double D = settings.diameter;
    const double d = settings.depth;
    const double R = settings.radius();
    const double f = FocalLength(settings);
    const double theta = settings.sunAngularRadius();
    DishProperties p {};
    p.focalLength = f;
    p.fOverD = D / (16 * d);
    // atan2 keeps deep dishes right: past 90 degrees the rim lies above the focus.
    const double psi = std::atan2(R, f - d);
    p.rimAngleDeg = Degrees(psi);
    p.apertureArea = kPi * R * R;
    // (1 + d/f)^(3/2) - 1 without the cancellation of a shallow dish, where d/f is tiny.
    p.surfaceArea = (8 * kPi * f * f / 3) * std::expm1(1.5 * std::log1p(d / f));
    p.ribArcLength = ArcLength(f, R);
    p.volume = kPi * R * R * d / 2;
    p.focusToRim = f + d;
    p.focusAboveRim = f - d;
    p.sunAngleDeg = Degrees(theta);
    p.powerW = settings.irradiance * p.apertureArea * SquareMetresPerSquareUnit(settings.unit)
               * settings.reflectance;
    p.spotParaxial = 2 * f * std::tan(theta);
    // The ray from the rim's far edge of the sun meets the focal plane only below 90 degrees.
    if (psi + theta < kPi / 2) {
        p.spotFlat = D * std::sin(theta) / (std::sin(psi) * std::cos(psi + theta));
        p.concentrationFlat = (D / *p.spotFlat) * (D / *p.spotFlat);
    }
    p.spotBall = 2 * (f + d) * std::sin(theta);
    p.concentrationBall = (D / p.spotBall) * (D / p.spotBall);
    return p;
}

std::vector<RibPiece> ComputeRibs(const BuildSettings& settings)
{
    return ComputeRibs(CheckedSettings::Of(settings));
}

std::vector<RibPiece> ComputeRibs(const CheckedSettings& checked)
{
    const BuildSettings& settings = *checked;
    const Profile prof(settings);
    std::vector<RibPiece> ribs;
    ribs.reserve(static_cast<std::size_t>(prof.N));
    double previousSlope = 0;
    for (int j = 1; j <= prof.N; ++j) {
        const Profile::Piece q = prof.piece(j);
        RibPiece p {};
        static_cast<PieceSpan&>(p) = q.span;
        p.piece = j;
        p.length = q.length;
        const double slope = std::atan2(q.dy, q.dr);
        p.slopeDeg = Degrees(slope);
        // At the vertex the piece meets its mirror image, which slopes the other way.
        const double turn = j == 1 ? 2 * std::atan(q.span.y2 / q.dr) : slope - previousSlope;
        p.innerJointDeg = 180 - Degrees(turn);
        p.bendDeg = Degrees(turn);
        if (settings.thickness > 0) {
            prof.mitre(j - 1, settings.thickness, p.cut.r1, p.cut.y1);
            prof.mitre(j, settings.thickness, p.cut.r2, p.cut.y2);
            p.cutLength = std::hypot(p.cut.r2 - p.cut.r1, p.cut.y2 - p.cut.y1);
        }
        previousSlope = slope;
        ribs.push_back(p);
    }
    return ribs;
}

std::vector<Hoop> ComputeHoops(const BuildSettings& settings)
{
    return ComputeHoops(CheckedSettings::Of(settings));
}

std::vector<Hoop> ComputeHoops(const CheckedSettings& checked)
{
    const BuildSettings& settings = *checked;
    const Profile prof(settings);
    const double halfSpoke = std::sin(kPi / settings.ribs);
    std::vector<Hoop> hoops;
    hoops.reserve(static_cast<std::size_t>(prof.N));
    for (int j = 1; j <= prof.N; ++j) {
        const double r = prof.radiusAt(j);
        hoops.push_back({j, r, 2 * kPi * r, 2 * r * halfSpoke});
    }
    return hoops;
}

std::vector<Ring> ComputeRings(const BuildSettings& settings)
{
    return ComputeRings(CheckedSettings::Of(settings));
}

std::vector<Ring> ComputeRings(const CheckedSettings& checked)
{
    const BuildSettings& settings = *checked;
    const Profile prof(settings);
    std::vector<Ring> rings;
    rings.reserve(static_cast<std::size_t>(prof.N));
    for (int j = 1; j <= prof.N; ++j) {
        const Profile::Piece q = prof.piece(j);
        Ring g {};
        static_cast<PieceSpan&>(g) = q.span;
        g.ring = j;
        g.slant = q.length;
        g.outerRadius = g.r2 * q.length / q.dr;
        g.innerRadius = g.r1 * q.length / q.dr;
        g.angleDeg = 360 * q.dr / q.length;
        g.pieceAngleDeg = g.angleDeg / settings.piecesOfRing(j);
        // chord 2 rho sin(a/2), sagitta rho (1 - cos(a/2)) = 2 rho sin^2(a/4) without cancellation.
        const double half = Radians(g.pieceAngleDeg) / 2;
        const double quarter = std::sin(half / 2);
        g.outerChord = 2 * g.outerRadius * std::sin(half);
        g.outerSagitta = 2 * g.outerRadius * quarter * quarter;
        g.innerChord = 2 * g.innerRadius * std::sin(half);
        g.innerSagitta = 2 * g.innerRadius * quarter * quarter;
        rings.push_back(g);
    }
    return rings;
}

std::vector<PetalStation> ComputePetals(const BuildSettings& settings)
{
    return ComputePetals(CheckedSettings::Of(settings));
}

std::vector<PetalStation> ComputePetals(const CheckedSettings& checked)
{
    const BuildSettings& settings = *checked;
    const double f = FocalLength(settings);
    const double sStart = ArcLength(f, settings.hole);
    const double sEnd = ArcLength(f, settings.radius());
    const int n = settings.stations;
    std::vector<PetalStation> petals;
    petals.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        PetalStation st {};
        st.station = i;
        // The ends are the hole and the rim exactly, not what the inverse makes of them.
        st.s = i == n - 1 ? sEnd : sStart + (sEnd - sStart) * i / (n - 1);
        st.r = i == 0 ? settings.hole : i == n - 1 ? settings.radius() : RadiusAtArcLength(f, st.s);
        st.y = st.r * st.r / (4 * f);
        st.halfWidth = kPi * st.r / settings.petals;
        petals.push_back(st);
    }
    return petals;
}

std::vector<OffsetPoint> ComputeOffset(const BuildSettings& settings)
{
    return ComputeOffset(CheckedSettings::Of(settings));
}

std::vector<OffsetPoint> ComputeOffset(const CheckedSettings& checked)
{
    const BuildSettings& settings = *checked;
    const Profile prof(settings);
    const double t = settings.thickness;
    std::vector<OffsetPoint> points;
    points.reserve(2 * static_cast<std::size_t>(prof.N) + 1);
    for (int j = 0; j <= 2 * prof.N; ++j) {
        OffsetPoint p {};
        p.point = j;
        // Symmetric about the axis, exactly -R, 0 and R at the ends and the vertex.
        p.x = prof.R * (j - prof.N) / prof.N;
        p.y = prof.height(p.x);
        // The x < 0 half mirrors the other, point for point.
        const int k = j < prof.N ? prof.N - j : j - prof.N;
        prof.mitre(k, t, p.xOffset, p.yOffset);
        if (j < prof.N) p.xOffset = -p.xOffset;
        points.push_back(p);
    }
    return points;
}

}  // namespace orvanta::tables
