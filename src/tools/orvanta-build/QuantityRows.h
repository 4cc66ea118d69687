#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "tables/TableModel.h"
#include "tools/orvanta-build/Command.h"

// The rows of quantity, value and unit that the traced and radio commands print, and the
// request's one of text, csv and json.

namespace orvanta::tools {

struct QuantityRow {
    std::string_view key;  // kept by the caller as long as the table
    std::string_view label;
    double value;  // infinite or NaN: none
    std::string_view unit;
    int decimals;  // in the text for people
    tables::Quantity quantity = tables::Quantity::Ratio;  // the key already names its unit
};

// A table of the request's build with its own title and its settings recorded after the
// build's, no rows yet.
tables::Table RecordedTable(tables::TableKind kind, const CommandRequest& r, std::string title,
                            std::vector<tables::SettingRecord> records);

// Sets the table's three columns and appends the rows.
void AddQuantities(tables::Table& t, std::initializer_list<QuantityRow> rows);

// The table in the request's format: csv, json, else the text for people.
std::string FormatRows(const tables::Table& t, const CommandRequest& r);

}  // namespace orvanta::tools
