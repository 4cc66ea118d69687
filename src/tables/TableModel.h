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

enum class TableKind { Properties, Ribs, Hoops, Rings, Petals, Offset };

inline constexpr std::array<TableKind, 6> kTableKinds = {TableKind::Properties, TableKind::Ribs,
                                                         TableKind::Hoops,      TableKind::Rings,
                                                         TableKind::Petals,     TableKind::Offset};

std::string_view TableKey(TableKind kind);  // "properties", "ribs", ...
std::string_view TableTitle(TableKind kind);  // "Dish properties", ...
std::optional<TableKind> ParseTableKind(std::string_view key);

struct Column {
    std::string_view key;  // CSV and JSON name: "r1", "inner_joint_deg"
    std::string_view heading;  // for people: "Inner joint"
    Quantity quantity;  // Text for text columns; decides the unit shown
};

// A number (none where the quantity does not exist) or, in a Text column, a key with
// the label people read.
struct Cell {
    std::optional<double> number;
    Quantity quantity = Quantity::Ratio;
    std::string_view text;  // "focal_length", "in"
    std::string_view label;  // "Focal length"; empty: the text
};

// The one description of a table that every output reads: text, CSV and JSON here, the
// Build window's table model and the drawings' summary page.
struct Table {
    TableKind kind = TableKind::Properties;
    LengthUnit unit = LengthUnit::Inch;
    std::vector<Column> columns;
    std::vector<Cell> cells;  // row after row
    std::vector<std::string> notes;

    std::size_t rowCount() const { return columns.empty() ? 0 : cells.size() / columns.size(); }
    const Cell& cell(std::size_t row, std::size_t column) const
    {
        return cells[row * columns.size() + column];
    }
};

// The note shown with the spot sizes and concentrations.
extern const char* const kIdealLimitsNote;

Table PropertiesTable(const DishProperties& properties, LengthUnit unit);
Table RibsTable(const std::vector<RibPiece>& ribs, LengthUnit unit);
Table HoopsTable(const std::vector<Hoop>& hoops, LengthUnit unit);
Table RingsTable(const std::vector<Ring>& rings, LengthUnit unit);
Table PetalsTable(const std::vector<PetalStation>& stations, LengthUnit unit);
Table OffsetTable(const std::vector<OffsetPoint>& points, LengthUnit unit);

// Computes one table for the settings (refused settings: std::invalid_argument).
Table MakeTable(TableKind kind, const BuildSettings& settings);

}  // namespace orvanta::tables
