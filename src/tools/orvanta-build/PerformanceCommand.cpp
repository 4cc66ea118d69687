#include "tools/orvanta-build/PerformanceCommand.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "analysis/TraceMapping.h"
#include "optics/Search.h"
#include "tables/TableFormat.h"
#include "tables/TableModel.h"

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
    if (trace.surface == optics::Surface::rings || trace.surface == optics::Surface::facets)
        t += ", " + std::to_string(trace.segments) + " segments";
    if (trace.surface == optics::Surface::petals || trace.surface == optics::Surface::facets)
        t += ", " + std::to_string(trace.petals) + " petals";
    return t + ", " + std::string(analysis::ReceiverKey(trace.receiver)) + " receiver, "
           + std::to_string(trace.rays) + " rays";
}

}  // namespace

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

Table searchTable(const CommandRequest& r, const optics::TraceSettings& trace)
{
    const bool segments = r.trace.segmentsFor.has_value();
    const double percent = segments ? *r.trace.segmentsFor : *r.trace.petalsFor;
    const optics::SearchResult found =
        segments ? optics::SegmentsFor(percent, trace) : optics::PetalsFor(percent, trace);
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

Table performanceTable(const CommandRequest& r, const optics::TraceSettings& trace,
                       const optics::TraceResult& res)
{
    const double scale = 1 / analysis::MetresPerUnit(r.settings->unit);
    const std::string_view unit = UnitKey(r.settings->unit);
    Table t = TraceTable(TableKind::Performance, r, trace);
    AddQuantityRows(t,
                    {
                        {"intercept", "Intercept", res.intercept, "", 5},
                        {"intercept_error", "Intercept, standard error", res.interceptError, "", 5},
                        {"shading", "Shading", res.shading, "", 5},
                        {"receiver_power_w", "Receiver power", res.powerW, "W", 3},
                        {"d90", "Spot holding 90 %", res.d90 * scale, unit, 3},
                        {"d100", "Spot holding 100 %", res.d100 * scale, unit, 3},
                        {"flux_peak_kw_m2", "Peak flux", res.fluxPeak / 1000, "kW/m^2", 3},
                        {"flux_peak_suns", "Peak flux", res.peakSuns, "suns", 3},
                        {"flux_mean_kw_m2", "Mean flux", res.fluxMean / 1000, "kW/m^2", 3},
                        {"flux_mean_suns", "Mean flux", res.meanSuns, "suns", 3},
                        {"rms_slope_error_mrad", "Rms slope error", res.quality.rmsSlopeErrorMrad, "mrad", 3},
                        {"max_sag", "Largest sag", res.quality.maxSag * scale, unit, 5},
                    });
    t.notes.emplace_back(kTraceNote);
    return t;
}

Cell number(double value)
{
    Cell c;
    c.number = value;
    return c;
}

// Rows first to last of the map: x, y at the cell centres in the build's unit, the flux in
// kW/m^2, x running first.
Table fluxTable(const CommandRequest& r, const optics::TraceSettings& trace, const optics::TraceResult& res,
                int first, int last)
{
    const double scale = 1 / analysis::MetresPerUnit(r.settings->unit);
    Table t = TraceTable(TableKind::Flux, r, trace);
    t.columns = {{"x", "x", tables::Quantity::Ratio},
                 {"y", "y", tables::Quantity::Ratio},
                 {"flux", "Flux", tables::Quantity::Ratio}};
    const optics::FluxMap& map = res.flux;
    const double cell = map.extent / map.n;
    t.cells.reserve(static_cast<std::size_t>(last - first) * map.n * 3);
    for (int iy = first; iy < last; ++iy) {
        const double y = (-map.extent / 2 + (iy + 0.5) * cell) * scale;
        for (int ix = 0; ix < map.n; ++ix) {
            t.cells.push_back(number((-map.extent / 2 + (ix + 0.5) * cell) * scale));
            t.cells.push_back(number(y));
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
    std::string out = FormatCsv(fluxTable(r, trace, res, 0, 0));
    const std::size_t header = out.size();
    for (int first = 0; first < res.flux.n; first += kBand) {
        const std::string band =
            FormatCsv(fluxTable(r, trace, res, first, std::min(first + kBand, res.flux.n)));
        out.append(band, header, std::string::npos);
    }
    return out;
}

}  // namespace

std::string PerformanceOutput(const CommandRequest& r)
{
    const optics::TraceSettings trace = analysis::TraceSettingsFor(r.settings, r.trace);
    if (r.trace.segmentsFor || r.trace.petalsFor) return FormattedTable(searchTable(r, trace), r);
    return FormattedTable(performanceTable(r, trace, optics::Trace(trace)), r);
}

void CheckTraced(const CheckedSettings& settings, const analysis::TraceOptions& trace)
{
    analysis::TraceSettingsFor(settings, trace);
}

std::string FluxOutput(const CommandRequest& r)
{
    const optics::TraceSettings trace = analysis::TraceSettingsFor(r.settings, r.trace);
    const optics::TraceResult result = optics::Trace(trace);
    if (r.picture)
        return r.picture->render({trace, result, std::string(UnitKey(r.settings->unit)),
                                  1 / analysis::MetresPerUnit(r.settings->unit), std::nullopt});
    if (r.format == "json") return FormatJson(fluxTable(r, trace, result, 0, result.flux.n), *r.settings);
    // The map is a csv file, also where the text for people was asked for.
    return fluxCsv(r, trace, result);
}

}  // namespace orvanta::tools
