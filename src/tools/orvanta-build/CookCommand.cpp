/*
 * Makes the output of the two commands that follow the traced light over time: heating a pot of
 * water, and the light lost as the sun moves off the aimed dish. Each runs its analysis once and
 * keeps the settings, inputs and result together in a small struct. From that struct it builds a
 * table of rows, a chart and a table of the curve's points, and the request decides which of the
 * three is written. All three therefore describe the same run.
 */
#include "tools/orvanta-build/CookCommand.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include "analysis/Cooking.h"
#include "analysis/Reaim.h"
#include "analysis/TraceMapping.h"
#include "tools/orvanta-build/PerformanceCommand.h"

namespace orvanta::tools {

using namespace tables;

namespace {

// Stands in a row whose figure does not exist, such as the time to a boil that never comes; the
// row stays in the table and, for the boil and the re-aim time, a note gives the reason.
constexpr double kNone = std::numeric_limits<double>::infinity();

constexpr const char* kCookNote =
    "A lumped model of the pot: the water mixed at one temperature, the pot's own heat capacity left out. "
    "It absorbs --absorptance of the traced receiver power and loses heat from its whole outer surface "
    "(side, "
    "bottom and lid) by convection, h = 5.7 + 3.8 v W/(m^2 K) in a wind of v m/s, and by radiation of "
    "--emissivity to the air's temperature. The stagnation temperature is where the losses take all of the "
    "absorbed power; the standard cooking power is the power into the water at 50 K above ambient, "
    "normalised to 700 W/m^2 of sunlight.";

constexpr const char* kReaimNote =
    "The sun moves 15 degrees of hour angle an hour: dH after aiming it is 2 asin(cos d sin(dH/2)) off the "
    "dish's axis at declination d, traced as a tracking error with the same rays at each step. The re-aim "
    "interval is how long the intercept stays at or above --keep % of the aimed one.";

// The format must take exactly one double, as in figure("%.1f", 12.34), which gives "12.3". Text
// beyond 63 characters is cut off.
std::string figure(const char* format, double value)
{
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// "6 in pot, dish 36 x 9 in, rings": what a picture's title names.
std::string dishText(const CommandRequest& r, const optics::TraceSettings& trace)
{
    const std::string unit(UnitKey(r.settings->unit));
    return "dish " + PlainNumber(r.settings->diameter) + " \u00d7 " + PlainNumber(r.settings->depth) + " "
           + unit + ", " + std::string(analysis::SurfaceKey(trace.surface));
}

// Turns metres back into the user's unit at three significant digits: 0.1524 m with inches as the
// unit is 0.1524 / 0.0254 = 6.
std::string sizeText(const CommandRequest& r, double metres)
{
    return figure("%.3g", metres / analysis::MetresPerUnit(r.settings->unit)) + " "
           + std::string(UnitKey(r.settings->unit));
}

// Appends after the settings already in the table. The records are taken by value so that each can
// be moved out of the list.
void addRecords(Table& t, std::vector<SettingRecord> records)
{
    for (SettingRecord& record : records) t.moreSettings.push_back(std::move(record));
}

// Minutes and the curve's value, a row a point, with the settings of the trace and the records.
Table curveTable(TableKind kind, const CommandRequest& r, const optics::TraceSettings& trace,
                 std::string_view yKey, std::string_view yHeading,
                 const std::vector<std::pair<double, double>>& points, std::vector<SettingRecord> records)
{
    Table t = TraceTable(kind, r, trace);
    addRecords(t, std::move(records));
    t.columns = {{"minutes", "Minutes", Quantity::Ratio}, {yKey, yHeading, Quantity::Ratio}};
    for (const auto& [x, y] : points) {
        // The cells form one flat list, row after row, so the two pushes must keep the order of
        // the two columns.
        t.cells.push_back({x, Quantity::Ratio, {}, {}, 1});
        t.cells.push_back({y, Quantity::Ratio, {}, {}, 3});
    }
    return t;
}

struct Cooked {
    optics::TraceSettings trace;
    analysis::PotOfWater pot;
    analysis::CookResult result;
};

// The steps depend on each other: the pot is derived from the trace settings, and the heating
// needs the pot, the power in watts that the trace brings to the receiver, and the same irradiance
// the trace used.
Cooked cook(const CommandRequest& r)
{
    Cooked c;
    c.trace = analysis::TraceSettingsFor(r.settings, r.trace);
    c.pot = analysis::PotFor(c.trace, r.trace);
    c.result = analysis::Cook(c.pot, optics::Trace(c.trace).powerW, c.trace.irradiance);
    return c;
}

// The two times are optional in the result; an empty one becomes kNone. The notes then explain
// what the rows alone leave open.
Table cookTable(const CommandRequest& r, const Cooked& c)
{
    const analysis::CookResult& k = c.result;
    Table t = TraceTable(TableKind::Cook, r, c.trace);
    addRecords(t, analysis::CookRecords(r.trace));
    AddQuantityRows(
        t, {
               {"absorbed_power_w", "Absorbed power", k.absorbedPowerW, "W", 1},
               {"time_to_90c_min", "Time to 90 C", k.minutesTo90C.value_or(kNone), "min", 1},
               {"time_to_boil_min", "Time to the boil", k.minutesToBoil.value_or(kNone), "min", 1},
               {"loss_at_boil_w", "Loss at the boil", k.lossAtBoilW, "W", 1},
               {"stagnation_temperature_c", "Stagnation temperature", k.stagnationC, "C", 1},
               {"standard_cooking_power_w", "Standard cooking power", k.standardCookingPowerW, "W", 1},
           });
    // neverBoils is read only when there is no boiling time, as the reason to print.
    if (!k.minutesToBoil) t.notes.push_back("It never boils: " + k.neverBoils + ".");
    // With a boiling point of 88 C this note appears and the chart leaves out its 90 degree mark;
    // at exactly 90 C the note is absent and the mark is drawn.
    if (c.pot.boilC < 90) t.notes.push_back("It boils at " + PlainNumber(c.pot.boilC) + " C, below 90 C.");
    t.notes.emplace_back(kCookNote);
    return t;
}

CurveRequest cookChart(const CommandRequest& r, const Cooked& c)
{
    CurveRequest q;
    q.title = "Heat-up of " + PlainNumber(c.pot.litres) + " L in a pot of " + sizeText(r, c.pot.diameterM)
              + " \u00d7 " + sizeText(r, c.pot.heightM) + ", " + dishText(r, c.trace);
    q.xLabel = "minutes";
    q.yLabel = "water, \u00b0C";
    for (const analysis::CurvePoint& p : c.result.curve) q.points.emplace_back(p.minutes, p.temperatureC);
    // The first member of a mark tells its direction: false for a level on the y axis (a
    // temperature), true for a moment on the x axis (minutes).
    q.marks.push_back({false, c.pot.boilC, "boil, " + PlainNumber(c.pot.boilC) + " \u00b0C"});
    if (c.pot.boilC >= 90) q.marks.push_back({false, 90, "90 \u00b0C"});
    // Exactly one of these two marks is added: the level where the heating stops, or the moment of
    // the boil. The optional time is dereferenced only where it holds a value.
    if (!c.result.minutesToBoil)
        q.marks.push_back({false, c.result.stagnationC,
                           "levels off at " + figure("%.1f", c.result.stagnationC) + " \u00b0C"});
    else
        q.marks.push_back({true, *c.result.minutesToBoil,
                           "boils after " + figure("%.1f", *c.result.minutesToBoil) + " min"});
    return q;
}

struct Reaimed {
    optics::TraceSettings trace;
    double declinationDeg;
    analysis::ReaimResult result;
};

// The user gives the share to keep in percent and the analysis takes a fraction, so 90 is passed
// as 0.9.
Reaimed reaim(const CommandRequest& r)
{
    Reaimed a;
    a.trace = analysis::TraceSettingsFor(r.settings, r.trace);
    a.declinationDeg = analysis::DeclinationFor(r.trace);
    a.result = analysis::Reaim(a.trace, r.trace.keepPercent / 100, a.declinationDeg);
    return a;
}

// The re-aim time exists only if some light arrives when aimed and the intercept falls below the
// kept share within the sweep; otherwise its row holds kNone. With 0.8 when aimed and a share of
// 0.9, the kept intercept is 0.72.
Table reaimTable(const CommandRequest& r, const Reaimed& a)
{
    const analysis::ReaimResult& k = a.result;
    Table t = TraceTable(TableKind::Reaim, r, a.trace);
    addRecords(t, analysis::ReaimRecords(r.trace));
    AddQuantityRows(t, {
                           {"reaim_minutes", "Re-aim after",
                            k.beyondSweep || !(k.aimedIntercept > 0) ? kNone : k.minutes, "min", 1},
                           {"aimed_intercept", "Intercept when aimed", k.aimedIntercept, "", 5},
                           {"kept_intercept", "Intercept kept", k.keepShare * k.aimedIntercept, "", 5},
                           {"declination_deg", "Sun's declination", a.declinationDeg, "deg", 2},
                       });
    // Tested before beyondSweep, so a dish that sends no light to the receiver gets this note and
    // not one saying that its intercept is kept. Writing it as !(x > 0) also catches a NaN.
    if (!(k.aimedIntercept > 0))
        t.notes.emplace_back("No light reaches the receiver even when the dish is aimed.");
    else if (k.beyondSweep)
        t.notes.push_back("The intercept keeps " + PlainNumber(r.trace.keepPercent)
                          + " % of the aimed one for all of the " + PlainNumber(k.minutes)
                          + " minutes swept.");
    t.notes.emplace_back(kReaimNote);
    return t;
}

// Intercepts are fractions in the result and percentages here, so the points and the level mark
// are both multiplied by 100. An aimed 0.8 with 90 % kept puts the mark at 72. The declination is
// printed as a typographic minus followed by its absolute value, since printf would write a
// hyphen.
CurveRequest reaimChart(const CommandRequest& r, const Reaimed& a)
{
    const analysis::ReaimResult& k = a.result;
    CurveRequest q;
    q.title = "Intercept after aiming: " + sizeText(r, analysis::ReceiverSizeOf(a.trace)) + " "
              + std::string(analysis::ReceiverKey(a.trace.receiver)) + ", " + dishText(r, a.trace)
              + ", declination " + (a.declinationDeg < 0 ? "\u2212" : "")
              + figure("%.1f", std::abs(a.declinationDeg)) + "\u00b0";
    q.xLabel = "minutes after aiming";
    q.yLabel = "intercept, %";
    // Fixes the axis to the full range whatever the points span, so charts of different dishes can
    // be compared by eye.
    q.yRange = {{0, 100}};
    for (const analysis::ReaimPoint& p : k.curve) q.points.emplace_back(p.minutes, 100 * p.intercept);
    q.marks.push_back({false, 100 * k.keepShare * k.aimedIntercept,
                       PlainNumber(r.trace.keepPercent) + " % of the aimed "
                           + figure("%.1f", 100 * k.aimedIntercept) + " %"});
    // If the intercept outlasts the sweep, k.minutes is the length of the sweep and not a moment
    // to re-aim, so no mark is drawn.
    if (!k.beyondSweep)
        q.marks.push_back({true, k.minutes, "re-aim after " + figure("%.1f", k.minutes) + " min"});
    return q;
}

// The picture of the curve, the curve (--curve) or the rows, as the request asks.
std::string written(const CommandRequest& r, const Table& rows, const CurveRequest& chart, const Table& curve)
{
    // A picture takes precedence: once a painter is set, r.curve is not looked at.
    if (r.picture) return r.picture->renderCurve(chart);
    return FormattedTable(r.curve ? curve : rows, r);
}

}  // namespace

// Makes the same first two calls as cook() but not the trace, so a pot that cannot be served is
// refused before the long work. The result is dropped; a refusal can only come out as an
// exception.
void CheckCook(const CheckedSettings& settings, const analysis::TraceOptions& trace)
{
    analysis::PotFor(analysis::TraceSettingsFor(settings, trace), trace);
}

std::string CookOutput(const CommandRequest& r)
{
    const Cooked c = cook(r);
    std::vector<std::pair<double, double>> points;
    for (const analysis::CurvePoint& p : c.result.curve) points.emplace_back(p.minutes, p.temperatureC);
    return written(r, cookTable(r, c), cookChart(r, c),
                   curveTable(TableKind::CookCurve, r, c.trace, "temperature_c", "Water, C", points,
                              analysis::CookRecords(r.trace)));
}

// The points keep the intercept as a fraction, like the rows of the table; only the chart turns it
// into percent.
std::string ReaimOutput(const CommandRequest& r)
{
    const Reaimed a = reaim(r);
    std::vector<std::pair<double, double>> points;
    for (const analysis::ReaimPoint& p : a.result.curve) points.emplace_back(p.minutes, p.intercept);
    return written(r, reaimTable(r, a), reaimChart(r, a),
                   curveTable(TableKind::ReaimCurve, r, a.trace, "intercept", "Intercept", points,
                              analysis::ReaimRecords(r.trace)));
}

}  // namespace orvanta::tools
