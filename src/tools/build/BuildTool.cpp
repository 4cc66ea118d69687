#include "tools/build/BuildTool.h"

#include <cerrno>
#include <cstring>
#include <optional>
#include <stdexcept>

#include "tables/TableFormat.h"
#include "tables/TableModel.h"
#include "dish/InputChecks.h"
#include "orvanta/Version.h"
#include "tools/common/ToolOutput.h"

namespace orvanta::tools {

using namespace tables;

namespace {

constexpr std::string_view kTool = "orvanta-build";
constexpr std::string_view kTemplate = "template";

std::string commandList()
{
    std::string t;
    for (TableKind k : kTableKinds) t += std::string(TableKey(k)) + "|";
    return t + std::string(kTemplate);
}

std::string defaultText(const OptionInfo& o)
{
    switch (o.kind) {
    case OptionKind::Unit:
        return "in";
    case OptionKind::Paper:
        return "letter for in and ft, a4 otherwise";
    case OptionKind::Integer:
    case OptionKind::EvenInteger:
    case OptionKind::Number:
        break;
    }
    std::string t = ExactNumber(o.defaultValue);
    if (o.scale == RangeScale::Millimetres) t += " mm";
    return t;
}

// A message stays on one line whatever the user typed: control characters of an echoed
// argument are written as escapes.
std::string oneLine(std::string_view text)
{
    std::string out;
    for (char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (u < 0x20 || u == 0x7F) {
            const char* hex = "0123456789abcdef";
            out += "\\x";
            out += hex[u >> 4];
            out += hex[u & 15];
        } else {
            out += c;
        }
    }
    return out;
}

// The text after the left column, broken at blanks to stay within 79 columns, continued
// under its first word.
std::string wrapped(const std::string& left, const std::string& text)
{
    constexpr std::size_t kWidth = 79;
    std::string out = left;
    std::size_t column = left.size();
    std::size_t i = 0;
    bool first = true;
    while (i < text.size()) {
        std::size_t end = text.find(' ', i);
        if (end == std::string::npos) end = text.size();
        const std::string word = text.substr(i, end - i);
        if (!first && column + 1 + word.size() > kWidth) {
            out += "\n" + std::string(left.size(), ' ');
            column = left.size();
            first = true;
        }
        if (!first) {
            out += ' ';
            ++column;
        }
        out += word;
        column += word.size();
        first = false;
        i = end + 1;
    }
    return out + "\n";
}

struct Parsed {
    BuildSettings settings;
    std::string format = "text";
    std::optional<std::string> output;
    std::vector<std::string> operands;
};

}  // namespace

std::string BuildToolUsage(const std::vector<FileFormat>& fileFormats)
{
    std::string formats = "text|csv|json";
    for (const FileFormat& f : fileFormats) formats += "|" + f.name;
    std::string u;
    u += "Usage: " + std::string(kTool) + " [options] COMMAND DIAMETER DEPTH\n";
    u += "\n"
         "Prints what a builder cuts and bends for a parabolic reflector of the given\n"
         "diameter and depth (whole numbers, 1 to 32766, in the unit of --unit).\n"
         "\n"
         "Commands:\n"
         "  properties  focal length, rim angle, areas, arc length, volume, power, spots\n"
         "  ribs        the straight pieces of one half-rib, vertex outwards, and joints\n"
         "  hoops       hoop radius, circumference and chord between neighbouring ribs\n"
         "  rings       each piece's cone developed flat as an annular sector\n"
         "  petals      stations along one petal of the true surface\n"
         "  offset      the rib edge under a reflector sheet of the given thickness\n"
         "  template    every table above in one output\n"
         "\n"
         "Options (default in brackets):\n";
    for (const OptionInfo& o : BuildOptions()) {
        std::string left = "  --" + std::string(o.key) + " " + std::string(o.valueName);
        left.resize(std::max<std::size_t>(left.size() + 1, 20), ' ');
        u += wrapped(left, std::string(o.help) + " [" + defaultText(o) + "]");
    }
    u += wrapped("  --format F        ", formats + " [text]");
    if (!fileFormats.empty()) {
        std::string names;
        for (std::size_t i = 0; i < fileFormats.size(); ++i)
            names += (i == 0 ? "" : i + 1 == fileFormats.size() ? " or " : ", ") + fileFormats[i].name;
        u += wrapped("  --output FILE     ", "the file a " + names + " is written to");
    }
    u += "  --help            show this help and exit\n"
         "  --version         show the version and exit\n"
         "\n"
         "Formats:\n";
    u += wrapped("  text  ", "an aligned table for people: 3 decimals, the locale's decimal separator.");
    u += wrapped("  csv   ", "RFC 4180 with CR LF line ends: a header row of the column keys, numbers in "
                             "the shortest form that reads back exactly, \".\" always, an empty field where "
                             "a quantity does not exist. For template one table in long form, "
                             "table,row,key,value,unit: a line per number, row being the piece, hoop, ring, "
                             "station or point (empty for properties).");
    u += wrapped("  json  ", "one object with unit, diameter, depth, segments and rows (template: tables), "
                             "null where a quantity does not exist.");
    for (const FileFormat& f : fileFormats) {
        std::string left = "  " + f.name;
        left.resize(std::max<std::size_t>(left.size() + 2, 8), ' ');
        u += wrapped(left, f.help + ".");
    }
    u += "\n"
         "Spot sizes and concentrations are ideal limits for a perfect mirror.\n"
         "Exit status: 0 on success, 1 on a failed write or run-time error, 2 on refused\n"
         "input.\n";
    return u;
}

int RunBuildTool(const std::vector<std::string>& args, std::string_view sep, std::ostream& out,
                 std::ostream& err, const std::vector<FileFormat>& fileFormats)
{
    const auto refuse = [&](const std::string& message) {
        err << kTool << ": " << oneLine(message) << '\n';
        return kExitRefused;
    };
    const auto emit = [&](std::string_view text) {
        const int error = WriteChecked(out, text);
        if (error == 0) return kExitOk;
        err << kTool << ": cannot write the output: " << std::strerror(error) << '\n';
        return kExitRuntimeError;
    };
    const auto findFileFormat = [&](std::string_view name) -> const FileFormat* {
        for (const FileFormat& f : fileFormats)
            if (f.name == name) return &f;
        return nullptr;
    };

    Parsed p;
    bool optionsDone = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (!optionsDone && IsShortOption(a)) return refuse("unknown option " + a + " (see --help)");
        // A single "-" starts a negative number, not an option.
        if (optionsDone || a.size() < 2 || a.compare(0, 2, "--") != 0) {
            p.operands.push_back(a);
            continue;
        }
        if (a == "--") {
            optionsDone = true;
            continue;
        }
        if (a == "--help") return emit(BuildToolUsage(fileFormats));
        if (a == "--version") return emit(std::string(kTool) + " " + kVersion + "\n");
        const std::size_t eq = a.find('=');
        const std::string name = a.substr(2, eq == std::string::npos ? std::string::npos : eq - 2);
        const OptionInfo* option = FindOption(name);
        const bool known = option || name == "format" || (name == "output" && !fileFormats.empty());
        if (!known) return refuse("unknown option --" + name + " (see --help)");
        std::string value;
        if (eq != std::string::npos) {
            value = a.substr(eq + 1);
        } else if (i + 1 < args.size()) {
            value = args[++i];
        } else {
            return refuse("--" + name + " needs a value");
        }
        if (name == "format") {
            p.format = value;
        } else if (name == "output") {
            p.output = value;
        } else if (const std::optional<Refusal> r = SetOption(p.settings, *option, value, sep)) {
            return refuse("--" + r->key + " " + r->message);
        }
    }

