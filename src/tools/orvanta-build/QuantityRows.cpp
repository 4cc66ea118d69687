/*
 * Builds a table of quantity, value and unit rows from a request and turns it into output.
 * RecordedTable starts the table from the request's build, AddQuantities fills it, and FormatRows
 * picks the writer from the request's format.
 */
#include "tools/orvanta-build/QuantityRows.h"

#include <cmath>

#include "tables/TableFormat.h"

namespace orvanta::tools {

tables::Table RecordedTable(tables::TableKind kind, const CommandRequest& r, std::string title,
                            std::vector<tables::SettingRecord> records)
{
    tables::Table t;
    t.kind = kind;
    t.unit = r.settings->unit;
    t.settings = *r.settings;
    t.title = std::move(title);
    t.moreSettings = std::move(records);
    return t;
}

void AddQuantities(tables::Table& t, std::initializer_list<QuantityRow> rows)
{
    // The columns are set afresh but the cells are appended, so a second call adds its rows below
    // the first.
    t.columns = {{"quantity", "Quantity", tables::Quantity::Text},
                 {"value", "Value", tables::Quantity::Ratio},
                 {"unit", "Unit", tables::Quantity::Text}};
    for (const QuantityRow& q : rows) {
        t.cells.push_back({std::nullopt, tables::Quantity::Text, q.key, q.label});
        // The cells form one flat list, three to a row in column order. An infinite or NaN value
        // becomes an empty number.
        t.cells.push_back({std::isfinite(q.value) ? std::optional<double>(q.value) : std::nullopt,
                           q.quantity,
                           {},
                           {},
                           q.decimals});
        t.cells.push_back({std::nullopt, tables::Quantity::Text, q.unit, {}});
    }
}

std::string FormatRows(const tables::Table& t, const CommandRequest& r)
{
    if (r.format == "csv") return tables::FormatCsv(t);
    if (r.format == "json") return tables::FormatJson(t, *r.settings);
    return tables::FormatText(t, *r.settings, r.sep);
}

}  // namespace orvanta::tools
