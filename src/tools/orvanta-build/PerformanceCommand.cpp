/*
 * Traces a dish and reports it as a table of figures, as the piece count that reaches a wanted
 * intercept, or as a flux map. Both output functions work on a copy of the trace options, derive
 * the trace settings from it and rebuild the request around it, because the tables take their
 * title from the trace settings and their setting records from the request. The flux map can be a
 * flat grid or a pot's three faces; json, xlsx and pictures get it whole, while csv is put
 * together in bands.
 */
#include "tools/orvanta-build/PerformanceCommand.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "analysis/TraceMapping.h"
#include "optics/Search.h"
#include "tables/TableFormat.h"
#include "tables/TableModel.h"
#include "workbook/Workbook.h"

namespace orvanta::tools {

using namespace tables;

namespace {

constexpr const char* kTraceNote = "Traced by Monte Carlo: intercept and flux over the reflected light, the "
                                   "receiver's shadow left out of the "
                                   "power only.";

// "Performance: diameter 36 in, depth 9 in, rings, 16 segments, disc receiver, 20000 rays".
std::string traceTitle(std::string_view title, const BuildSettings& b, const optics::TraceSettings& trace)
{
    const std::string unit(UnitKey(b.unit));
    std::string t = std::string(title) + ": diameter " + PlainNumber(b.diameter) + " " + unit + ", depth "
                    + PlainNumber(b.depth) + " " + unit + ", "
                    + std::string(analysis::SurfaceKey(trace.surface));
    // Facets pass both tests and name both counts: 16 segments and 8 petals give ", 16 segments, 8
    // petals". Rings name segments alone, petals name petals alone, and other surfaces name
    // neither.
    if (trace.surface == optics::Surface::rings || trace.surface == optics::Surface::facets)
        t += ", " + std::to_string(trace.segments) + " segments";
    if (trace.surface == optics::Surface::petals || trace.surface == optics::Surface::facets)
        t += ", " + std::to_string(trace.petals) + " petals";
    return t + ", " + std::string(analysis::ReceiverKey(trace.receiver)) + " receiver, "
           + std::to_string(trace.rays) + " rays";
}

}  // namespace

// Makes the part that every table here shares; the caller adds the rows or the columns and cells.
// The title comes from trace but the records from r.trace, so the two must describe the same
// trace.
Table TraceTable(TableKind kind, const CommandRequest& r, const optics::TraceSettings& trace)
{
    Table t;
    t.kind = kind;
    t.unit = r.settings->unit;
    t.settings = *r.settings;
    t.title = traceTitle(TableTitle(kind), *r.settings, trace);
    t.moreSettings = analysis::TraceRecords(r.settings, r.trace);
    return t;
}

namespace {

// Needs segmentsFor or petalsFor to be set: with segmentsFor empty, petalsFor is dereferenced
// untested. If both are set, the segments are searched and the petals ignored.
Table searchTable(const CommandRequest& r, const optics::TraceSettings& trace)
{
    const bool segments = r.trace.segmentsFor.has_value();
    const double percent = segments ? *r.trace.segmentsFor : *r.trace.petalsFor;
    const optics::SearchResult found =
        segments ? optics::SegmentsFor(percent, trace) : optics::PetalsFor(percent, trace);
    // Fills both rows when the search finds nothing, so that no number can be mistaken for a
    // result; the note added below gives the reason.
    const double none = std::numeric_limits<double>::infinity();
    Table t = TraceTable(TableKind::Performance, r, trace);
    AddQuantityRows(t, {
                           {segments ? "segments" : "petals", segments ? "Segments" : "Petals",
                            found.found ? double(found.value) : none, "", 0, tables::Quantity::Count},
                           {"intercept", "Intercept", found.found ? found.intercept : none, "", 5},
                       });
    if (!found.found)
        t.notes.push_back(
            segments ? "No even segment count up to 1000 puts " + PlainNumber(percent) + " % on the receiver."
                     : "No petal count up to 360 puts " + PlainNumber(percent) + " % on the receiver.");
    return t;
}

constexpr const char* kLidNote = "The pot's power counts the light on its lid, as a lid heats the pot; the "
                                 "mean flux is over its side, bottom and lid.";

constexpr const char* kPotPeakNote =
    "A pot's peak flux is its largest cell on the bottom, the side wall or the lid, where the light first "
    "meets it, in W/m^2 of that face; the side wall's cells are about as wide and high as the bottom's.";

Table performanceTable(const CommandRequest& r, const optics::TraceSettings& trace,
                       const optics::TraceResult& res, const optics::BestHeight& best)
{
    // Build units per metre, as the trace works in metres: with inches it is 1 / 0.0254 = 39.37,
    // so a d90 of 0.1 m is listed as 3.937.
    const double scale = 1 / analysis::MetresPerUnit(r.settings->unit);
    const std::string_view unit = UnitKey(r.settings->unit);
    const bool pot = trace.receiver == optics::Receiver::pot;
    Table t = TraceTable(TableKind::Performance, r, trace);
    // Both peak rows share this label; for a pot it says that the figure belongs to one face.
    const std::string_view peakLabel = pot ? "Peak flux on a face" : "Peak flux";
    std::vector<QuantityRow> rows = {
        {"intercept", "Intercept", res.intercept, "", 5},
        {"intercept_error", "Intercept, standard error", res.interceptError, "", 5},
        {"lost", "Lost on the dish", res.lostShare, "", 5},
        {"escaped", "Escaped", res.escapedShare, "", 5},
        {"shading", "Shading", res.shading, "", 5},
        {"receiver_power_w", "Receiver power", res.powerW, "W", 3},
    };
    // The pot's three shares go in here so that they follow the receiver power they divide, ahead
    // of the sizes.
    if (pot)
        rows.insert(rows.end(), {{"power_bottom_w", "Power on the bottom", res.powerBottomW, "W", 3},
                                 {"power_side_w", "Power on the side", res.powerSideW, "W", 3},
                                 {"power_lid_w", "Power on the lid", res.powerLidW, "W", 3}});
    rows.insert(rows.end(),
                {
                    {"d90", "Receiver catching 90 %", res.d90 * scale, unit, 3},
                    {"d100", "Receiver catching 100 %", res.d100 * scale, unit, 3},
                    {"best_receiver_at", "Best receiver height", best.height * scale, unit, 3},
                    {"intercept_at_best", "Intercept there", best.intercept, "", 5},
                    {"flux_peak_kw_m2", peakLabel, res.fluxPeak / 1000, "kW/m^2", 3},
                    {"flux_peak_suns", peakLabel, res.peakSuns, "suns", 3},
                    {"flux_peak_cell", "Peak flux, cell side", res.fluxPeakCell * scale, unit, 5},
                    {"flux_mean_kw_m2", "Mean flux", res.fluxMean / 1000, "kW/m^2", 3},
                    {"flux_mean_suns", "Mean flux", res.meanSuns, "suns", 3},
                    {"rms_slope_error_mrad", "Rms slope error", res.quality.rmsSlopeErrorMrad, "mrad", 3},
                    {"max_sag", "Largest sag", res.quality.maxSag * scale, unit, 5},
                });
    AddQuantityRows(t, rows);
    t.notes.emplace_back(kTraceNote);
    t.notes.emplace_back("Lost: reflected light that meets the dish again before the receiver; escaped: "
                         "reflected light that leaves the bowl without meeting either. Intercept, lost "
                         "and escaped add up to 1.");
    t.notes.emplace_back("The peak flux is the mean over one map cell of side flux_peak_cell (the "
                         "receiver size over --grid); smaller cells give a higher peak.");
    if (pot) {
        t.notes.emplace_back(kLidNote);
        t.notes.emplace_back(kPotPeakNote);
    }
    return t;
}

// The request with the trace options as traced (--receiver-at best resolved).
CommandRequest withTrace(const CommandRequest& r, const analysis::TraceOptions& options)
{
    // The values go in by position, so this list must keep the order of CommandRequest's fields
    // and has to be extended along with them.
    return {r.command, r.format,     r.settings, options,  r.sep,  r.picture,
            r.curve,   r.pointsFile, r.check,    r.design, r.tapes};
}

Cell number(double value)
{
    Cell c;
    c.number = value;
    return c;
}

// Rows of the map to write: the plane's, or a pot's bottom, side wall and lid rows in turn.
int mapRows(const optics::TraceResult& res)
{
    const optics::PotFlux& p = res.potFlux;
    // A pot with n = 4 and up = 3 has 4 bottom rows, 3 side rows and 4 lid rows, 11 in all. A
    // plane has n rows.
    return p.n > 0 ? 2 * p.n + p.up : res.flux.n;
}

// A pot's map rows first to last: each cell's face and its centre on the pot.
void addPotRows(Table& t, const optics::PotFlux& p, double scale, int first, int last)
{
    // The side wall is stored unrolled, so the radius comes back from its circumference: 0.628 m
    // around gives 0.1 m.
    const double cell = p.extent / p.n, radius = p.circumference / (2 * kPi);
    const auto add = [&](std::string_view face, double x, double y, double z, double wPerM2) {
        t.cells.push_back({std::nullopt, Quantity::Text, face, {}});
        t.cells.push_back(number(x * scale));
        t.cells.push_back(number(y * scale));
        t.cells.push_back(number(z * scale));
        t.cells.push_back(number(wPerM2 / 1000));
    };
    for (int row = first; row < last; ++row) {
        // Bottom and lid are square grids of n by n cells and share this branch; the rows between
        // them belong to the side wall. With n = 4 and up = 3, rows 0 to 3 are the bottom, 4 to 6
        // the side and 7 to 10 the lid.
        if (row < p.n || row >= p.n + p.up) {
            const bool lid = row >= p.n;
            // Counts from the face's own first row: with n = 4 and up = 3, row 8 is the lid's row
            // 8 - 4 - 3 = 1.
            const int iy = lid ? row - p.n - p.up : row;
            // The half step leads to the cell's centre: an extent of 0.2 m in 4 cells has centres
            // at -0.075, -0.025, 0.025 and 0.075 m.
            const double y = -p.extent / 2 + (iy + 0.5) * cell;
            const double z = p.bottomZ + (lid ? p.height : 0);
            // The index is widened before the multiplication, so that a fine grid cannot overflow
            // an int.
            const double* v = (lid ? p.lid() : p.bottom()) + static_cast<std::size_t>(iy) * p.n;
            for (int ix = 0; ix < p.n; ++ix)
                add(lid ? "lid" : "bottom", -p.extent / 2 + (ix + 0.5) * cell, y, z, v[ix]);
            continue;
        }
        const int iv = row - p.n;
        const double z = p.bottomZ + (iv + 0.5) * p.height / p.up;
        // A side row has around cells, not n, so both the offset and the loop below go by that
        // count.
        const double* v = p.side() + static_cast<std::size_t>(iv) * p.around;
        for (int iu = 0; iu < p.around; ++iu) {
            // Angle of the cell's centre: with 8 cells around, the first lies at 22.5 degrees and
            // the next at 67.5.
            const double a = (iu + 0.5) * 2 * kPi / p.around;
            add("side", radius * std::cos(a), radius * std::sin(a), z, v[iu]);
        }
    }
}

// Rows first to last of the map: x, y at the cell centres in the build's unit, the flux in
// kW/m^2, x running first; for a pot, each cell's face and the z of its centre as well.
Table fluxTable(const CommandRequest& r, const optics::TraceSettings& trace, const optics::TraceResult& res,
                int first, int last)
{
    const double scale = 1 / analysis::MetresPerUnit(r.settings->unit);
    Table t = TraceTable(TableKind::Flux, r, trace);
    // The keys name no unit (the map's csv stays as it was); the heads do.
    const std::string_view unit = UnitKey(r.settings->unit);
    // A positive n marks a pot's flux; mapRows makes the same test, so the row range given and the
    // branch taken here agree.
    if (res.potFlux.n > 0) {
        t.columns = {{"face", "Face", tables::Quantity::Text},
                     {"x", "x", tables::Quantity::Ratio, unit},
                     {"y", "y", tables::Quantity::Ratio, unit},
                     {"z", "z", tables::Quantity::Ratio, unit},
                     {"flux", "Flux", tables::Quantity::Ratio, "kW/m^2"}};
        addPotRows(t, res.potFlux, scale, first, last);
        return t;
    }
    t.columns = {{"x", "x", tables::Quantity::Ratio, unit},
                 {"y", "y", tables::Quantity::Ratio, unit},
                 {"flux", "Flux", tables::Quantity::Ratio, "kW/m^2"}};
    const optics::FluxMap& map = res.flux;
    // Side of a cell in metres; the centres are worked out in metres and scaled to the build's
    // unit only as they are written.
    const double cell = map.extent / map.n;
    // Three cells per map cell: x, y and flux. A band of 64 rows on a grid of 100 reserves 19200.
    t.cells.reserve(static_cast<std::size_t>(last - first) * map.n * 3);
    for (int iy = first; iy < last; ++iy) {
        const double y = (-map.extent / 2 + (iy + 0.5) * cell) * scale;
        for (int ix = 0; ix < map.n; ++ix) {
            t.cells.push_back(number((-map.extent / 2 + (ix + 0.5) * cell) * scale));
            t.cells.push_back(number(y));
            // The map is stored row by row, so iy * n + ix finds the cell; W/m^2 becomes kW/m^2.
            t.cells.push_back(number(map.wPerM2[static_cast<std::size_t>(iy) * map.n + ix] / 1000));
        }
    }
    return t;
}

// The map's CSV a band of rows at a time, so that a fine grid's cells are never all held.
std::string fluxCsv(const CommandRequest& r, const optics::TraceSettings& trace,
                    const optics::TraceResult& res)
{
    constexpr int kBand = 64;
    // An empty row range yields the header alone, and its length tells how much to cut from every
    // band.
    std::string out = FormatCsv(fluxTable(r, trace, res, 0, 0));
    const std::size_t header = out.size();
    const int rows = mapRows(res);
    // 150 rows are written as 0 to 64, 64 to 128 and 128 to 150, each range leaving out its end;
    // min keeps the last band inside the map.
    for (int first = 0; first < rows; first += kBand) {
        const std::string band = FormatCsv(fluxTable(r, trace, res, first, std::min(first + kBand, rows)));
        // Each band is formatted as a csv of its own, so its header is skipped here, or it would
        // turn up again every 64 rows.
        out.append(band, header, std::string::npos);
    }
    return out;
}

}  // namespace

std::string PerformanceOutput(const CommandRequest& request)
{
    analysis::TraceOptions options = request.trace;
    optics::TraceSettings trace = analysis::TraceSettingsFor(request.settings, options);
    const CommandRequest r = withTrace(request, options);
    // A search answers with its own table, so the best height and the trace below are not run for
    // it.
    if (r.trace.segmentsFor || r.trace.petalsFor) return FormattedTable(searchTable(r, trace), r);
    const optics::BestHeight best = analysis::FindBestHeight(r.settings, options, trace);
    return FormattedTable(performanceTable(r, trace, optics::Trace(trace), best), r);
}

void CheckTraced(const CheckedSettings& settings, const analysis::TraceOptions& trace)
{
    // The settings made are dropped; an exception thrown on the way is all a caller can learn from
    // this call.
    analysis::TraceSettingsFor(settings, trace);
}

// Checks what a sheet can hold first, then settles the receiver's height, traces once and picks
// the output. A picture comes before the format's name, and any format other than json or xlsx
// ends as csv.
std::string FluxOutput(const CommandRequest& request)
{
    analysis::TraceOptions options = request.trace;
    optics::TraceSettings trace = analysis::TraceSettingsFor(request.settings, options);
    if (request.format == "xlsx") {
        // Counted from the settings before the trace, so that a map too large for a sheet is
        // refused without the wait.
        const std::size_t potCells = optics::PotFluxCells(optics::CheckedTraceSettings(trace));
        // Equality is refused too, because the header takes one of the sheet's rows.
        if (potCells >= std::size_t(workbook::kMaxSheetRows))
            throw std::invalid_argument(
                "--format xlsx holds a pot's flux maps (bottom, side wall and lid) in "
                "at most a sheet's rows, "
                + std::to_string(workbook::kMaxSheetRows - 1) + ", not the " + std::to_string(potCells)
                + " cells of --grid " + std::to_string(options.grid));
        // An xlsx sheet has 1048576 rows: 1023 x 1023 = 1046529 cells fit with the header, while
        // 1024 x 1024 fills the sheet and leaves the header no room.
        if (static_cast<long>(options.grid) * options.grid >= workbook::kMaxSheetRows)
            throw std::invalid_argument("--format xlsx holds a flux map of at most 1023 cells on a side (a "
                                        "sheet's rows), not "
                                        + std::to_string(options.grid));
    }
    // The returned height is not used here; the request and the trace below go by what the call
    // leaves in options and trace, so it must come before both.
    if (options.receiverAtBest) analysis::FindBestHeight(request.settings, options, trace);
    const CommandRequest r = withTrace(request, options);
    const optics::TraceResult result = optics::Trace(trace);
    if (r.picture)
        return r.picture->render({trace, result, std::string(UnitKey(r.settings->unit)),
                                  1 / analysis::MetresPerUnit(r.settings->unit), options.scale,
                                  std::nullopt});
    // Builds the table for the whole map at once, unlike the csv, so memory grows with the square
    // of the grid.
    if (r.format == "json") return FormatJson(fluxTable(r, trace, result, 0, mapRows(result)), *r.settings);
    if (r.format == "xlsx") return FormattedTable(fluxTable(r, trace, result, 0, mapRows(result)), r);
    // The map is a csv file, also where the text for people was asked for.
    return fluxCsv(r, trace, result);
}

}  // namespace orvanta::tools
