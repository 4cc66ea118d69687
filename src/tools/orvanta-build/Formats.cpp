/*
 * Holds the single table of output formats and answers from it: a lookup by name and use, the
 * writing of rows through an entry's function pointer, or a FileFormat that carries an entry's
 * name and help. The four rows entries have a writer, while the others name a helper program and
 * leave the pointer null. The small row functions give the four writers one signature and drop the
 * arguments their format has no use for.
 */
#include "tools/orvanta-build/Formats.h"

#include <stdexcept>

#include "tables/TableFormat.h"
#include "workbook/Workbook.h"

namespace orvanta::tools {

using tables::BuildSettings;
using tables::Table;

namespace {

// Without together only the first table is written, so t must not be empty: front() of an empty
// vector is undefined. The same goes for csvRows and jsonRows.
std::string textRows(const std::vector<Table>& t, bool together, const BuildSettings& s, std::string_view sep)
{
    return together ? FormatTextAll(t, s, sep) : FormatText(t.front(), s, sep);
}
// Settings and separator are dropped, so the user's decimal separator cannot reach the csv.
std::string csvRows(const std::vector<Table>& t, bool together, const BuildSettings&, std::string_view)
{
    return together ? FormatCsvAll(t) : FormatCsv(t.front());
}
std::string jsonRows(const std::vector<Table>& t, bool together, const BuildSettings& s, std::string_view)
{
    return together ? FormatJsonAll(t, s) : FormatJson(t.front(), s);
}
// Takes no notice of together: whatever tables are handed over go to the workbook writer.
std::string xlsxRows(const std::vector<Table>& t, bool, const BuildSettings& s, std::string_view)
{
    return workbook::XlsxBytes(t, s);
}

}  // namespace

// Built on the first call and kept until the program ends, so pointers to entries stay valid. A
// name alone is no key: svg stands here three times and png twice, told apart by their use.
const std::vector<FormatName>& FormatNames()
{
    static const std::vector<FormatName> names = {
        {"text", FormatUse::Rows,
         "an aligned table for people: 3 decimals, the locale's decimal separator; the title names the dish "
         "and "
         "every setting that shaped the table and differs from its default",
         "", textRows},
        {"csv", FormatUse::Rows,
         "RFC 4180 with CR LF line ends: a header row of the column keys, each length, area or volume key "
         "ending "
         "in its unit (r1_in, aperture_area_m2, volume_mm3), angles in _deg; numbers in the shortest form "
         "that "
         "reads back exactly, \".\" always, an empty field where a quantity does not exist. For template one "
         "table in long form, table,row,key,value,unit: first the settings (table settings), then a line per "
         "number, row being the piece, hoop, ring, station or point (empty for properties)",
         "", csvRows},
        {"json", FormatUse::Rows,
         "one object with unit, diameter, depth, segments, settings (every setting) and rows (template: "
         "tables), "
         "keyed as the csv columns, null where a quantity does not exist",
         "", jsonRows},
        {"xlsx", FormatUse::Rows,
         "a workbook for spreadsheets in any locale: a sheet of numbers per table (template: every table), "
         "the column heads with their units, numbers shown to the text's decimals and kept to 16 digits; "
         "then "
         "the sheets settings and notes. Needs --output FILE or -",
         "", xlsxRows, true},
        {"pdf", FormatUse::Drawing,
         "true size, tiled on --paper with --overlap, a calibration square on every page",
         "orvanta-build-drawing"},
        {"svg", FormatUse::Drawing, "one sheet at true size, one group per piece", "orvanta-build-vector"},
        {"dxf", FormatUse::Drawing,
         "one sheet, layers CUT, MARK and TEXT, true arcs; R2000 with the unit in $INSUNITS, or R12 "
         "(--dxf-version r12) of LINE, ARC and POLYLINE only, which names no unit: --unit mm for a "
         "cutter that takes millimetres",
         "orvanta-build-vector"},
        {"png", FormatUse::Picture,
         "flux: a heat map of the flux with its colour bar, the receiver's outline and the 90 % circle; cook "
         "and reaim: the curve against minutes, its levels and moments marked; pattern: the gain in dBi "
         "against the angle, the smooth dish dashed, the -3 dB width and the first sidelobe marked",
         "orvanta-build-drawing"},
        {"svg", FormatUse::Picture, "the same picture as SVG", "orvanta-build-drawing"},
        {"png", FormatUse::Map,
         "the deviation map: a cloud's points coloured by their normal residual, or a profile against the "
         "fitted and the design parabola with its residuals magnified",
         "orvanta-build-drawing"},
        {"svg", FormatUse::Map, "the same map as SVG", "orvanta-build-drawing"},
    };
    return names;
}

// Matches name and use together: png asked for as a Drawing gives null, though it is listed as a
// Picture and as a Map. The pointer leads into the static table, so the caller does not own it.
const FormatName* FindFormatName(std::string_view name, FormatUse use)
{
    for (const FormatName& f : FormatNames())
        if (f.name == name && f.use == use) return &f;
    return nullptr;
}

std::string WriteRows(std::string_view format, const std::vector<Table>& tables, bool together,
                      const BuildSettings& settings, std::string_view sep)
{
    const FormatName* f = FindFormatName(format, FormatUse::Rows);
    // The second test catches a rows entry added without a writer, since a call through its null
    // pointer would be undefined.
    if (!f || !f->rows) throw std::logic_error("no rows format " + std::string(format));
    return f->rows(tables, together, settings, sep);
}

// Copies the name and help and leaves every writer empty, so the caller must install one before
// the format is used. Unlike FindFormatName it throws for an unknown pair, which makes a misspelt
// name in a registration show up at once.
FileFormat NamedFormat(std::string_view name, FormatUse use)
{
    const FormatName* f = FindFormatName(name, use);
    if (!f) throw std::logic_error("no format " + std::string(name));
    FileFormat format {std::string(f->name), std::string(f->help), {}};
    // Set by hand because FileFormat defaults to Drawing; without this line a png map would pass
    // for a drawing.
    format.use = use;
    return format;
}

}  // namespace orvanta::tools
