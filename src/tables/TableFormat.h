#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "tables/BuildSettings.h"
#include "tables/TableModel.h"

namespace orvanta::tables {

// What a person reads in a column head ("r1 (in)") and a cell ("2.254", "none", a label),
// as the text table, the Build window's table and the drawings show them.
std::string HeadingText(const Column& column, LengthUnit unit);
std::string CellText(const Cell& cell, std::string_view sep);

// "Hoops: diameter 36 in, depth 9 in, 16 segments, 12 ribs": the table's title, the dish and
// every option that shapes this table (ShapingOptions) and differs from its default.
std::string TitleLine(const Table& table, const BuildSettings& settings);
// ", 12 ribs, thickness 0.5 in, paper a3": each of the options that differs from its
// default, in the order given; empty when none does. For the titles of tables and drawings.
std::string DifferingSettingsText(const BuildSettings& settings,
                                  const std::vector<const OptionInfo*>& options);

// The dimensions, the unit, then every option of the table in its order, defaults included
// (the paper and the page overlap as they take effect).
std::vector<SettingRecord> SettingRecords(const BuildSettings& settings);
// The same with a trace's own records: one of a key the build has takes its place, the
// others follow the build's.
std::vector<SettingRecord> SettingRecords(const BuildSettings& settings,
                                          const std::vector<SettingRecord>& more);

// Text for people: a title line (TitleLine), column heads with their units, numbers to 3
// decimals (or a cell's own) with the given decimal separator, right-aligned; the notes; LF line ends.
std::string FormatText(const Table& table, const BuildSettings& settings, std::string_view sep);
// RFC 4180 with CR LF line ends: a header row of the column keys with their units
// (KeyWithUnit), then the rows; numbers in the shortest form that reads back exactly, "."
// always; a quantity that does not exist is an empty field.
std::string FormatCsv(const Table& table);
// One object: "table", "unit", "diameter", "depth", "segments", "settings" (SettingRecords),
// "rows" (objects keyed like the CSV columns, null where a quantity does not exist) and
// "notes" when there are any.
std::string FormatJson(const Table& table, const BuildSettings& settings);

// Every table of a dish in one file.
// Text: the tables one after another, a blank line between them.
std::string FormatTextAll(const std::vector<Table>& tables, const BuildSettings& settings,
                          std::string_view sep);
// CSV in long form, one line per number so one header serves all tables:
// table,row,key,value,unit, where row is the piece, hoop, ring, station or point number
// (empty for properties, whose key names the quantity). The settings the tables were
// computed from (the first table's) come first, as table "settings" with an empty row.
std::string FormatCsvAll(const std::vector<Table>& tables);
// JSON: the dish fields and settings as above and "tables", an object of row arrays keyed by
// table.
std::string FormatJsonAll(const std::vector<Table>& tables, const BuildSettings& settings);

// The shortest text that reads back as the same double; "0" for negative zero.
std::string ExactNumber(double value);
// Rounded to 3 decimals with the separator; no minus sign on a value that rounds to zero.
std::string ThreeDecimals(double value, std::string_view sep);

}  // namespace orvanta::tables
