/*
 * Validates trace settings and fills in their defaults, so that code holding a checked object can
 * read the optional receiver fields without testing them. Construction checks the whole set once;
 * the copying methods then recheck at most the one value they replace, which suits a search that
 * tries many candidates. A broken rule is reported as std::invalid_argument. The area of the
 * dish's plan is worked out here as well.
 */
#include <cmath>
#include <stdexcept>

#include "optics/MeasuredSurface.h"
#include "optics/Optics.h"

namespace orvanta::optics {

namespace {

void require(bool ok, const char* what)
{
    if (!ok) throw std::invalid_argument(what);
}

bool finite(double v)
{
    // A comparison alone would let infinity through, since infinity > 0 holds.
    return std::isfinite(v);
}

void checkSegments(int segments)
{
    require(segments >= 2 && segments <= 1000 && segments % 2 == 0,
            "the segments must be an even number from 2 to 1000");
}

void checkPetals(int petals)
{
    require(petals >= 3 && petals <= 360, "the petals must be from 3 to 360");
}

void checkReceiverHeight(const std::optional<double>& h)
{
    // An unset height passes and later becomes the focal length; zero and negative heights pass
    // too.
    require(!h || finite(*h), "the receiver height must be finite");
}

}  // namespace

double DefaultReceiverSize(double diameter)
{
    return diameter / 6;
}

double DefaultPotHeight(double receiverSize)
{
    return 0.75 * receiverSize;
}

void CheckTraceSettings(const TraceSettings& s)
{
    require(finite(s.diameter) && s.diameter > 0, "the diameter must be above 0");
    require(finite(s.focalLength) && s.focalLength > 0, "the focal length must be above 0");
    checkSegments(s.segments);
    checkPetals(s.petals);
    require(s.aperture == Aperture::round || s.surface == Surface::smooth,
            "a square aperture is for the smooth surface only");
    // Comparing the two conditions for equality rejects both mismatches: a measured surface
    // without a shape, and a shape left in place with another surface.
    require((s.surface == Surface::measured) == (s.measured != nullptr),
            "a measured surface is traced with its shape, and only then");
    // The tolerance is relative, to absorb rounding: at a diameter of 2 the two values may differ
    // by 2e-9.
    require(!s.measured || std::fabs(2 * s.measured->radius() - s.diameter) <= 1e-9 * s.diameter,
            "a measured surface's diameter is its own");
    require(finite(s.sunAngle) && s.sunAngle >= 0 && s.sunAngle <= 0.1,
            "the sun's angular radius must be from 0 to 0.1 rad");
    require(finite(s.trackingErrorDeg) && std::fabs(s.trackingErrorDeg) <= kMaxTrackingErrorDeg,
            "the tracking error must be within 45 degrees");
    require(finite(s.slopeErrorMrad) && s.slopeErrorMrad >= 0 && s.slopeErrorMrad <= 100,
            "the slope error must be from 0 to 100 mrad");
    checkReceiverHeight(s.receiverHeight);
    require(!s.receiverSize || (finite(*s.receiverSize) && *s.receiverSize > 0),
            "the receiver size must be above 0");
    require(!s.potHeight || (finite(*s.potHeight) && *s.potHeight > 0), "the pot height must be above 0");
    require(finite(s.irradiance) && s.irradiance >= 0, "the irradiance must be 0 or more");
    require(finite(s.reflectance) && s.reflectance >= 0 && s.reflectance <= 1,
            "the reflectance must be from 0 to 1");
    require(s.rays >= 1 && s.rays <= 1000000000, "the rays must be from 1 to 1e9");
    require(s.threads >= 0 && s.threads <= 1024, "the threads must be from 0 to 1024");
    require(s.fluxGrid >= 0 && s.fluxGrid <= 2001, "the flux grid must be from 0 to 2001");
    require(!s.fluxExtent || (*s.fluxExtent > 0 && std::isfinite(*s.fluxExtent)),
            "the flux map's extent must be above 0");
}

CheckedTraceSettings::CheckedTraceSettings(const TraceSettings& settings)
    : m_s(settings)
{
    CheckTraceSettings(m_s);
    if (!m_s.receiverHeight) m_s.receiverHeight = m_s.focalLength;
    // The size must be filled in before the pot height, whose default is derived from it: a
    // diameter of 1.2 with neither set gives a size of 0.2 and a pot height of 0.15. A size given
    // by the caller therefore also sets the default pot height.
    if (!m_s.receiverSize) m_s.receiverSize = DefaultReceiverSize(m_s.diameter);
    if (!m_s.potHeight) m_s.potHeight = DefaultPotHeight(*m_s.receiverSize);
}

CheckedTraceSettings CheckedTraceSettings::withSegments(int segments) const
{
    // No other rule in CheckTraceSettings depends on the segment count, so checking it alone keeps
    // the copy valid; the defaults already filled in carry over.
    checkSegments(segments);
    CheckedTraceSettings c = *this;
    c.m_s.segments = segments;
    return c;
}

CheckedTraceSettings CheckedTraceSettings::withPetals(int petals) const
{
    checkPetals(petals);
    CheckedTraceSettings c = *this;
    c.m_s.petals = petals;
    return c;
}

CheckedTraceSettings CheckedTraceSettings::withReceiverHeight(double height) const
{
    checkReceiverHeight(height);
    CheckedTraceSettings c = *this;
    c.m_s.receiverHeight = height;
    return c;
}

CheckedTraceSettings CheckedTraceSettings::withoutFluxMap() const
{
    CheckedTraceSettings c = *this;
    // 0 is within the range allowed for the grid, so the copy needs no new check.
    c.m_s.fluxGrid = 0;
    return c;
}

double ApertureArea(const TraceSettings& s)
{
    const double R = s.diameter / 2;
    // The plan is a regular polygon with its corners on the rim circle, cut into one triangle of
    // area R^2 sin(2 pi / k) / 2 per petal. With R = 1 and 12 petals that is 0.5 * 12 * 0.5 = 3,
    // against pi for the full disc. Rings and measured surfaces take the disc below. The petal
    // count must already be in range, as it is a divisor.
    if (s.surface == Surface::petals || s.surface == Surface::facets)
        return 0.5 * s.petals * R * R * std::sin(2 * kPi / s.petals);
    return s.aperture == Aperture::square ? s.diameter * s.diameter : kPi * R * R;
}

}  // namespace orvanta::optics
