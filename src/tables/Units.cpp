/*
 * Holds the fixed facts about length units and paper sizes, and answers questions about them by
 * looking up a row in one of two constant tables. The enum values lead to keys, symbols and sizes,
 * and the parse functions go from a key back to the enum. The text returned is a view of string
 * literals, so callers may keep it.
 */
#include "tables/Units.h"

#include "tables/KeyedRows.h"

namespace orvanta::tables {

namespace {

struct UnitRow {
    LengthUnit unit;
    std::string_view key;
    std::string_view name;
    // Length of one unit in metres; the millimetre and square metre factors are both derived from
    // it.
    double metres;
    std::string_view area;
    std::string_view volume;
};

constexpr UnitRow kUnitRows[] = {
    {LengthUnit::Inch, "in", "inches", 0.0254, "in^2", "in^3"},
    {LengthUnit::Millimetre, "mm", "millimetres", 0.001, "mm^2", "mm^3"},
    {LengthUnit::Centimetre, "cm", "centimetres", 0.01, "cm^2", "cm^3"},
    {LengthUnit::Metre, "m", "metres", 1.0, "m^2", "m^3"},
    {LengthUnit::Foot, "ft", "feet", 0.3048, "ft^2", "ft^3"},
};

const UnitRow& row(LengthUnit unit)
{
    return RowOf(kUnitRows, &UnitRow::unit, unit);
}

struct PaperRow {
    Paper paper;
    std::string_view key;
    PaperSize size;
};

// Sizes are in millimetres, shorter side first; Letter is 8.5 by 11 in, so 8.5 * 25.4 = 215.9.
constexpr PaperRow kPaperRows[] = {
    {Paper::A4, "a4", {210, 297}},  {Paper::Letter, "letter", {215.9, 279.4}},
    {Paper::A3, "a3", {297, 420}},  {Paper::Tabloid, "tabloid", {279.4, 431.8}},
    {Paper::A2, "a2", {420, 594}},  {Paper::A1, "a1", {594, 841}},
    {Paper::A0, "a0", {841, 1189}},
};

const PaperRow& row(Paper paper)
{
    return RowOf(kPaperRows, &PaperRow::paper, paper);
}

}  // namespace

std::string_view UnitKey(LengthUnit unit)
{
    return row(unit).key;
}
std::string_view UnitName(LengthUnit unit)
{
    return row(unit).name;
}

std::optional<LengthUnit> ParseUnit(std::string_view key)
{
    // FindRow gives null for a key that no row has, which becomes nullopt.
    const UnitRow* r = FindRow(kUnitRows, &UnitRow::key, key);
    return r ? std::optional(r->unit) : std::nullopt;
}

double MillimetresPerUnit(LengthUnit unit)
{
    return row(unit).metres * 1000.0;
}

int LengthDecimals(LengthUnit unit)
{
    // Larger units get more decimals so that the last digit stays fine: 0.1 mm for mm, cm and m,
    // about 0.025 mm for inches and 0.03 mm for feet.
    switch (unit) {
    case LengthUnit::Millimetre:
        return 1;
    case LengthUnit::Centimetre:
        return 2;
    case LengthUnit::Inch:
        return 3;
    case LengthUnit::Metre:
    case LengthUnit::Foot:
        return 4;
    }
    return 3;
}

double SquareMetresPerSquareUnit(LengthUnit unit)
{
    const double m = row(unit).metres;
    // For inches 0.0254 * 0.0254 = 0.00064516.
    return m * m;
}

std::string_view UnitSymbol(Quantity quantity, LengthUnit unit)
{
    switch (quantity) {
    case Quantity::Length:
        return row(unit).key;
    case Quantity::Area:
        return row(unit).area;
    case Quantity::Volume:
        return row(unit).volume;
    case Quantity::Angle:
        return "deg";
    case Quantity::Power:
        return "W";
    case Quantity::Text:
    case Quantity::Count:
    case Quantity::Ratio:
        break;
    }
    // Text, counts and ratios have no unit, so the symbol is empty.
    return {};
}

std::string_view PaperKey(Paper paper)
{
    return row(paper).key;
}

std::optional<Paper> ParsePaper(std::string_view key)
{
    const PaperRow* r = FindRow(kPaperRows, &PaperRow::key, key);
    return r ? std::optional(r->paper) : std::nullopt;
}

PaperSize PaperSizeMm(Paper paper)
{
    return row(paper).size;
}

Paper DefaultPaper(LengthUnit unit)
{
    return unit == LengthUnit::Inch || unit == LengthUnit::Foot ? Paper::Letter : Paper::A4;
}

}  // namespace orvanta::tables
