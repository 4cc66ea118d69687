/*
 * Answers the radio and pattern commands. Both turn the request into optics::RadioSettings, run
 * the optics library on them and lay the result out as a table whose title and recorded settings
 * come from radioTable. The radio command prints either the antenna's figures or, when a loss
 * limit is given, the outcome of a search for a segment or petal count. The pattern command
 * computes gain against angle and gives a table or, if the request carries a picture, the rendered
 * bytes. CheckRadio raises the refusals without computing any result.
 */
#include "tools/orvanta-build/RadioCommand.h"

#include <array>
#include <cmath>
#include <limits>
#include <map>
#include <mutex>
#include <stdexcept>

#include "analysis/RadioMapping.h"
#include "analysis/TraceMapping.h"
#include "optics/MeasuredSurface.h"
#include "tables/TableFormat.h"
#include "tables/Units.h"

namespace orvanta::tools {

using namespace tables;

namespace {

constexpr const char* kRadioNote =
    "Aperture integration (geometric optics) of a cos^q feed's field over the surface as built; "
    "Ruze's loss is the estimate from the surface's rms, printed beside the integrated one.";

constexpr const char* kMeasuredNote =
    "Aperture integration (geometric optics) of a cos^q feed's field over the surface as measured, "
    "about its fitted vertex; Ruze's loss is the estimate from the surface's rms, printed beside the "
    "integrated one.";

// Stands for "no value" in a row, whose value is a plain double with no empty state.
constexpr double kNone = std::numeric_limits<double>::infinity();

// The key of a length row in a unit ("wavelength_in"), kept for the program's life.
std::string_view lengthKey(std::string_view key, LengthUnit unit)
{
    // Rows hold only a view of their key, so the strings must outlive each table. A map's nodes do
    // not move when others are added and none is erased here, so a view handed out earlier stays
    // valid. The lock covers both the lookup and the filling of a new entry.
    static std::mutex lock;
    static std::map<std::pair<std::string, LengthUnit>, std::string> keys;
    const std::lock_guard<std::mutex> held(lock);
    auto [at, made] = keys.try_emplace({std::string(key), unit});
    // A new entry starts as an empty string and is filled once; a repeated key and unit returns
    // the same stored string.
    if (made) at->second = KeyWithUnit(key, Quantity::Length, unit);
    return at->second;
}

// "rings, 16 segments, 10368 MHz, cos^q feed, -10 dB at the rim"; a search names the surface
// it searches, without the count it looks for.
std::string antennaText(const CommandRequest& r, const optics::RadioSettings& s)
{
    const bool segmentSearch = r.radio->segmentsForLoss.has_value(),
               petalSearch = r.radio->petalsForLoss.has_value();
    // A search may run on a surface other than the one asked for: a segment search turns anything
    // but facets into rings, and a petal search turns anything but facets into petals. Facets
    // stay, as they have both counts.
    optics::Surface surface = s.surface;
    if (segmentSearch && surface != optics::Surface::facets) surface = optics::Surface::rings;
    if (petalSearch && surface != optics::Surface::facets) surface = optics::Surface::petals;
    std::string t(analysis::SurfaceKey(surface));
    // Facets name both counts, rings and petals one each, other surfaces none. A segment search on
    // facets with 12 petals therefore still says "12 petals" but gives no segment count.
    if ((surface == optics::Surface::rings || surface == optics::Surface::facets) && !segmentSearch)
        t += ", " + std::to_string(s.segments) + " segments";
    if ((surface == optics::Surface::petals || surface == optics::Surface::facets) && !petalSearch)
        t += ", " + std::to_string(s.petals) + " petals";
    // The frequency is read without a test, so it must be set by the time a title is made.
    return t + ", " + PlainNumber(*r.radio->frequencyMhz) + " MHz, " + analysis::FeedText(*r.radio);
}

// "Radio: diameter 36 in, depth 9 in, rings, 16 segments, 10368 MHz, cos^q feed, -10 dB at the rim".
std::string radioTitle(std::string_view title, const CommandRequest& r, const optics::RadioSettings& s)
{
    const BuildSettings& b = *r.settings;
    const std::string unit(UnitKey(b.unit));
    return std::string(title) + ": diameter " + PlainNumber(b.diameter) + " " + unit + ", depth "
           + PlainNumber(b.depth) + " " + unit + ", " + antennaText(r, s);
}

// Starts the tables of both commands, without columns or rows. The title describes the surface in
// the resolved settings s, while the records are made from the surface and options of the request.
Table radioTable(TableKind kind, const CommandRequest& r, const optics::RadioSettings& s)
{
    Table t;
    t.kind = kind;
    t.unit = r.settings->unit;
    t.settings = *r.settings;
    t.title = radioTitle(TableTitle(kind), r, s);
    t.moreSettings = analysis::RadioRecords(r.settings, r.trace.surface, *r.radio, &r.trace);
    return t;
}

// Turns a figure that may be missing into a row's value.
double orNone(const std::optional<double>& v)
{
    return v.value_or(kNone);
}

Table figuresTable(const CommandRequest& r, const optics::RadioSettings& s, const optics::RadioResult& res)
{
    const LengthUnit u = r.settings->unit;
    // The optics library gives lengths in metres; this factor brings them to the build's unit. For
    // inches it is 1 / 0.0254, about 39.37, so the 0.02892 m wavelength at 10368 MHz prints as
    // about 1.138 in.
    const double scale = 1 / analysis::MetresPerUnit(u);
    const std::string_view unit = UnitKey(u);
    const int places = LengthDecimals(u);
    Table t = radioTable(TableKind::Radio, r, s);
    // Keys of lengths carry the build's unit and so go through lengthKey; the others are literals,
    // which live as long as the program. Figures that can be missing pass through orNone.
    AddQuantityRows(
        t, {
               {lengthKey("wavelength", u), "Wavelength", res.wavelength * scale, unit, places},
               {"f_over_d", "f/D", res.fOverD, "", 4},
               {"edge_angle_deg", "Rim seen from the focus", res.edgeAngleDeg, "deg", 2},
               {"feed_q", "Feed's q", res.feedQ, "", 3},
               {"edge_illumination_db", "Edge illumination", res.edgeIlluminationDb, "dB", 2},
               {"efficiency_illumination", "Illumination (taper)", res.efficiencyIllumination, "", 4},
               {"efficiency_spillover", "Spillover", res.efficiencySpillover, "", 4},
               {"efficiency_surface", "Surface", res.efficiencySurface, "", 4},
               {"efficiency_blockage", "Blockage", res.efficiencyBlockage, "", 4},
               {"efficiency_mesh", "Mesh", res.efficiencyMesh, "", 4},
               {"efficiency", "Aperture efficiency", res.efficiency, "", 4},
               {"gain_ideal_dbi", "Gain, 100 %", res.gainIdealDbi, "dBi", 2},
               {"gain_dbi", "Gain as built", res.gainDbi, "dBi", 2},
               {"gain_smooth_dbi", "Gain, smooth dish", res.gainSmoothDbi, "dBi", 2},
               {lengthKey("surface_rms", u), "Surface rms (half path)", res.surfaceRms * scale, unit,
                places + 2},
               {"ruze_loss_db", "Ruze's loss", res.ruzeLossDb, "dB", 3},
               {lengthKey("best_feed_at", u), "Best feed above the vertex", res.bestFeedAt * scale, unit,
                places},
               {"gain_at_design_focus_dbi", "Gain, feed at the focus", res.gainAtDesignFocusDbi, "dBi", 2},
               {"hpbw_deg", "Half-power beamwidth", orNone(res.hpbwDeg), "deg", 3},
               {"first_sidelobe_db", "First sidelobe", orNone(res.firstSidelobeDb), "dB", 2},
               {"defocus_loss_quarter_wave_db", "Feed a quarter wave off", res.defocusLossQuarterWaveDb, "dB",
                3},
               {"mesh_leak_db", "Through the mesh", orNone(res.meshLeakDb), "dB", 2},
           });
    // A measured surface gets its own note because its figures are taken about the fitted vertex,
    // not about the one of the design.
    t.notes.emplace_back(s.surface == optics::Surface::measured ? kMeasuredNote : kRadioNote);
    return t;
}

Table searchTable(const CommandRequest& r, const optics::RadioSettings& s)
{
    // The caller must have made sure that one of the two loss limits is set: without a segment
    // limit the petal limit is read untested.
    const bool segments = r.radio->segmentsForLoss.has_value();
    const double loss = segments ? *r.radio->segmentsForLoss : *r.radio->petalsForLoss;
    // Runs the search itself, with the limit in dB; the count found and the loss at that count
    // come back together.
    const optics::RadioSearchResult found =
        segments ? optics::SegmentsForLoss(loss, s) : optics::PetalsForLoss(loss, s);
    Table t = radioTable(TableKind::Radio, r, s);
    AddQuantityRows(
        t, {
               {segments ? "segments" : "petals", segments ? "Segments" : "Petals",
                found.found ? double(found.value) : kNone, "", 0, Quantity::Count},
               {"surface_loss_db", "Surface loss", found.found ? found.surfaceLossDb : kNone, "dB", 3},
           });
    if (!found.found)
        t.notes.push_back((segments ? "No even segment count up to 1000 loses at most "
                                    : "No petal count up to 360 loses at most ")
                          + PlainNumber(loss) + " dB at " + PlainNumber(*r.radio->frequencyMhz) + " MHz.");
    return t;
}

// A pattern cell, with two decimals for angles and gains alike.
Cell number(double value)
{
    Cell c;
    c.number = value;
    c.decimals = 2;
    return c;
}

// The principal planes differ: between the panels and their seams, or a measured surface's
// x-z and y-z unless it is one profile turned.
bool twoPlanes(const optics::RadioSettings& s)
{
    // The measured surface is read only when the settings say there is one. One rib means a single
    // profile turned about the axis, so both planes are the same.
    if (s.surface == optics::Surface::measured) return s.measured->ribs() != 1;
    return s.surface == optics::Surface::petals || s.surface == optics::Surface::facets;
}

Table patternTable(const CommandRequest& r, const optics::RadioSettings& s, const optics::RadioPattern& p)
{
    Table t = radioTable(TableKind::Pattern, r, s);
    // Only the headings change for a measured surface; the column keys stay the same, so
    // gain_dbi_seam then holds the y-z plane.
    const bool measured = s.surface == optics::Surface::measured;
    t.columns = {{"angle_deg", "Angle, deg", Quantity::Ratio},
                 {"gain_dbi_0", measured ? "Gain in the x-z plane, dBi" : "Gain through a panel, dBi",
                  Quantity::Ratio},
                 {"gain_dbi_seam", measured ? "Gain in the y-z plane, dBi" : "Gain through a seam, dBi",
                  Quantity::Ratio}};
    // Three cells per angle, in column order: 181 angles make 543 cells. Both gain lists must be
    // at least as long as the angle list, since its length alone bounds the loop.
    t.cells.reserve(p.angleDeg.size() * 3);
    for (std::size_t i = 0; i < p.angleDeg.size(); ++i) {
        t.cells.push_back(number(p.angleDeg[i]));
        t.cells.push_back(number(p.gainDbi[i]));
        t.cells.push_back(number(p.gainDbiSeam[i]));
    }
    return t;
}

}  // namespace

void CheckRadio(std::string_view command, const CheckedSettings& settings,
                const analysis::TraceOptions& trace, const analysis::RadioOptions& radio)
{
    // A search yields a count and not a pattern, so the pattern command refuses it before the
    // settings are looked at.
    if (command == "pattern" && (radio.segmentsForLoss || radio.petalsForLoss))
        throw std::invalid_argument(
            std::string(radio.segmentsForLoss ? "--segments-for-loss" : "--petals-for-loss")
            + " is for the radio command");
    // Called only for the exceptions it throws on options that do not fit; the settings it returns
    // are dropped, and the output functions make them again.
    analysis::RadioSettingsFor(settings, trace.surface, radio, &trace);
}

std::string RadioOutput(const CommandRequest& r)
{
    const optics::RadioSettings s =
        analysis::RadioSettingsFor(r.settings, r.trace.surface, *r.radio, &r.trace);
    // A search returns here, so the full set of figures is not computed for it.
    if (r.radio->segmentsForLoss || r.radio->petalsForLoss) return FormattedTable(searchTable(r, s), r);
    return FormattedTable(figuresTable(r, s, optics::Radio(s)), r);
}

std::string PatternOutput(const CommandRequest& r)
{
    const optics::RadioSettings s =
        analysis::RadioSettingsFor(r.settings, r.trace.surface, *r.radio, &r.trace);
    // The angles are chosen from the settings and the requested span, then the gain is computed at
    // those angles.
    const optics::RadioPattern pattern =
        optics::ComputeRadioPattern(s, analysis::PatternAngles(s, r.radio->spanDeg));
    // The picture also needs the antenna's figures, so optics::Radio runs here as well; the table
    // formats do without that extra computation.
    if (r.picture) {
        PictureRequest q;
        // The members are filled by position, so their order must match the struct. The caption
        // reads like "36 in dish, rings, 16 segments, 10368 MHz" and then the feed.
        q.pattern = PatternPictureRequest {pattern, optics::Radio(s), twoPlanes(s),
                                           PlainNumber(r.settings->diameter) + " "
                                               + std::string(UnitKey(r.settings->unit)) + " dish, "
                                               + antennaText(r, s),
                                           s.surface == optics::Surface::measured};
        q.unit = std::string(UnitKey(r.settings->unit));
        return r.picture->render(q);
    }
    return FormattedTable(patternTable(r, s, pattern), r);
}

}  // namespace orvanta::tools
