#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "base/Angles.h"

// Monte Carlo ray tracing of a parabolic dish as built from straight pieces: one specular
// reflection, exact intersections with the pieces, a sun disc, slope and tracking errors.
// Standard library only.
//
// Lengths are in one unit of the caller's choice; the power and the flux assume metres
// (irradiance in W/m^2). The dish's axis is +z with the vertex at the origin and the
// paraboloid z = (x^2 + y^2) / (4 f).

namespace orvanta::optics {

class MeasuredShape;

enum class Surface {
    smooth,  // the true paraboloid
    rings,  // N = S/2 cones through the half-rib polyline r_j = j R / N
    petals,  // k panels, each straight across between its two edge meridians
    facets,  // k x N flat trapezoids with their corners on the paraboloid
    measured,  // TraceSettings::measured, a dish as it stands
};

enum class Aperture {
    round,  // the dish cut at radius R
    square,  // cut by the square |x|, |y| <= R (smooth surface only)
};

enum class Receiver {
    disc,  // flat, diameter W, facing the dish
    square,  // flat, side W, facing the dish
    ball,  // sphere, diameter W
    pot,  // closed upright cylinder, diameter W, height H
};

// The largest tracking error traced, degrees either way.
inline constexpr double kMaxTrackingErrorDeg = 45;

struct TraceSettings {
    double diameter = 1;  // D
    double focalLength = 0.25;  // f
    Surface surface = Surface::rings;
    int segments = 16;  // S, even, 2..1000: rings and facets have N = S/2 bands
    int petals = 12;  // k, 3..360
    Aperture aperture = Aperture::round;
    // The measured surface; its diameter is the settings' D, and f is the design's (where
    // the receiver goes by default and what the surface quality is judged against).
    std::shared_ptr<const MeasuredShape> measured;

    double sunAngle = kSunAngularRadius;  // radians; 0 = parallel rays
    double trackingErrorDeg = 0;  // tilts the sun's centre in the x-z plane
    double slopeErrorMrad = 0;  // sigma of the normal along each tangent direction

    Receiver receiver = Receiver::disc;
    std::optional<double> receiverHeight;  // centre above the vertex; default f
    std::optional<double> receiverSize;  // W; default DefaultReceiverSize(D)
    std::optional<double> potHeight;  // H; default DefaultPotHeight(W)

    double irradiance = 1000;  // W/m^2 of direct sunlight, normal to the sun's centre
    double reflectance = 0.85;

    std::uint64_t rays = 1000000;  // 1..1e9
    std::uint64_t seed = 1;
    int threads = 0;  // 0 = every hardware thread
    // n x n cells over W x W in the plane z = h, for a pot the maps of its faces instead
    // (PotFlux); 0 = no maps.
    int fluxGrid = 101;
    std::optional<double> fluxExtent;  // the map's side, centred on the axis; default W
};

// Rays are traced in blocks of this many; a trace is the same bit for bit for any thread
// count because every block draws from its own counter-based stream.
inline constexpr std::uint64_t kRaysPerBlock = 16384;

// Called between blocks with the share of blocks done; return false to stop. Both hooks
// are consulted from the thread that called Trace, never from a worker.
struct TraceControl {
    std::function<bool(double)> progress;
    const std::atomic<bool>* cancel = nullptr;
};

// Spot sizes: for every reflected ray, half the size of the smallest receiver of the chosen
// kind (same centre; for a pot, the same height) that it reaches before it would meet the
// dish again, the receiver's shadow aside. Disc: the ray's distance from the axis where it
// rises through the plane z = h; square: the larger of |x| and |y| there; ball: its least
// distance from the centre; pot: its least distance from the axis while within the pot's
// height band. Binned by the bits of the square r^2: 2^11 bins per octave of r^2 (a bin
// spans 1.2e-4 to 2.4e-4 of r) over 48 octaves from about (D 2^-20)^2. A ray that reaches
// no such receiver has no size.
struct SpotHistogram {
    static constexpr int kBinsPerOctaveLog2 = 11;
    static constexpr int kOctaves = 48;
    std::vector<std::uint64_t> counts;  // counts[0] also holds every radius below its edge
    std::uint64_t beyond = 0;  // past the last bin, or no radius at all
    std::uint64_t lowestBits = 0;  // the bit pattern the bins start from, shifted
    // Radii, not their squares.
    double upperEdge(std::size_t bin) const;
    double lowerEdge(std::size_t bin) const;
};

struct FluxMap {
    int n = 0;  // cells per side
    double extent = 0;  // side of the square map, W
    std::vector<double> wPerM2;  // row-major, row iy at y = -extent/2 + (iy + 0.5) * cell
};

// A pot's flux where the light first meets it, in W/m^2 of that face per cell. The bottom
// and the lid are seen from above like FluxMap (n x n cells over the flux map's extent,
// centred on the axis). The side wall is unrolled: column iu spans the angles
// [iu, iu + 1) * 360 / around degrees from +x towards +y, row iv the heights
// [iv, iv + 1) * H / up above the bottom; its cells are about W / n on a side.
struct PotFlux {
    int n = 0;  // 0 = no maps
    double extent = 0;
    int around = 0, up = 0;
    double circumference = 0, height = 0;  // pi W and H
    double bottomZ = 0;  // the bottom's height above the vertex, h - H/2
    // The bottom's n x n cells, the side wall's around x up, then the lid's n x n, each
    // row-major.
    std::vector<double> wPerM2;