    if (p.operands.empty()) return refuse("expected a command (" + commandList() + "), DIAMETER and DEPTH");
    const std::string& command = p.operands[0];
    const std::optional<TableKind> kind = ParseTableKind(command);
    if (!kind && command != kTemplate)
        return refuse("unknown command \"" + command + "\": expected one of " + commandList());
    if (p.operands.size() != 3)
        return refuse(p.operands.size() < 3 ? "expected DIAMETER and DEPTH after " + command
                                            : "too many operands: expected DIAMETER and DEPTH");

    const bool builtIn = p.format == "text" || p.format == "csv" || p.format == "json";
    const FileFormat* fileFormat = builtIn ? nullptr : findFileFormat(p.format);
    if (!builtIn && !fileFormat) {
        std::string formats = "text, csv, json";
        for (const FileFormat& f : fileFormats) formats += ", " + f.name;
        return refuse("--format must be one of " + formats + ", not \"" + p.format + "\"");
    }
    if (fileFormat && !p.output) return refuse("--format " + p.format + " needs --output FILE");
    if (builtIn && p.output)
        return refuse("--output is only for the file formats; text, csv and json go to stdout");

    std::string text;
    const int code = RunReportingErrors(err, [&] {
        // The same checks and texts as orvanta-listing.
        const DimensionInput in = ReadDimensions(p.operands[1], p.operands[2], sep, LowerLimit::AtLeastOne);
        if (in.verdict != DimensionVerdict::Accepted) {
            err << DimensionMessage(in.verdict) << '\n';
            return kExitRefused;
        }
        p.settings.diameter = in.diameter;
        p.settings.depth = in.depth;
        if (const std::optional<Refusal> r = CheckSettings(p.settings))
            return refuse("--" + r->key + " " + r->message);

        if (fileFormat) {
            std::string reason;
            try {
                reason = fileFormat->write({command, p.settings, *p.output, std::string(sep)});
            } catch (const std::invalid_argument& e) {
                return refuse(e.what());
            }
            if (reason.empty()) return kExitOk;
            err << kTool << ": " << oneLine("cannot write " + *p.output + ": " + reason) << '\n';
            return kExitRuntimeError;
        }
        std::vector<Table> tables;
        if (kind) {
            tables.push_back(MakeTable(*kind, p.settings));
        } else {
            for (TableKind k : kTableKinds) tables.push_back(MakeTable(k, p.settings));
        }
        if (p.format == "csv")
            text = kind ? FormatCsv(tables[0]) : FormatCsvAll(tables);
        else if (p.format == "json")
            text = kind ? FormatJson(tables[0], p.settings) : FormatJsonAll(tables, p.settings);
        else
            text = kind ? FormatText(tables[0], p.settings, sep) : FormatTextAll(tables, p.settings, sep);
        return kExitOk;
    });
    if (code != kExitOk) return code;
    return emit(text);
}

}  // namespace orvanta::tools
