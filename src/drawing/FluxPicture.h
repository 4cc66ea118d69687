#pragma once

#include <QByteArray>
#include <QImage>
#include <QRectF>
#include <QString>

#include "analysis/TraceOptions.h"
#include "optics/Optics.h"

// The flux map in the receiver plane as a picture: a heat map with its colour bar in kW/m²
// (even, or logarithmic over three decades), the receiver's outline and the outline of the
// receiver of the same kind that catches 90 % of the reflected light, under a caption naming
// the dish, its surface, the receiver and the rays. A pot shows its faces instead: the side
// wall unrolled above its bottom, on one colour scale. The PNG and the SVG share one
// layout, so the command line and the Build window show the same picture.

namespace orvanta::drawing {

struct FluxView {
    optics::FluxMap map;  // W/m^2 over map.extent x map.extent, centred on the axis
    // A pot's faces (pot.n > 0), drawn instead of the map: its lengths in the unit of
    // map.extent. lidShare is the lid's part of the receiver's power, told in figures when
    // none of it is on the lid's map.
    optics::PotFlux pot;
    double lidShare = 0;
    optics::Receiver receiver = optics::Receiver::disc;
    double receiverSize = 0;  // W, in the unit of map.extent; 0 = no outline
    // Half the size (d90) of the receiver of this kind that catches 90 %: a square's
    // half-side, else the radius of its outline seen from below; 0 or infinite = none.
    double radius90 = 0;
    QString unit;  // the length unit's symbol, for the axes; may be empty
    analysis::FluxScale scale = analysis::FluxScale::automatic;
    double meanWPerM2 = 0;  // on the receiver; automatic stays even without it
    QString caption;  // "rings dish D 36 in, f 9 in, 16 segments; disc 6 in at 9 in; 20000 rays"
};

// The view of one trace: its map, its receiver and half its d90, each length times
// `scale` (the trace runs in metres for its flux; the picture may show another unit).
FluxView FluxViewOf(const optics::TraceSettings& settings, const optics::TraceResult& result,
                    const QString& unit, double scale = 1,
                    analysis::FluxScale colours = analysis::FluxScale::automatic);

// Whether the view's colours follow the flux's logarithm.
bool LogColours(const FluxView& view);
// The lowest flux of a log scale's bar, as a share of the peak: three decades.
inline constexpr double kLogFloor = 1e-3;

// The step of an axis's ticks: 1, 2 or 5 times a power of ten, so that about `count` steps
// fill the span; 1 for a span that is none.
double NiceStep(double span, int count);

// Size of the picture at scale 1, in pixels (PNG) and user units (SVG).
inline constexpr int kFluxPictureWidth = 640;
inline constexpr int kFluxPictureHeight = 560;
// Height of the picture's text at scale 1, in pixels.
inline constexpr double kFluxPictureFontPx = 13;

// Where the map and the colour bar lie in the picture at scale 1: the map's x runs left to
// right over [-extent/2, extent/2] and its y bottom to top; the bar runs from 0 at its
// bottom to the largest cell at its top. A pot's maps lie within the same area.
QRectF FluxPlotArea();
QRectF FluxBarArea();
// A pot's maps at scale 1: the side wall unrolled, 0 to 360 degrees around the axis from +x
// towards +y (seen from outside) left to right, the bottom up to the rim bottom to top; under
// it the bottom seen from above, like the receiver plane's map, and beside that the lid seen
// from above when it has light (else lid is empty).
struct PotMapAreas {
    QRectF side, bottom, lid;
};
PotMapAreas FluxPotAreas(const FluxView& view);
// The largest cell the picture draws: the top of its colour bar.
double FluxViewPeak(const FluxView& view);

// The colour of a share 0..1 of the bar's top: dark for none, pale yellow for the peak.
QRgb FluxColour(double share);

// Painted at the given scale; needs a QGuiApplication (for the fonts).
QImage FluxImage(const FluxView& view, double scale = 1);
QByteArray FluxPng(const FluxView& view, double scale = 1);

// Plain SVG text: the cells as rects in group "map" (a pot's in groups "side", "bottom" and
// "lid"; zero cells left to the plot's background), the bar as rect "bar" filled by
// gradient "ramp", the outlines as the circle or rect "receiver" and circle "circle90".
// Needs no QGuiApplication.
QByteArray FluxSvg(const FluxView& view);

}  // namespace orvanta::drawing
