#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "optics/Optics.h"

// The dish as a radio antenna, by aperture-field integration (geometric optics): the
// aperture field's amplitude follows the feed's power pattern and the space attenuation
// of the true paraboloid; its phase is the path from the feed's phase centre to the
// surface actually built over each aperture point and on parallel to the axis (exact in
// each piece's geometry; the tilt of the reflected ray, a second-order change of the path,
// is neglected). On-axis figures come from one integral over the aperture, the pattern
// from the same field with the far-field kernel: a Hankel transform for the smooth and
// rings surfaces (and a measured profile of one rib), a 2-D quadrature over the inscribed
// k-gon for petals and facets and over the whole disc for a measured cloud or ribs. The
// quadrature's cells follow the phase's rate, for a measured surface from its exact
// gradient. Standard library only.
//
// Lengths are in metres and the frequency in hertz. The dish's axis is +z with the vertex
// at the origin and the paraboloid z = (x^2 + y^2) / (4 f); the feed sits on the axis.

namespace orvanta::optics {

struct RadioMesh {
    double pitch = 0;  // S, the square holes' pitch
    double wire = 0;  // w, the wire's diameter
};

struct RadioSettings {
    double diameter = 1;  // D
    double focalLength = 0.25;  // f
    Surface surface = Surface::smooth;
    int segments = 16;  // S, even, 2..1000: rings and facets have N = S/2 bands
    int petals = 12;  // k, 3..360
    // The measured surface (with Surface::measured): its diameter is the settings' D and f
    // its reference paraboloid's, which the feed's taper and the smooth twin follow.
    std::shared_ptr<const MeasuredShape> measured;
    // Where the design puts the feed, for gainAtDesignFocusDbi; unset: the focal length.
    std::optional<double> designFocus;

    double frequency = 10e9;  // Hz, 1 MHz to 300 GHz

    // The feed's power pattern 2 (q + 1) cos^q(theta') up to 90 degrees off the axis:
    // q as given, or chosen so that the rim's illumination (feed taper plus space loss)
    // is edgeIlluminationDb.
    std::optional<double> feedQ;  // 0..10000
    double edgeIlluminationDb = -10;

    std::optional<double> feedAt;  // the phase centre's height above the vertex; default the best
    double blockage = 0;  // diameter of the feed and its support seen from the dish
    std::optional<RadioMesh> mesh;
    double surfaceRms = 0;  // the builder's own random error (half-path rms), Ruze's factor

    // Multiplies every quadrature order: 1 is enough for 0.01 dB; more checks that.
    int quadrature = 1;  // 1..8
};

// One field per quantity row of the radio command, in the rows' order.
struct RadioResult {
    double wavelength = 0;
    double fOverD = 0;
    double edgeAngleDeg = 0;  // the half-angle the rim subtends at the focus
    double feedQ = 0;
    double edgeIlluminationDb = 0;  // -infinity when the rim is 90 degrees or more off the axis
    double efficiencyIllumination = 0;
    double efficiencySpillover = 0;
    double efficiencySurface = 0;  // at the feed position used, times Ruze's for surfaceRms
    double efficiencyBlockage = 0;
    double efficiencyMesh = 1;
    double efficiency = 0;  // the product of the five
    double gainIdealDbi = 0;  // (pi D / lambda)^2
    double gainDbi = 0;
    double gainSmoothDbi = 0;  // the same feed, blockage and mesh on the true paraboloid
    double surfaceRms = 0;  // half-path rms about the best-fit paraboloid, with surfaceRms
    double ruzeLossDb = 0;  // Ruze's estimate from surfaceRms (positive: a loss)
    double bestFeedAt = 0;  // the phase centre's height above the vertex for the most gain
    double gainAtDesignFocusDbi = 0;  // the feed at designFocus
    std::optional<double> hpbwDeg;  // none when the beam is wider than the half space
    std::optional<double> firstSidelobeDb;  // to the on-axis gain; none when there is no null
    double defocusLossQuarterWaveDb = 0;  // the feed lambda/4 off its place, the worse way
    std::optional<double> meshLeakDb;  // the power through the mesh; none without one

    // Beside the rows.
    double feedAt = 0;  // the phase centre's height used
    double surfaceLossDb = 0;  // -10 log10(efficiencySurface)
    double piecesRms = 0;  // surfaceRms of the pieces alone
    // The two principal planes (through a panel's centre, through a seam; a measured
    // surface's x-z and y-z); for the smooth and rings surfaces both are the same. hpbwDeg is their mean,
    // firstSidelobeDb the higher.
    std::optional<double> hpbwDegCentre, hpbwDegSeam;
    std::optional<double> firstSidelobeDbCentre, firstSidelobeDbSeam;
};

// Throws std::invalid_argument for settings out of range.
void CheckRadioSettings(const RadioSettings& settings);

// Throws std::invalid_argument for settings out of range, and when the built (or measured)
// surface is so far from the paraboloid at this frequency that the phase cannot be followed
// (out by hundreds of wavelengths).
RadioResult Radio(const RadioSettings& settings);

struct RadioPattern {
    std::vector<double> angleDeg;  // as asked
    std::vector<double> gainDbi;  // the plane through a panel's centre (x-z)
    std::vector<double> gainDbiSeam;  // the plane through a seam (measured: y-z)
    std::vector<double> smoothDbi;  // the design's smooth dish, the same feed at its focus
    double feedAt = 0;  // the phase centre's height used
};

// The far-field power gain at each angle off the axis (-90..90 degrees) in the two
// principal planes, the feed at settings.feedAt or the best place. Aperture theory with
// the Huygens obliquity factor (1 + cos theta) / 2; the feed's own radiation past the rim
// is not included. Stops early (and returns what it has) when control.cancel is set.
RadioPattern ComputeRadioPattern(const RadioSettings& settings, const std::vector<double>& anglesDeg,
                                 const TraceControl& control = {});

struct RadioSearchResult {
    bool found = false;  // false when even the largest count loses more
    int value = 0;  // the smallest segment or petal count within the loss
    double surfaceLossDb = 0;  // its surface loss
    int evaluations = 0;
    bool cancelled = false;
};

// The smallest even segment count (2..1000) whose surface loss (-10 log10 of
// efficiencySurface, the feed at the base's feedAt or each count's best place) is at most
// lossDb: for the rings surface, or the facets surface at the base's petals when the base is
// facets. Doubling brackets the answer, bisection narrows it.
RadioSearchResult SegmentsForLoss(double lossDb, const RadioSettings& base, const TraceControl& control = {});
// Likewise the smallest petal count (3..360), for petals or (when the base is facets)
// facets at the base's segments.
RadioSearchResult PetalsForLoss(double lossDb, const RadioSettings& base, const TraceControl& control = {});

}  // namespace orvanta::optics
