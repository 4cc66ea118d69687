/*
 * Turns computed dish figures into Table values, the form the text, CSV and JSON writers take.
 * MakeTable picks the computation and the builder for a kind, and AllTables runs it over
 * kTableKinds. Cells lie in one flat vector, row after row, so the columns must be complete before
 * the first cell goes in, and a row must bring as many cells as there are columns. Numeric tables
 * are filled through numericTable and addRow; tables of quantities write three cells a row. Keys,
 * titles and shaping options are looked up in one list, kKinds.
 */
#include "tables/TableModel.h"

#include <charconv>
#include <cmath>
#include <initializer_list>
#include <stdexcept>

#include "tables/KeyedRows.h"

namespace orvanta::tables {

const char* const kIdealLimitsNote = "Spot sizes and concentrations are ideal limits for a perfect mirror; "
                                     "orvanta-build performance traces the dish as built.";
const char* const kConcentrationNote =
    "Concentration, flat: the aperture's area over the area of the flat spot's disc; concentration, ball: "
    "the aperture's area over the ball's cross-section (a disc of the ball's diameter).";

namespace {

// The views and lists own nothing: the texts are literals, and the arrays behind shapedBy last as
// long as kKinds because they are braced inside its static initializer.
struct KindRow {
    TableKind kind;
    std::string_view key;
    std::string_view title;
    std::initializer_list<std::string_view> shapedBy;  // option keys
    bool quantities = false;  // rows of quantity, value and unit, keyed by the quantity
};

// Each TableKind needs a row here, since kindRow returns a reference and has no result for a kind
// without one. The keys are also the command words ParseTableKind accepts, so changing one changes
// the command line. A shapedBy key has to match an OptionInfo key letter for letter, or
// ShapingOptions leaves it out without a word.
const KindRow kKinds[] = {
    {TableKind::Properties,
     "properties",
     "Dish properties",
     {"irradiance", "reflectance", "sun-angle"},
     true},
    {TableKind::Ribs, "ribs", "Rib pieces, vertex outwards", {"thickness"}},
    {TableKind::Hoops, "hoops", "Hoops", {"ribs"}},
    {TableKind::Rings, "rings", "Flat rings", {"pieces"}},
    {TableKind::Petals, "petals", "Petal stations", {"petals", "stations", "hole"}},
    {TableKind::Offset, "offset", "Rib edge under the sheet", {"thickness"}},
    {TableKind::Performance, "performance", "Performance", {}, true},
    {TableKind::Flux, "flux", "Flux map", {}},
    {TableKind::Cook, "cook", "Cooking", {}, true},
    {TableKind::CookCurve, "cook_curve", "Heat-up", {}},
    {TableKind::Reaim, "reaim", "Re-aim", {}, true},
    {TableKind::ReaimCurve, "reaim_curve", "Intercept after aiming", {}},
    {TableKind::Check, "check", "Check", {}, true},
    {TableKind::CheckPoints, "check_points", "Measured points", {}},
    {TableKind::OffsetFocus, "offset_focus", "Offset dish", {}, true},
    {TableKind::Radio, "radio", "Radio", {}, true},
    {TableKind::Pattern, "pattern", "Pattern", {}},
};

const KindRow& kindRow(TableKind kind)
{
    return RowOf(kKinds, &KindRow::kind, kind);
}

Table emptyTable(TableKind kind, const BuildSettings& settings)
{
    Table t;
    t.kind = kind;
    t.unit = settings.unit;
    t.settings = settings;
    return t;
}

// A table whose every column holds numbers; rows filled by the caller.
Table numericTable(TableKind kind, const BuildSettings& settings, std::initializer_list<Column> columns,
                   std::size_t rows)
{
    Table t = emptyTable(kind, settings);
    t.columns.assign(columns);
    // Counts the columns given here; a caller that adds more reserves again, as RibsTable does.
    // For 8 pieces that is 8 * 9 = 72 cells, then 8 * 14 = 112 with the cut edge.
    t.cells.reserve(rows * t.columns.size());
    return t;
}

// Appends one row: values in column order, each with its column's quantity.
void addRow(Table& t, std::initializer_list<double> values)
{
    // Starts at the column after the last cell written, so one row may come in several calls. In a
    // ribs table with a sheet (14 columns) the first call fills columns 0 to 8, the second starts
    // at 9 % 14 = 9 and fills 9 to 13, and the next row starts at 14 % 14 = 0. The index does not
    // wrap inside a call, so the values must not run past the last column, and the table must
    // already have columns.
    std::size_t c = t.cells.size() % t.columns.size();
    // Built in place: a cell made aside and copied in is read back before its parts are stored.
    for (double v : values) {
        Cell& cell = t.cells.emplace_back();
        cell.number = v;
        cell.quantity = t.columns[c++].quantity;
    }
}

std::string degreesText(double radians)
{
    char buf[32];
    // Four fixed decimals with a point whatever the locale: 0.00465 rad gives 0.2664. to_chars
    // writes no terminating zero, so the text ends at r.ptr.
    const auto r = std::to_chars(buf, buf + sizeof buf, Degrees(radians), std::chars_format::fixed, 4);
    return std::string(buf, r.ptr);
}

constexpr Quantity L = Quantity::Length;
constexpr Quantity A = Quantity::Angle;
constexpr Quantity N = Quantity::Count;

}  // namespace

std::string_view TableKey(TableKind kind)
{
    return kindRow(kind).key;
}
std::string_view TableTitle(TableKind kind)
{
    return kindRow(kind).title;
}

bool HasQuantityRows(TableKind kind)
{
    return kindRow(kind).quantities;
}

// Replaces the columns but appends to the cells, so a second call adds rows to a table this one
// filled; cells written under other columns would be read in the wrong shape. Cells keep views of
// key, label and unit: the rows may go after the call, but the characters they point to must
// outlast the table.
void AddQuantityRows(Table& t, const std::vector<QuantityRow>& rows)
{
    t.columns = {{"quantity", "Quantity", Quantity::Text},
                 {"value", "Value", Quantity::Ratio},
                 {"unit", "Unit", Quantity::Text}};
    t.cells.reserve(t.cells.size() + 3 * rows.size());
    for (const QuantityRow& q : rows) {
        t.cells.push_back({std::nullopt, Quantity::Text, q.key, q.label});
        // NaN and the infinities become an absent number, the same as a quantity that does not
        // exist. The cell carries the row's own quantity, because the value column mixes several
        // and is itself a plain Ratio.
        t.cells.push_back({std::isfinite(q.value) ? std::optional<double>(q.value) : std::nullopt,
                           q.quantity,
                           {},
                           {},
                           q.decimals});
        t.cells.push_back({std::nullopt, Quantity::Text, q.unit, {}});
    }
}

std::optional<TableKind> ParseTableKind(std::string_view key)
{
    // An unknown key gives nothing, and "template" is one, which RunBuildTool relies on. Kinds
    // that MakeTable refuses, such as "flux", do parse.
    const KindRow* r = FindRow(kKinds, &KindRow::key, key);
    return r ? std::optional(r->kind) : std::nullopt;
}

std::string SunNote(const BuildSettings& s)
{
    // The comparison below is exact: the wording for the real sun appears when the setting yields
    // the very same double as the constant. A setting of 10 mrad gives 0.5730 deg and the second
    // ending.
    const double theta = s.sunAngularRadius();
    return "The sun's angular radius is taken as " + PlainNumber(s.sunAngle) + " mrad (" + degreesText(theta)
           + " deg)" + (theta == kSunAngularRadius ? ", the real sun's." : "; the real sun's is 4.65 mrad.");
}

std::vector<const OptionInfo*> ShapingOptions(TableKind kind)
{
    std::vector<const OptionInfo*> options;
    const KindRow& row = kindRow(kind);
    // The options are the outer loop, so the result has their order and not that of shapedBy. The
    // pointers lead to the entries of BuildOptions(); no option is copied.
    for (const OptionInfo& o : BuildOptions())
        for (std::string_view key : row.shapedBy)
            if (o.key == key) options.push_back(&o);
    return options;
}

std::string KeyWithUnit(std::string_view key, Quantity quantity, LengthUnit unit)
{
    std::string k(key);
    // With no default, a compiler can warn when a new Quantity is not placed here. Angle and power
    // keys already name their unit, as in rim_angle_deg and power_w, so they gain no suffix.
    switch (quantity) {
    case Quantity::Length:
        return k + "_" + std::string(UnitKey(unit));
    case Quantity::Area:
        return k + "_" + std::string(UnitKey(unit)) + "2";
    case Quantity::Volume:
        return k + "_" + std::string(UnitKey(unit)) + "3";
    case Quantity::Text:
    case Quantity::Count:
    case Quantity::Angle:
    case Quantity::Power:
    case Quantity::Ratio:
        break;
    }
    return k;
}

Table PropertiesTable(const DishProperties& p, const BuildSettings& settings)
{
    const LengthUnit unit = settings.unit;
    struct Row {
        std::string_view key;
        std::string_view label;
        Quantity quantity;
        std::optional<double> value;
    };
    const Row rows[] = {
        {"focal_length", "Focal length", L, p.focalLength},
        {"f_over_d", "f/D", Quantity::Ratio, p.fOverD},
        {"rim_angle_deg", "Rim angle", A, p.rimAngleDeg},
        {"aperture_area", "Aperture area", Quantity::Area, p.apertureArea},
        {"surface_area", "Surface area", Quantity::Area, p.surfaceArea},
        {"rib_arc_length", "Rib arc length", L, p.ribArcLength},
        {"volume", "Volume", Quantity::Volume, p.volume},
        {"focus_to_rim", "Focus to rim", L, p.focusToRim},
        {"focus_above_rim", "Focus above rim", L, p.focusAboveRim},
        {"power_w", "Power", Quantity::Power, p.powerW},
        {"spot_paraxial", "Spot, paraxial", L, p.spotParaxial},
        {"spot_flat", "Spot, flat target", L, p.spotFlat},
        {"spot_ball", "Spot, ball target", L, p.spotBall},
        {"concentration_flat", "Concentration, flat", Quantity::Ratio, p.concentrationFlat},
        {"concentration_ball", "Concentration, ball", Quantity::Ratio, p.concentrationBall},
    };
    Table t = emptyTable(TableKind::Properties, settings);
    t.columns = {{"quantity", "Quantity", Quantity::Text},
                 {"value", "Value", Quantity::Ratio},
                 {"unit", "Unit", Quantity::Text}};
    // The key and label views are of literals, so they outlive the local array. A figure without a
    // value still gets its row, with key and unit beside an empty number.
    for (const Row& r : rows) {
        t.cells.push_back({std::nullopt, Quantity::Text, r.key, r.label});
        t.cells.push_back({r.value, r.quantity, {}, {}});
        t.cells.push_back({std::nullopt, Quantity::Text, UnitSymbol(r.quantity, unit), {}});
    }
    t.notes.emplace_back(kIdealLimitsNote);
    t.notes.push_back(SunNote(settings));
    t.notes.emplace_back(kConcentrationNote);
    return t;
}

Table RibsTable(const std::vector<RibPiece>& ribs, const BuildSettings& settings)
{
    Table t = numericTable(TableKind::Ribs, settings,
                           {{"piece", "Piece", N},
                            {"r1", "r1", L},
                            {"y1", "y1", L},
                            {"r2", "r2", L},
                            {"y2", "y2", L},
                            {"length", "Length", L},
                            {"slope_deg", "Slope", A},
                            {"inner_joint_deg", "Inner joint", A},
                            {"bend_deg", "Bend", A}},
                           ribs.size());
    const bool sheet = settings.thickness > 0;
    if (sheet) {
        // The columns have to grow before the first addRow, which finds its place by the column
        // count; grown later, cells already written would fall into other rows.
        t.columns.insert(t.columns.end(), {{"cut_r1", "Cut r1", L},
                                           {"cut_y1", "Cut y1", L},
                                           {"cut_r2", "Cut r2", L},
                                           {"cut_y2", "Cut y2", L},
                                           {"cut_length", "Cut length", L}});
        t.cells.reserve(ribs.size() * t.columns.size());
    }
    for (const RibPiece& p : ribs) {
        addRow(t,
               {double(p.piece), p.r1, p.y1, p.r2, p.y2, p.length, p.slopeDeg, p.innerJointDeg, p.bendDeg});
        if (sheet) addRow(t, {p.cut.r1, p.cut.y1, p.cut.r2, p.cut.y2, p.cutLength});
    }
    t.notes.emplace_back(
        "Inner joint: the included angle at a piece's inner end, on the concave side (towards "
        "the focus); bend: 180 deg less that angle, the turn towards the focus a bender sets "
        "there. At piece 1 both are taken against its mirror image across the axis.");
    if (sheet)
        t.notes.emplace_back(
            "r, y, length, slope and the angles are of the reflector surface; the rib is cut "
            "along the cut edge, the sheet's thickness under it, as the rib drawing cuts it.");
    return t;
}

// One row a hoop, in the order given. With no hoops the table still has its four columns, and
// rowCount is 0 / 4 = 0.
Table HoopsTable(const std::vector<Hoop>& hoops, const BuildSettings& settings)
{
    Table t = numericTable(TableKind::Hoops, settings,
                           {{"hoop", "Hoop", N},
                            {"radius", "Radius", L},
                            {"circumference", "Circumference", L},
                            {"chord", "Chord", L}},
                           hoops.size());
    for (const Hoop& h : hoops) addRow(t, {double(h.hoop), h.radius, h.circumference, h.chord});
    return t;
}

Table RingsTable(const std::vector<Ring>& rings, const BuildSettings& settings)
{
    Table t = numericTable(TableKind::Rings, settings,
                           {{"ring", "Ring", N},
                            {"r1", "r1", L},
                            {"y1", "y1", L},
                            {"r2", "r2", L},
                            {"y2", "y2", L},
                            {"slant", "Slant", L},
                            {"outer_radius", "Outer radius", L},
                            {"inner_radius", "Inner radius", L},
                            {"angle_deg", "Angle", A},
                            {"piece_angle_deg", "Piece angle", A},
                            {"outer_chord", "Outer chord", L},
                            {"outer_sagitta", "Outer sagitta", L},
                            {"inner_chord", "Inner chord", L},
                            {"inner_sagitta", "Inner sagitta", L}},
                           rings.size());
    // Rings cut in different counts say each their own, after the columns every table has.
    const bool ownCounts = !settings.ringPieces.empty();
    if (ownCounts) {
        t.columns.push_back({"pieces", "P", N});
        t.cells.reserve(rings.size() * t.columns.size());
    }
    for (const Ring& g : rings) {
        addRow(t, {double(g.ring), g.r1, g.y1, g.r2, g.y2, g.slant, g.outerRadius, g.innerRadius, g.angleDeg,
                   g.pieceAngleDeg, g.outerChord, g.outerSagitta, g.innerChord, g.innerSagitta});
        // The count comes from the settings and not from the ring, so they must be the settings
        // the rings were computed with. It lands in the last column, where the 14 values before it
        // stopped: 14 % 15 = 14.
        if (ownCounts) addRow(t, {double(settings.piecesOfRing(g.ring))});
    }
    t.notes.emplace_back("Chord and sagitta: of one piece's outer or inner arc, the straight line between "
                         "the arc's ends and the arc's height over the middle of that line.");
    return t;
}

Table PetalsTable(const std::vector<PetalStation>& stations, const BuildSettings& settings)
{
    Table t = numericTable(TableKind::Petals, settings,
                           {{"station", "Station", N},
                            {"s", "Arc s", L},
                            {"r", "r", L},
                            {"y", "y", L},
                            {"half_width", "Half width", L}},
                           stations.size());
    for (const PetalStation& s : stations) addRow(t, {double(s.station), s.s, s.r, s.y, s.halfWidth});
    return t;
}

Table OffsetTable(const std::vector<OffsetPoint>& points, const BuildSettings& settings)
{
    Table t = numericTable(TableKind::Offset, settings,
                           {{"point", "Point", N},
                            {"x", "x", L},
                            {"y", "y", L},
                            {"x_offset", "x offset", L},
                            {"y_offset", "y offset", L}},
                           points.size());
    for (const OffsetPoint& p : points) addRow(t, {double(p.point), p.x, p.y, p.xOffset, p.yOffset});
    return t;
}

Table MakeTable(TableKind kind, const BuildSettings& settings)
{
    // Checks the settings here, so that the other overload can pass the checked form straight to
    // the computations.
    return MakeTable(kind, CheckedSettings::Of(settings));
}

Table MakeTable(TableKind kind, const CheckedSettings& s)
{
    // *s is the plain BuildSettings behind the checked ones, which the table keeps as its record.
    // The switch has no default, so a compiler can point out a kind left out; the kinds that break
    // reach the throw at the end.
    switch (kind) {
    case TableKind::Properties:
        return PropertiesTable(ComputeProperties(s), *s);
    case TableKind::Ribs:
        return RibsTable(ComputeRibs(s), *s);
    case TableKind::Hoops:
        return HoopsTable(ComputeHoops(s), *s);
    case TableKind::Rings:
        return RingsTable(ComputeRings(s), *s);
    case TableKind::Petals:
        return PetalsTable(ComputePetals(s), *s);
    case TableKind::Offset:
        return OffsetTable(ComputeOffset(s), *s);
    case TableKind::Performance:
    case TableKind::Flux:
    case TableKind::Radio:
    case TableKind::Pattern:
    case TableKind::Cook:
    case TableKind::CookCurve:
    case TableKind::Reaim:
    case TableKind::ReaimCurve:
        break;
    case TableKind::Check:
    case TableKind::CheckPoints:
    case TableKind::OffsetFocus:
        throw std::invalid_argument(std::string(TableKey(kind)) + " is made from measurements");
    }
    throw std::invalid_argument(std::string(TableKey(kind)) + " is made from a trace or the radio figures");
}

std::vector<Table> AllTables(const BuildSettings& settings)
{
    // One check serves the whole set, and a throw from one table leaves the caller with none of
    // them.
    return AllTables(CheckedSettings::Of(settings));
}

std::vector<Table> AllTables(const CheckedSettings& settings)
{
    std::vector<Table> tables;
    tables.reserve(kTableKinds.size());
    for (TableKind k : kTableKinds) tables.push_back(MakeTable(k, settings));
    return tables;
}

}  // namespace orvanta::tables
