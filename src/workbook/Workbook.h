#pragma once

// The build's tables as an Office Open XML workbook (.xlsx), for a spreadsheet to read as
// numbers whatever its locale's decimal separator.

#include <string>
#include <vector>

#include "tables/TableModel.h"

namespace orvanta::workbook {

// The most rows a sheet holds, its heading row included.
inline constexpr long kMaxSheetRows = 1048576;

// One workbook of the tables: a sheet per table, named by its key ("ribs"), whose first
// row holds the column heads with their units ("r1 (in)") and whose numbers are numbers,
// shown with the table's decimals and kept to 16 significant digits (as libxlsxwriter
// prints them); an empty cell where a quantity does not exist. Then the sheet "settings"
// (setting, value, unit: the settings, a trace's own, the first table's, after them) and
// "notes" (each table's title line for the settings, then its notes). The bytes are the same on every run
// but for the creation time, taken from SOURCE_DATE_EPOCH when it is set.
// Throws std::invalid_argument for a table longer than a sheet, std::runtime_error when
// the workbook cannot be made.
std::string XlsxBytes(const std::vector<tables::Table>& tables, const tables::BuildSettings& settings);

}  // namespace orvanta::workbook