    std::size_t sideStart() const { return static_cast<std::size_t>(n) * n; }
    std::size_t lidStart() const { return sideStart() + static_cast<std::size_t>(around) * up; }
    const double* bottom() const { return wPerM2.data(); }
    const double* side() const { return wPerM2.data() + sideStart(); }
    const double* lid() const { return wPerM2.data() + lidStart(); }
};

struct SurfaceQuality {
    // Area-weighted (over the plan) rms angle between the built surface's normal and the
    // paraboloid's at the same plan point, by Gauss-Legendre quadrature piece by piece.
    double rmsSlopeErrorMrad = 0;
    // Largest vertical gap between the built surface and the paraboloid (closed forms;
    // every built surface lies on or above the paraboloid).
    double maxSag = 0;
};

struct TraceResult {
    std::uint64_t rays = 0;  // aperture rays traced
    std::uint64_t reflected = 0;  // aperture rays that met the dish
    std::uint64_t onReceiver = 0;  // reflected rays that reach the receiver, shadow ignored
    std::uint64_t lost = 0;  // reflected rays that meet the dish again first
    std::uint64_t shaded = 0;  // aperture rays the receiver blocks on the way in
    std::uint64_t delivered = 0;  // not shaded, reflected and on the receiver
    // Reflected rays that leave the bowl without meeting the receiver or the dish again:
    // onReceiver + lost + escaped = reflected.
    std::uint64_t escaped = 0;
    bool cancelled = false;

    double intercept = 0;  // onReceiver / reflected
    double interceptError = 0;  // binomial standard error of the intercept
    // Shares of the reflected rays: intercept + lostShare + escapedShare = 1.
    double lostShare = 0, escapedShare = 0;
    double shading = 0;  // shaded / rays
    double apertureArea = 0;  // of the plan: pi R^2, D^2 or the inscribed k-gon
    // Where the rays start: the plan, or for a square cut the plan and the margins a tilted
    // sun's rays can still come down onto the dish from (A below).
    double sampledArea = 0;
    double powerW = 0;  // G cos(tracking error) rho A delivered / rays
    // A pot's power by the part the light meets; the lid counts, as light on it heats the pot.
    double powerBottomW = 0, powerSideW = 0, powerLidW = 0;
    // The size of the receiver (kind, centre and pot height as traced) that catches 90 % and
    // 100 % of the reflected rays; infinity when no size does.
    double d90 = 0, d100 = 0;

    FluxMap flux;  // none for a pot: potFlux instead
    PotFlux potFlux;
    double receiverArea = 0;  // disc, square: face; ball: sphere; pot: side, bottom and lid
    // W/m^2, the largest cell of the map whose centre is within the receiver's outline seen
    // from below (for a ball: what a flat disc of its diameter at z = h would get; for a
    // pot: the largest cell of its bottom, side wall and lid maps). It is the mean over one
    // cell, so it grows as the cells shrink: fluxPeakCell states the cell's side (the map's
    // extent over its grid; 0 without a map).
    double fluxPeak = 0;
    double fluxPeakCell = 0;
    double fluxMean = 0;  // W/m^2, power / receiverArea
    double peakSuns = 0, meanSuns = 0;  // the same over the irradiance

    SurfaceQuality quality;
    SpotHistogram spots;
};

// The receiver's lengths a dish gets until someone sets them, in any one unit: every
// mapping onto a trace and every field that shows them takes these.
double DefaultReceiverSize(double diameter);  // D/6
double DefaultPotHeight(double receiverSize);  // 0.75 W

// Throws std::invalid_argument for settings out of range.
void CheckTraceSettings(const TraceSettings& settings);

// Settings that passed CheckTraceSettings, with the receiver's defaults filled in: made
// once per request and traced any number of times without being checked again.
class CheckedTraceSettings {
public:
    explicit CheckedTraceSettings(const TraceSettings& settings);  // throws std::invalid_argument
    const TraceSettings& settings() const { return m_s; }

    // Copies with one setting changed; only that one is checked.
    CheckedTraceSettings withSegments(int segments) const;
    CheckedTraceSettings withPetals(int petals) const;
    CheckedTraceSettings withReceiverHeight(double height) const;
    CheckedTraceSettings withoutFluxMap() const;

private:
    TraceSettings m_s;
};

double ApertureArea(const TraceSettings& settings);
// The cells of a pot's face maps as these settings trace them (0 for another receiver).
std::size_t PotFluxCells(const CheckedTraceSettings& settings);
SurfaceQuality ComputeSurfaceQuality(const TraceSettings& settings);
SurfaceQuality ComputeSurfaceQuality(const CheckedTraceSettings& settings);

TraceResult Trace(const TraceSettings& settings, const TraceControl& control = {});
// The same for settings checked already; a name of its own keeps &Trace unambiguous.
TraceResult TraceChecked(const CheckedTraceSettings& settings, const TraceControl& control = {});

// Share of the reflected rays whose spot size is within each size, from one trace: the
// intercept, shadow aside, that the traced receiver would have at that size (linear
// within a histogram bin).
std::vector<double> CatchCurve(const TraceResult& result, const std::vector<double>& diameters);

}  // namespace orvanta::optics
