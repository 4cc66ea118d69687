/*
 * Turns measurements of a dish into a height z(x, y) with a gradient, and judges that surface
 * against an ideal paraboloid. A profile becomes one monotone cubic per rib; a cloud becomes a
 * reference paraboloid plus a Zernike residual fitted through normal equations and then flattened
 * into a single polynomial. Both builders fill in the radius, the reference focal length and the
 * surface data first and call finish last, since it samples the completed height to get the bound
 * and the top. Afterwards the shape is handed out as const, and height, gradient and knotsAt
 * choose the profile or the cloud by whether there are ribs.
 */
#include "optics/MeasuredSurface.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <stdexcept>

#include "base/Angles.h"

namespace orvanta::optics {

namespace {

// Must cover kMaxZernikeTerms: orders 0 to 10 hold 11 * 12 / 2 = 66 terms. The fixed arrays of
// side kSide depend on it.
constexpr int kMaxOrder = 10;
constexpr int kSide = kMaxOrder + 1;  // monomial table: u^a v^b at a * kSide + b
constexpr std::size_t kMaxFitPoints = 200000;  // a strided subset past this: the residual is smooth
// Points are dealt to the folds in turn, and each fold is held out once when the number of terms
// is searched for.
constexpr int kFolds = 5;

// Counts the terms of orders 0 to n: order 2 gives 3 * 4 / 2 = 6. For n = -1 it gives 0, which
// orderOf needs when j is 0.
int termsOfOrder(int n)
{
    return (n + 1) * (n + 2) / 2;
}

// Finds the first order whose running count exceeds j, then places j within that order. For j = 4,
// order 1 ends at 3 terms and order 2 at 6, so n = 2, k = 4 - 3 = 1 and m = -2 + 2 = 0.
void orderOf(int j, int& n, int& m)
{
    n = 0;
    while (termsOfOrder(n) <= j) ++n;
    const int k = j - termsOfOrder(n - 1);
    m = -n + 2 * k;
}

double binomial(int n, int k)
{
    double c = 1;
    // Multiplying before dividing keeps each step a whole number: C(5, 2) goes 1, 4, then 4 * 5 /
    // 2 = 10.
    for (int i = 1; i <= k; ++i) c = c * (n - k + i) / i;
    return c;
}

double factorial(int n)
{
    double f = 1;
    for (int i = 2; i <= n; ++i) f *= i;
    return f;
}

// Term j as monomial coefficients: sum over k of c_k (u^2 + v^2)^p_k times Re or Im of
// (u + i v)^|m|.
std::vector<double> termMonomials(int j)
{
    int n, m;
    orderOf(j, n, m);
    const int am = std::abs(m);
    std::vector<double> c(kSide * kSide, 0.0);
    for (int k = 0; k <= (n - am) / 2; ++k) {
        // The coefficient of r^(n - 2k) in the radial polynomial. For j = 4 (n = 2, m = 0) k = 0
        // gives 2 and k = 1 gives -1, so the term is 2 (u^2 + v^2) - 1.
        const double ck = (k % 2 ? -1 : 1) * factorial(n - k)
                          / (factorial(k) * factorial((n + am) / 2 - k) * factorial((n - am) / 2 - k));
        // r^(n - 2k) splits into r^|m|, which the angular factor takes up, and (r^2)^p, which
        // expands binomially. Only whole powers of u and v remain, so no square root or angle is
        // needed.
        const int p = (n - am) / 2 - k;
        for (int i = 0; i <= p; ++i) {
            const double cp = binomial(p, i);  // u^(2i) v^(2(p-i))
            for (int l = 0; l <= am; ++l) {
                // (i v)^l: real for even l, imaginary for odd.
                const bool real = l % 2 == 0;
                // The cosine terms (m >= 0) are the real part and the sine terms the imaginary
                // part, so each keeps one parity of l.
                if (real != (m >= 0)) continue;
                // i^l runs 1, i, -1, -i, so the sign flips with every second l of the same parity:
                // l = 2 and l = 3 both give -1.
                const double sign = ((real ? l / 2 : (l - 1) / 2) % 2) ? -1 : 1;
                // The exponents add up to 2p + |m| = n - 2k, so they stay within order n and the
                // index within the table.
                const int a = 2 * i + am - l, b = 2 * (p - i) + l;
                c[a * kSide + b] += ck * cp * binomial(am, l) * sign;
            }
        }
    }
    return c;
}

const std::vector<std::vector<double>>& termTable()
{
    // A local static is initialised once even if several threads arrive together, and is only read
    // afterwards.
    static const std::vector<std::vector<double>> table = [] {
        std::vector<std::vector<double>> t;
        for (int j = 0; j < kMaxZernikeTerms; ++j) t.push_back(termMonomials(j));
        return t;
    }();
    return table;
}

// Writes only the entries with a + b <= degree and leaves the rest of out untouched, so a reader
// must keep to terms of that degree or lower.
void monomials(double u, double v, int degree, double* out)
{
    double up[kSide], vp[kSide];
    up[0] = vp[0] = 1;
    for (int i = 1; i <= degree; ++i) {
        up[i] = up[i - 1] * u;
        vp[i] = vp[i - 1] * v;
    }
    for (int a = 0; a <= degree; ++a)
        for (int b = 0; a + b <= degree; ++b) out[a * kSide + b] = up[a] * vp[b];
}

void basis(const double* mono, int terms, double* phi)
{
    const auto& table = termTable();
    for (int j = 0; j < terms; ++j) {
        const std::vector<double>& c = table[j];
        double s = 0;
        // The zero test does more than save time: mono may be uninitialised above the degree it
        // was filled to, and those entries have zero coefficients for the terms asked for.
        for (int k = 0; k < kSide * kSide; ++k)
            if (c[k] != 0) s += c[k] * mono[k];
        phi[j] = s;
    }
}

// Solves the leading t x t block of the symmetric positive matrix g (stride n) for rhs;
// false when it is singular.
bool choleskySolve(const std::vector<double>& g, int n, int t, const std::vector<double>& rhs,
                   std::vector<double>& x)
{
    // The factor is packed with stride t while g is read with stride n. Only the lower triangle of
    // g is read.
    std::vector<double> l(static_cast<std::size_t>(t) * t, 0.0);
    double scale = 0;
    for (int i = 0; i < t; ++i) scale = std::max(scale, g[i * n + i]);
    for (int i = 0; i < t; ++i) {
        for (int j = 0; j <= i; ++j) {
            double s = g[i * n + j];
            for (int k = 0; k < j; ++k) s -= l[i * t + k] * l[j * t + k];
            if (i == j) {
                // The pivot is judged against the largest diagonal entry, so the test does not
                // depend on the scale of the data. Written as a negation, it rejects NaN too.
                if (!(s > 1e-12 * scale)) return false;
                l[i * t + i] = std::sqrt(s);
            } else {
                l[i * t + j] = s / l[j * t + j];
            }
        }
    }
    x.assign(t, 0.0);
    // Forward substitution with L, then backward with its transpose, both in place in x.
    for (int i = 0; i < t; ++i) {
        double s = rhs[i];
        for (int k = 0; k < i; ++k) s -= l[i * t + k] * x[k];
        x[i] = s / l[i * t + i];
    }
    for (int i = t - 1; i >= 0; --i) {
        double s = x[i];
        for (int k = i + 1; k < t; ++k) s -= l[k * t + i] * x[k];
        x[i] = s / l[i * t + i];
    }
    return true;
}

// The sums a least-squares fit needs from a set of points: g of phi phi^T, b of phi times
// residual, zz of residual squared, and n the number of points. They add and subtract, so sets can
// be joined or left out without going over the points again.
struct Normal {
    std::vector<double> g, b;
    double zz = 0;
    std::size_t n = 0;
};

}  // namespace

// Needs 0 <= j < kMaxZernikeTerms. It evaluates every term up to j and returns the last.
double ZernikeTerm(int j, double u, double v)
{
    double mono[kSide * kSide];
    monomials(u, v, kMaxOrder, mono);
    double phi[kMaxZernikeTerms];
    basis(mono, j + 1, phi);
    return phi[j];
}

MonotoneCubic::MonotoneCubic(std::vector<double> x, std::vector<double> y)
    : m_x(std::move(x))
    , m_y(std::move(y))
{
    const std::size_t n = m_x.size();
    if (n < 2 || m_y.size() != n) throw std::invalid_argument("a profile needs two radii or more");
    // The negated comparison refuses equal radii, which would give a zero-width interval to divide
    // by, and NaN as well.
    for (std::size_t i = 1; i < n; ++i)
        if (!(m_x[i] > m_x[i - 1])) throw std::invalid_argument("the radii must rise");
    std::vector<double> delta(n - 1);
    for (std::size_t i = 0; i + 1 < n; ++i) delta[i] = (m_y[i + 1] - m_y[i]) / (m_x[i + 1] - m_x[i]);
    // Three-point slopes, exact for a parabola (the shape a dish is meant to have): inside,
    // the secants weighted by the far interval; at the ends, one-sided, kept on the side of
    // the end secant and within three times it.
    m_m.assign(n, 0.0);
    const auto h = [&](std::size_t i) { return m_x[i + 1] - m_x[i]; };
    // With y = x^2 at 0, 1 and 3 the secants are 1 and 4 and the widths 1 and 2, so the middle
    // slope is (2 * 1 + 1 * 4) / 3 = 2, the true one. Where the secants change sign or one is
    // flat, the knot is an extremum and gets slope 0.
    for (std::size_t i = 1; i + 1 < n; ++i)
        m_m[i] = delta[i - 1] * delta[i] <= 0
                     ? 0.0
                     : (h(i) * delta[i - 1] + h(i - 1) * delta[i]) / (h(i - 1) + h(i));
    const auto end = [](double h0, double h1, double d0, double d1) {
        double m = ((2 * h0 + h1) * d0 - h0 * d1) / (h0 + h1);
        if (m * d0 <= 0) return 0.0;
        // The cap matters only when the two secants disagree in sign. When they agree, the formula
        // stays below twice d0 by itself.
        if (d0 * d1 <= 0 && std::fabs(m) > 3 * std::fabs(d0)) m = 3 * d0;
        return m;
    };
    if (n == 2) {
        m_m[0] = m_m[1] = delta[0];
    } else {
        m_m[0] = end(h(0), h(1), delta[0], delta[1]);
        m_m[n - 1] = end(h(n - 2), h(n - 3), delta[n - 2], delta[n - 3]);
    }
    // Fritsch-Carlson: keep (alpha, beta) within the circle of radius 3.
    for (std::size_t i = 0; i + 1 < n; ++i) {
        // A flat interval stays flat only with both end slopes at 0; this also avoids dividing by
        // zero below.
        if (delta[i] == 0) {
            m_m[i] = m_m[i + 1] = 0;
            continue;
        }
        const double a = m_m[i] / delta[i], b = m_m[i + 1] / delta[i];
        if (a < 0) m_m[i] = 0;
        if (b < 0) m_m[i + 1] = 0;
        const double s = a * a + b * b;
        // Scales both slopes back onto the circle: a = 4, b = 0 gives s = 16, tau = 0.75 and a =
        // 3. A slope shared with the previous interval can only shrink here, so that interval
        // stays inside its circle.
        if (s > 9) {
            const double tau = 3 / std::sqrt(s);
            m_m[i] = tau * a * delta[i];
            m_m[i + 1] = tau * b * delta[i];
        }
    }
}

std::size_t MonotoneCubic::intervalOf(double x) const
{
    // A knot belongs to the interval on its right, except the last knot, which the clamp returns
    // to the final interval. With knots 0, 1, 3, x = 1 gives 1, and x = 3 gives 2, clamped to 1.
    const auto it = std::upper_bound(m_x.begin(), m_x.end(), x);
    const std::size_t i = static_cast<std::size_t>(it - m_x.begin());
    return std::clamp<std::size_t>(i == 0 ? 0 : i - 1, 0, m_x.size() - 2);
}

double MonotoneCubic::value(double x) const
{
    // Below the first radius a bowl z0 + s (x^2 - x0^2) / (2 x0) meets it in value and slope
    // and is level on the axis; past the last, the last slope goes on.
    if (x < m_x.front()) {
        const double x0 = m_x.front();
        return x0 > 0 ? m_y.front() + m_m.front() * (x * x - x0 * x0) / (2 * x0)
                      : m_y.front() + m_m.front() * (x - x0);
    }
    if (x > m_x.back()) return m_y.back() + m_m.back() * (x - m_x.back());
    const std::size_t i = intervalOf(x);
    const double h = m_x[i + 1] - m_x[i], t = (x - m_x[i]) / h;
    // The cubic Hermite form. The slopes are per unit of x, so they are multiplied by h to suit t
    // in 0..1.
    const double t2 = t * t, t3 = t2 * t;
    return (2 * t3 - 3 * t2 + 1) * m_y[i] + (t3 - 2 * t2 + t) * h * m_m[i] + (-2 * t3 + 3 * t2) * m_y[i + 1]
           + (t3 - t2) * h * m_m[i + 1];
}

// The derivative of value branch by branch; the two must change together, or normals and Newton
// steps would no longer match the heights.
double MonotoneCubic::slope(double x) const
{
    if (x < m_x.front()) {
        const double x0 = m_x.front();
        return x0 > 0 ? m_m.front() * x / x0 : m_m.front();
    }
    if (x > m_x.back()) return m_m.back();
    const std::size_t i = intervalOf(x);
    const double h = m_x[i + 1] - m_x[i], t = (x - m_x[i]) / h;
    const double t2 = t * t;
    return ((6 * t2 - 6 * t) * m_y[i] + (-6 * t2 + 6 * t) * m_y[i + 1]) / h + (3 * t2 - 4 * t + 1) * m_m[i]
           + (3 * t2 - 2 * t) * m_m[i + 1];
}

std::shared_ptr<const MeasuredShape> MeasuredShape::FromProfile(const std::vector<ProfileRib>& ribs)
{
    if (ribs.empty()) throw std::invalid_argument("a profile needs a rib");
    // The constructor is private, out of reach of std::make_shared, hence the plain new.
    std::shared_ptr<MeasuredShape> s(new MeasuredShape);
    double sr4 = 0, sr2z = 0;
    for (const ProfileRib& rib : ribs) {
        std::vector<std::size_t> order(rib.r.size());
        std::iota(order.begin(), order.end(), 0);
        // Sorting indices leaves the caller's rib as it is and brings equal radii next to each
        // other, which the merging below relies on.
        std::sort(order.begin(), order.end(),
                  [&](std::size_t a, std::size_t b) { return rib.r[a] < rib.r[b]; });
        // Repeated radii are one point at their mean height.
        std::vector<double> x, y, count;
        for (const std::size_t i : order) {
            const double r = std::fabs(rib.r[i]);
            if (!x.empty() && r == x.back()) {
                y.back() += rib.z[i];
                count.back() += 1;
            } else {
                x.push_back(r);
                y.push_back(rib.z[i]);
                count.push_back(1);
            }
            // Sums for the least-squares a in z = a r^2, taken over the raw points of all ribs, so
            // a repeated radius counts each time here.
            sr4 += r * r * r * r;
            sr2z += r * r * rib.z[i];
            s->m_radius = std::max(s->m_radius, r);
        }
        for (std::size_t i = 0; i < y.size(); ++i) y[i] /= count[i];
        s->m_ribs.emplace_back(std::move(x), std::move(y));
    }
    // The reference paraboloid z = a r^2 bounds the search for a ray's contact.
    const double a = sr4 > 0 ? sr2z / sr4 : 0;
    // From a = 1 / (4 f): a = 0.25 gives f = 1. A flat or downward dish has no positive f, so a
    // nearly flat reference stands in and keeps the later divisions finite.
    s->m_f = a > 0 ? 1 / (4 * a) : 1e6 * s->m_radius;
    s->finish();
    return s;
}

std::shared_ptr<const MeasuredShape>
MeasuredShape::FromCloud(const std::vector<std::array<double, 3>>& points, double focalLength, int terms)
{
    if (!(focalLength > 0)) throw std::invalid_argument("the focal length must be above 0");
    if (terms < 0 || terms > kMaxZernikeTerms)
        throw std::invalid_argument("the terms must be from 1 to " + std::to_string(kMaxZernikeTerms));
    std::shared_ptr<MeasuredShape> s(new MeasuredShape);
    s->m_f = focalLength;
    // Uses every point, including those the stride skips later, so that u and v stay within the
    // unit disc.
    for (const auto& p : points) s->m_radius = std::max(s->m_radius, std::hypot(p[0], p[1]));
    if (!(s->m_radius > 0)) throw std::invalid_argument("the points span no aperture");
    const double R = s->m_radius, f4 = 4 * focalLength;

    // The sums are gathered once for the largest fit in question. A smaller fit is the leading
    // block of the same matrix, because the terms are nested by index.
    const int maxTerms = terms > 0 ? terms : termsOfOrder(kMaxZernikeOrderSearched);
    int degree = 0;
    while (termsOfOrder(degree) < maxTerms) ++degree;
    // Rounds up: 200001 points give stride 2 and 100001 points used.
    const std::size_t stride = std::max<std::size_t>(1, (points.size() + kMaxFitPoints - 1) / kMaxFitPoints);
    std::vector<Normal> folds(kFolds);
    for (Normal& n : folds) {
        n.g.assign(static_cast<std::size_t>(maxTerms) * maxTerms, 0.0);
        n.b.assign(maxTerms, 0.0);
    }
    double mono[kSide * kSide];
    double phi[kMaxZernikeTerms];
    std::size_t used = 0;
    for (std::size_t i = 0; i < points.size(); i += stride, ++used) {
        const auto& p = points[i];
        // Only the departure from the reference paraboloid is fitted; height adds the paraboloid
        // back.
        const double res = p[2] - (p[0] * p[0] + p[1] * p[1]) / f4;
        monomials(p[0] / R, p[1] / R, degree, mono);
        basis(mono, maxTerms, phi);
        // Goes by the count of points used, not by i: a stride that is a multiple of 5 would
        // otherwise put them all in one fold.
        Normal& n = folds[used % kFolds];
        for (int a = 0; a < maxTerms; ++a) {
            n.b[a] += phi[a] * res;
            for (int b = 0; b <= a; ++b) n.g[a * maxTerms + b] += phi[a] * phi[b];
        }
        n.zz += res * res;
        ++n.n;
    }
    Normal all;
    all.g.assign(folds[0].g.size(), 0.0);
    all.b.assign(maxTerms, 0.0);
    for (const Normal& n : folds) {
        for (std::size_t k = 0; k < all.g.size(); ++k) all.g[k] += n.g[k];
        for (int k = 0; k < maxTerms; ++k) all.b[k] += n.b[k];
        all.zz += n.zz;
        all.n += n.n;
    }
    // The accumulation fills only the lower triangle, while the held-out error below reads whole
    // rows of the fold matrices.
    const auto symmetric = [&](std::vector<double>& g) {
        for (int a = 0; a < maxTerms; ++a)
            for (int b = a + 1; b < maxTerms; ++b) g[a * maxTerms + b] = g[b * maxTerms + a];
    };
    symmetric(all.g);
    for (Normal& n : folds) symmetric(n.g);

    int chosen = terms;
    if (terms == 0) {
        // 5-fold cross-validation over whole radial orders; the fewest terms within one
        // standard error of the best, so that noise alone asks for almost none.
        std::vector<double> cv, se;
        std::vector<int> counts;
        for (int order = 0; order <= kMaxZernikeOrderSearched; ++order) {
            const int t = termsOfOrder(order);
            // Asks for at least five points per term: 100 points allow order 4 (15 terms) but not
            // order 5 (21 terms, 105 points).
            if (static_cast<double>(t) * 5 > static_cast<double>(all.n)) break;
            std::vector<double> mse;
            bool ok = true;
            for (const Normal& k : folds) {
                // Everything minus the held-out fold leaves the sums of the other four, so each
                // trial costs a solve and no pass over the points.
                std::vector<double> g(all.g), b(all.b), x;
                for (std::size_t q = 0; q < g.size(); ++q) g[q] -= k.g[q];
                for (int q = 0; q < maxTerms; ++q) b[q] -= k.b[q];
                if (k.n == 0 || !choleskySolve(g, maxTerms, t, b, x)) {
                    ok = false;
                    break;
                }
                // The held-out squared error expanded as zz - 2 x.b + x^T G x, from the fold's
                // sums alone. Cancellation can leave it slightly negative, hence the max with 0
                // below.
                double sse = k.zz;
                for (int a = 0; a < t; ++a) {
                    sse -= 2 * x[a] * k.b[a];
                    for (int c = 0; c < t; ++c) sse += x[a] * k.g[a * maxTerms + c] * x[c];
                }
                mse.push_back(std::max(0.0, sse) / k.n);
            }
            // Higher orders contain this same leading block, so they would fail as well; the
            // orders already scored remain in play.
            if (!ok) break;
            const double mean = std::accumulate(mse.begin(), mse.end(), 0.0) / mse.size();
            double var = 0;
            for (const double e : mse) var += (e - mean) * (e - mean);
            cv.push_back(mean);
            // The standard error of the mean over the folds: the sample variance divided by the
            // number of folds, then the root.
            se.push_back(std::sqrt(var / (mse.size() - 1) / mse.size()));
            counts.push_back(t);
        }
        if (cv.empty()) throw std::invalid_argument("too few points for a residual surface");
        const std::size_t best =
            static_cast<std::size_t>(std::min_element(cv.begin(), cv.end()) - cv.begin());
        std::size_t pick = best;
        // With errors 4.0, 1.1, 1.0 for orders 0 to 2 and a standard error of 0.2 at the best, the
        // limit is 1.2, so order 1 with its 3 terms is taken.
        for (std::size_t i = 0; i < best; ++i)
            if (cv[i] <= cv[best] + se[best]) {
                pick = i;
                break;
            }
        chosen = counts[pick];
    }
    if (static_cast<std::size_t>(chosen) > all.n)
        throw std::invalid_argument("too few points for " + std::to_string(chosen) + " terms");
    // The final coefficients come from all the folds together. Their number is what terms()
    // reports.
    if (!choleskySolve(all.g, maxTerms, chosen, all.b, s->m_zernike))
        throw std::invalid_argument("the points do not determine " + std::to_string(chosen) + " terms");

    s->m_degree = 0;
    while (termsOfOrder(s->m_degree) < chosen) ++s->m_degree;
    // Folds the chosen terms into one polynomial, so residual does a single sum however many terms
    // there are. The stride is kSide whatever the degree, and residual must index it the same way.
    s->m_poly.assign(kSide * kSide, 0.0);
    const auto& table = termTable();
    for (int j = 0; j < chosen; ++j)
        for (int k = 0; k < kSide * kSide; ++k) s->m_poly[k] += s->m_zernike[j] * table[j][k];
    s->finish();
    return s;
}

// The bound of |height - reference| sampled finely over the aperture, with room for what
// lies between the samples.
void MeasuredShape::finish()
{
    const double R = m_radius, f4 = 4 * m_f;
    double bound = 0;
    // With several ribs each sector gets 16 azimuths. The half step in the angle below keeps
    // samples off the sector edges, where rounding would decide the rib.
    const int nr = 200, na = m_ribs.size() > 1 ? 16 * static_cast<int>(m_ribs.size()) : 64;
    for (int i = 0; i <= nr; ++i) {
        const double r = R * i / nr;
        for (int k = 0; k < na; ++k) {
            const double a = 2 * kPi * (k + 0.5) / na;
            const double x = r * std::cos(a), y = r * std::sin(a);
            bound = std::max(bound, std::fabs(height(x, y) - r * r / f4));
        }
    }
    // The small share of R keeps the bound above zero when the surface coincides with its
    // reference. The ray search brackets contacts with this bound, so too small a value could miss
    // one.
    m_bound = 1.25 * bound + 1e-9 * R;
    // The reference is highest at the rim, so its height there plus the bound serves for the whole
    // aperture.
    m_top = R * R / f4 + m_bound;
}

// Returns the polynomial's value and, where gx or gy is not null, its slopes in x and y.
double MeasuredShape::residual(double x, double y, double* gx, double* gy) const
{
    const double R = m_radius, u = x / R, v = y / R;
    double up[kSide], vp[kSide];
    up[0] = vp[0] = 1;
    for (int i = 1; i <= m_degree; ++i) {
        up[i] = up[i - 1] * u;
        vp[i] = vp[i - 1] * v;
    }
    double s = 0, su = 0, sv = 0;
    for (int a = 0; a <= m_degree; ++a) {
        for (int b = 0; a + b <= m_degree; ++b) {
            const double c = m_poly[a * kSide + b];
            if (c == 0) continue;
            s += c * up[a] * vp[b];
            if (a > 0) su += c * a * up[a - 1] * vp[b];
            if (b > 0) sv += c * b * up[a] * vp[b - 1];
        }
    }
    // The sums are derivatives in u and v; u = x / R brings in the 1 / R. For u^2 with R = 2 at x
    // = 1, su = 1 and the slope is 0.5, as for x^2 / 4.
    if (gx) *gx = su / R;
    if (gy) *gy = sv / R;
    return s;
}

namespace {

std::size_t sectorOf(double x, double y, std::size_t k)
{
    if (k == 1) return 0;
    // Measures the azimuth in sector widths and rounds to the nearest rib, so each sector is
    // centred on its rib. With k = 4, -100 degrees is -1.11, rounds to -1 and wraps to rib 3.
    const double a = std::atan2(y, x) / (2 * kPi / k);
    long i = std::lround(a) % static_cast<long>(k);
    return static_cast<std::size_t>(i < 0 ? i + static_cast<long>(k) : i);
}

}  // namespace

// The pointer leads into the shape's own rib, so it is good only while the shape lives.
const std::vector<double>* MeasuredShape::knotsAt(double x, double y) const
{
    return m_ribs.empty() ? nullptr : &m_ribs[sectorOf(x, y, m_ribs.size())].knots();
}

double MeasuredShape::height(double x, double y) const
{
    const double r2 = x * x + y * y;
    // A rib's cubic holds the full height, so the reference is not added to it.
    if (!m_ribs.empty()) return m_ribs[sectorOf(x, y, m_ribs.size())].value(std::sqrt(r2));
    return r2 / (4 * m_f) + residual(x, y, nullptr, nullptr);
}

void MeasuredShape::gradient(double x, double y, double& gx, double& gy) const
{
    if (!m_ribs.empty()) {
        const double r = std::hypot(x, y);
        // On the axis the radial direction is undefined and the division below would be by zero.
        if (r == 0) {
            gx = gy = 0;
            return;
        }
        // Within a sector the height depends on r alone, so the gradient is the slope along the
        // unit vector (x / r, y / r).
        const double g = m_ribs[sectorOf(x, y, m_ribs.size())].slope(r) / r;
        gx = g * x;
        gy = g * y;
        return;
    }
    residual(x, y, &gx, &gy);
    gx += x / (2 * m_f);
    gy += y / (2 * m_f);
}

SurfaceQuality MeasuredSurfaceQuality(const MeasuredShape& shape, double focalLength)
{
    // The midpoint rule in r^2 and in azimuth: equal areas for every sample.
    const int nr = 128, na = 256;
    const double R = shape.radius();
    double sum = 0, sag = 0;
    for (int i = 0; i < nr; ++i) {
        // Even steps in r^2 give rings of equal area, so a plain mean is area-weighted. The first
        // ring is at R * sqrt(0.5 / 128) = 0.0625 R.
        const double r = R * std::sqrt((i + 0.5) / nr);
        for (int k = 0; k < na; ++k) {
            const double a = 2 * kPi * (k + 0.5) / na;
            const double x = r * std::cos(a), y = r * std::sin(a);
            double gx, gy;
            shape.gradient(x, y, gx, gy);
            // The slopes of the paraboloid with the caller's focal length, which may differ from
            // the shape's own reference.
            const double px = x / (2 * focalLength), py = y / (2 * focalLength);
            // atan2 of |n1 x n2| and n1 . n2 keeps small angles exact.
            const double cx = -gy + py, cy = gx - px, cz = -gx * py + gy * px;
            const double angle = std::atan2(std::sqrt(cx * cx + cy * cy + cz * cz), gx * px + gy * py + 1);
            sum += angle * angle;
            sag = std::max(sag, std::fabs(shape.height(x, y) - r * r / (4 * focalLength)));
        }
    }
    SurfaceQuality q;
    // Root of the mean square angle, from radians to milliradians.
    q.rmsSlopeErrorMrad = 1e3 * std::sqrt(sum / (nr * na));
    q.maxSag = sag;
    return q;
}

}  // namespace orvanta::optics
