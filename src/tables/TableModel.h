#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tables/BuildSettings.h"
#include "tables/BuildTables.h"
#include "tables/Units.h"

namespace orvanta::tables {

// The build's tables, then those of a trace (made from its result, not by MakeTable): the
// performance, the flux map, the pot's heat-up and its curve, the re-aim interval and its
// curve; then those of a dish as measured: the fit of its points, the points against it, and
// the focus of an offset dish from its tape measures; then the radio figures and pattern.
enum class TableKind {
    Properties,
    Ribs,
    Hoops,
    Rings,
    Petals,
    Offset,
    Performance,
    Flux,
    Cook,
    CookCurve,
    Reaim,
    ReaimCurve,
    Check,
    CheckPoints,
    OffsetFocus,
    Radio,
    Pattern
};

inline constexpr std::array<TableKind, 6> kTableKinds = {TableKind::Properties, TableKind::Ribs,
                                                         TableKind::Hoops,      TableKind::Rings,
                                                         TableKind::Petals,     TableKind::Offset};

std::string_view TableKey(TableKind kind);  // "properties", "ribs", ...
std::string_view TableTitle(TableKind kind);  // "Dish properties", ...
std::optional<TableKind> ParseTableKind(std::string_view key);
// Whether the rows are quantities (properties, performance): quantity, value and unit, the
// quantity's key carrying the unit of its value.
bool HasQuantityRows(TableKind kind);

struct Column {
    std::string_view key;  // CSV and JSON name without its unit: "r1", "inner_joint_deg"
    std::string_view heading;  // for people: "Inner joint"
    Quantity quantity;  // Text for text columns; decides the unit shown
    std::string_view unit = {};  // shown instead of the quantity's, for a unit it has none of
};

// A number (none where the quantity does not exist) or, in a Text column, a key with
// the label people read.
struct Cell {
    std::optional<double> number;
    Quantity quantity = Quantity::Ratio;
    std::string_view text;  // "focal_length", "in"
    std::string_view label;  // "Focal length"; empty: the text
    int decimals = 3;  // of a number in the text for people
};

// One setting as the JSON "settings" object and the template's CSV record it.
struct SettingRecord {
    std::string key;  // "diameter_in", "segments", "irradiance_w_m2", "sun_angle_mrad", "paper"
    std::optional<double> number;  // none for the unit and the paper
    std::string text;  // "in", "letter"; empty for numbers
    std::string unit;  // symbol of the number's unit ("in", "W/m^2", "mrad"); empty for none
};

// The one description of a table that every output reads: text, CSV and JSON here, the
// Build window's table model and the drawings' summary page.
struct Table {
    TableKind kind = TableKind::Properties;
    LengthUnit unit = LengthUnit::Inch;
    BuildSettings settings;  // what the table was computed from, for its title and records
    std::vector<Column> columns;
    std::vector<Cell> cells;  // row after row
    std::vector<std::string> notes;
    // A trace's: its title line as it stands (the build's tables make theirs from the
    // settings), and its own settings, recorded after the build's (a key of both: this one).
    std::string title;
    std::vector<SettingRecord> moreSettings;
    // False for a table that is not of a designed dish (a measured one): its JSON has no
    // dish fields, and its settings are moreSettings alone.
    bool dish = true;

    std::size_t rowCount() const { return columns.empty() ? 0 : cells.size() / columns.size(); }
    const Cell& cell(std::size_t row, std::size_t column) const
    {
        return cells[row * columns.size() + column];
    }
};

// One row of a table of quantities: the key as CSV and JSON write it, with no unit added
// (the unit has a column of its own), what people read, the value (none where it is not
// finite) and its decimals in the text for people.
struct QuantityRow {
    std::string_view key;
    std::string_view label;
    double value;
    std::string_view unit;
    int decimals = 3;
    Quantity quantity = Quantity::Ratio;  // Count for a whole number
};

// Sets the quantity, value and unit columns and appends the rows.
void AddQuantityRows(Table& table, const std::vector<QuantityRow>& rows);

// The note shown with the spot sizes and concentrations.
extern const char* const kIdealLimitsNote;
// What the two concentrations divide.
extern const char* const kConcentrationNote;
// "The sun's angular radius is taken as 4.65 mrad (0.2664 deg), the real sun's."
std::string SunNote(const BuildSettings& settings);

Table PropertiesTable(const DishProperties& properties, const BuildSettings& settings);
// With a sheet (settings.thickness > 0) the cut edge's columns follow the surface's.
Table RibsTable(const std::vector<RibPiece>& ribs, const BuildSettings& settings);
Table HoopsTable(const std::vector<Hoop>& hoops, const BuildSettings& settings);
Table RingsTable(const std::vector<Ring>& rings, const BuildSettings& settings);
Table PetalsTable(const std::vector<PetalStation>& stations, const BuildSettings& settings);
Table OffsetTable(const std::vector<OffsetPoint>& points, const BuildSettings& settings);

// Computes one of the build's tables for the settings (refused settings, or a trace's
// table: std::invalid_argument).
Table MakeTable(TableKind kind, const BuildSettings& settings);
Table MakeTable(TableKind kind, const CheckedSettings& settings);
// Every table of kTableKinds, in that order: what the template and the window's CSV hold.
std::vector<Table> AllTables(const BuildSettings& settings);
std::vector<Table> AllTables(const CheckedSettings& settings);

// The options whose value shapes a table of this kind besides the dimensions and the
// segments, in table order: what its title names when they differ from the defaults.
std::vector<const OptionInfo*> ShapingOptions(TableKind kind);

// A CSV and JSON key with the unit of its quantity: "r1_in", "aperture_area_m2",
// "volume_mm3"; angles, counts, ratios and power keep their key ("slope_deg", "power_w").
std::string KeyWithUnit(std::string_view key, Quantity quantity, LengthUnit unit);

}  // namespace orvanta::tables
