#include "tables/TableModel.h"

#include <initializer_list>

#include "tables/KeyedRows.h"

namespace orvanta::tables {

const char* const kIdealLimitsNote = "Spot sizes and concentrations are ideal limits for a perfect mirror.";

namespace {

struct KindRow {
    TableKind kind;
    std::string_view key;
    std::string_view title;
};

constexpr KindRow kKinds[] = {
    {TableKind::Properties, "properties", "Dish properties"},
    {TableKind::Ribs, "ribs", "Rib pieces, vertex outwards"},
    {TableKind::Hoops, "hoops", "Hoops"},
    {TableKind::Rings, "rings", "Flat rings"},
    {TableKind::Petals, "petals", "Petal stations"},
    {TableKind::Offset, "offset", "Rib edge under the sheet"},
};

const KindRow& kindRow(TableKind kind)
{
    return RowOf(kKinds, &KindRow::kind, kind);
}

Cell number(double v, Quantity q)
{
    return {v, q, {}, {}};
}

// A table whose every column holds numbers; rows filled by the caller.
Table numericTable(TableKind kind, LengthUnit unit, std::initializer_list<Column> columns, std::size_t rows)
{
    Table t;
    t.kind = kind;
    t.unit = unit;
    t.columns.assign(columns);
    t.cells.reserve(rows * t.columns.size());
    return t;
}

// Appends one row: values in column order, each with its column's quantity.
void addRow(Table& t, std::initializer_list<double> values)
{
    std::size_t c = 0;
    for (double v : values) t.cells.push_back(number(v, t.columns[c++].quantity));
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

std::optional<TableKind> ParseTableKind(std::string_view key)
{
    const KindRow* r = FindRow(kKinds, &KindRow::key, key);
    return r ? std::optional(r->kind) : std::nullopt;
}

Table PropertiesTable(const DishProperties& p, LengthUnit unit)
{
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
        {"power_w", "Power", Quantity::Power, p.powerW},
        {"spot_paraxial", "Spot, paraxial", L, p.spotParaxial},
        {"spot_flat", "Spot, flat target", L, p.spotFlat},
        {"spot_ball", "Spot, ball target", L, p.spotBall},
        {"concentration_flat", "Concentration, flat", Quantity::Ratio, p.concentrationFlat},
        {"concentration_ball", "Concentration, ball", Quantity::Ratio, p.concentrationBall},
    };
    Table t;
    t.kind = TableKind::Properties;
    t.unit = unit;
    t.columns = {{"quantity", "Quantity", Quantity::Text},
                 {"value", "Value", Quantity::Ratio},
                 {"unit", "Unit", Quantity::Text}};
    for (const Row& r : rows) {
        t.cells.push_back({std::nullopt, Quantity::Text, r.key, r.label});
        t.cells.push_back({r.value, r.quantity, {}, {}});
        t.cells.push_back({std::nullopt, Quantity::Text, UnitSymbol(r.quantity, unit), {}});
    }
    t.notes.emplace_back(kIdealLimitsNote);
    return t;
}

Table RibsTable(const std::vector<RibPiece>& ribs, LengthUnit unit)
{
    Table t = numericTable(TableKind::Ribs, unit,
                           {{"piece", "Piece", N},
                            {"r1", "r1", L},
                            {"y1", "y1", L},
                            {"r2", "r2", L},
                            {"y2", "y2", L},
                            {"length", "Length", L},
                            {"slope_deg", "Slope", A},
                            {"inner_joint_deg", "Inner joint", A}},
                           ribs.size());
    for (const RibPiece& p : ribs)
        addRow(t, {double(p.piece), p.r1, p.y1, p.r2, p.y2, p.length, p.slopeDeg, p.innerJointDeg});
    return t;
}

Table HoopsTable(const std::vector<Hoop>& hoops, LengthUnit unit)
{
    Table t = numericTable(TableKind::Hoops, unit,
                           {{"hoop", "Hoop", N},
                            {"radius", "Radius", L},
                            {"circumference", "Circumference", L},
                            {"chord", "Chord", L}},
                           hoops.size());
    for (const Hoop& h : hoops) addRow(t, {double(h.hoop), h.radius, h.circumference, h.chord});
    return t;
}

Table RingsTable(const std::vector<Ring>& rings, LengthUnit unit)
{
    Table t = numericTable(TableKind::Rings, unit,
                           {{"ring", "Ring", N},
                            {"r1", "r1", L},
                            {"y1", "y1", L},
                            {"r2", "r2", L},
                            {"y2", "y2", L},
                            {"slant", "Slant", L},
                            {"outer_radius", "Outer radius", L},
                            {"inner_radius", "Inner radius", L},
                            {"angle_deg", "Angle", A},
                            {"piece_angle_deg", "Piece angle", A}},
                           rings.size());
    for (const Ring& g : rings)
        addRow(t, {double(g.ring), g.r1, g.y1, g.r2, g.y2, g.slant, g.outerRadius, g.innerRadius, g.angleDeg,
                   g.pieceAngleDeg});
    return t;
}

Table PetalsTable(const std::vector<PetalStation>& stations, LengthUnit unit)
{
    Table t = numericTable(TableKind::Petals, unit,
                           {{"station", "Station", N},
                            {"s", "Arc s", L},
                            {"r", "r", L},
                            {"y", "y", L},
                            {"half_width", "Half width", L}},
                           stations.size());
    for (const PetalStation& s : stations) addRow(t, {double(s.station), s.s, s.r, s.y, s.halfWidth});
    return t;
}

Table OffsetTable(const std::vector<OffsetPoint>& points, LengthUnit unit)
{
    Table t = numericTable(TableKind::Offset, unit,
                           {{"point", "Point", N},
                            {"x", "x", L},
                            {"y", "y", L},
                            {"x_offset", "x offset", L},
                            {"y_offset", "y offset", L}},
                           points.size());
    for (const OffsetPoint& p : points) addRow(t, {double(p.point), p.x, p.y, p.xOffset, p.yOffset});
    return t;
}

Table MakeTable(TableKind kind, const BuildSettings& s)
{
    switch (kind) {
    case TableKind::Properties:
        return PropertiesTable(ComputeProperties(s), s.unit);
    case TableKind::Ribs:
        return RibsTable(ComputeRibs(s), s.unit);
    case TableKind::Hoops:
        return HoopsTable(ComputeHoops(s), s.unit);
    case TableKind::Rings:
        return RingsTable(ComputeRings(s), s.unit);
    case TableKind::Petals:
        return PetalsTable(ComputePetals(s), s.unit);
    case TableKind::Offset:
        return OffsetTable(ComputeOffset(s), s.unit);
    }
    return {};
}

}  // namespace orvanta::tables
