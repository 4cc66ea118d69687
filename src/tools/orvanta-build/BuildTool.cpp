#include "tools/orvanta-build/BuildTool.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <stdexcept>

#include "files/SafeFile.h"
#include "orvanta/Version.h"
#include "tables/TableFormat.h"
#include "tables/TableModel.h"
#include "sheets/RingPieces.h"
#include "tools/orvanta-build/Commands.h"
#include "tools/orvanta-build/PerformanceCommand.h"
#include "tools/common/ToolOutput.h"

namespace orvanta::tools {

using namespace tables;

namespace {

constexpr std::string_view kTool = "orvanta-build";

std::string commandList()
{
    std::string t;
    for (const BuildCommand& c : BuildCommands()) t += (t.empty() ? "" : "|") + c.name;
    return t;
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

// An echoed value in quotes, escaped and cut as every message echoes what was typed.
std::string shown(std::string_view text)
{
    return "\"" + EchoText(text) + "\"";
}

// What gives the depth instead of DEPTH: the option, its value name, range and help.
struct DepthOption {
    std::string_view key;
    std::string_view valueName;
    double max;
    bool maxIncluded;
    std::string_view help;
};

constexpr DepthOption kDepthOptions[] = {
    {"focal-length", "F", kMaxBuildDimension, true,
     "the focal length, giving the depth D^2/(16 F) with DEPTH left out"},
    {"f-ratio", "r", 1000, true, "the focal ratio f/D, giving the depth D/(16 r) with DEPTH left out"},
    {"rim-angle", "a", 180, false,
     "the rim angle in degrees, from the focus between the axis and the rim, giving the depth D tan(a/2)/4 "
     "with DEPTH left out"},
};

const DepthOption* findDepthOption(std::string_view key)
{
    for (const DepthOption& o : kDepthOptions)
        if (o.key == key) return &o;
    return nullptr;
}

std::string depthAllowed(const DepthOption& o)
{
    return std::string("a number above 0 to ") + (o.maxIncluded ? "" : "less than ") + PlainNumber(o.max);
}

double depthFrom(const DepthOption& o, double value, double diameter)
{
    if (o.key == "focal-length") return diameter * diameter / (16 * value);
    if (o.key == "f-ratio") return diameter / (16 * value);
    return diameter * std::tan(Radians(value) / 2) / 4;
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
    std::map<std::string, std::string, std::less<>> typed;  // option key -> its value as typed
    const DepthOption* depthOption = nullptr;
    double depthValue = 0;
    PerformanceOptions performance;  // of the performance and flux commands
    bool autoPieces = false;  // --pieces auto: chosen for the paper once the dish is known
};

}  // namespace

std::string BuildToolUsage(const std::vector<FileFormat>& fileFormats)
{
    std::string formats = "text|csv|json";
    for (const FileFormat& f : fileFormats) formats += "|" + f.name;
    std::string u;
    u += "Usage: " + std::string(kTool) + " [options] COMMAND DIAMETER DEPTH\n";
    u += "       " + std::string(kTool)
         + " [options] --focal-length F|--f-ratio r|--rim-angle a\n"
           "         COMMAND DIAMETER\n";
    u += "\n";
    u += wrapped("",
                 "Prints what a builder cuts and bends for a parabolic reflector of the given diameter and "
                 "depth (numbers above 0 to 1000000 in the unit of --unit, decimals allowed), or of the "
                 "diameter and one of --focal-length, --f-ratio or --rim-angle.");
    u += "\nCommands:\n";
    for (const BuildCommand& c : BuildCommands()) {
        std::string left = "  " + c.name;
        left.resize(std::max<std::size_t>(left.size() + 1, 14), ' ');
        u += wrapped(left, c.summary);
    }
    u += "\nOptions (default in brackets):\n";
    const auto option = [&](std::string left, const std::string& text) {
        left.resize(std::max<std::size_t>(left.size() + 1, 20), ' ');
        u += wrapped(left, text);
    };
    for (const OptionInfo& o : BuildOptions()) {
        // The option table holds numbers; the ring pieces can be left to the paper too.
        const bool pieces = o.key == "pieces";
        option("  --" + std::string(o.key) + " " + std::string(o.valueName) + (pieces ? "|auto" : ""),
               std::string(o.help)
                   + (pieces ? "; auto: the fewest that keep each piece on one printable page, "
                               "else the count that needs fewest pages"
                             : "")
                   + " [" + defaultText(o) + "]");
    }
    for (const DepthOption& o : kDepthOptions)
        option("  --" + std::string(o.key) + " " + std::string(o.valueName), std::string(o.help));
    u += "\nOptions of performance and flux (default in brackets):\n";
    for (const PerformanceOptionHelp& o : PerformanceOptionsHelp())
        option("  --" + std::string(o.key) + " " + std::string(o.valueName),
               std::string(o.help) + " [" + std::string(o.defaultText) + "]");
    u += "\nOptions of every command:\n";
    option("  --format F", formats + (fileFormats.empty() ? "" : "|png") + " [text]");
    option("  --output FILE",
           "the file the output is written to, through a safe replace; - for standard output "
           "[standard output; the drawing formats need a FILE or -]");
    u += "  --help            show this help and exit\n"
         "  --version         show the version and exit\n"
         "\n"
         "Formats:\n";
    u += wrapped("  text  ",
                 "an aligned table for people: 3 decimals, the locale's decimal separator; the title "
                 "names the dish and every setting that shaped the table and differs from its "
                 "default.");
    u += wrapped("  csv   ",
                 "RFC 4180 with CR LF line ends: a header row of the column keys, each length, area "
                 "or volume key ending in its unit (r1_in, aperture_area_m2, volume_mm3), angles in "
                 "_deg; numbers in the shortest form that reads back exactly, \".\" always, an empty "
                 "field where a quantity does not exist. For template one table in long form, "
                 "table,row,key,value,unit: first the settings (table settings), then a line per "
                 "number, row being the piece, hoop, ring, station or point (empty for properties).");
    u += wrapped("  json  ",
                 "one object with unit, diameter, depth, segments, settings (every setting) and rows "
                 "(template: tables), keyed as the csv columns, null where a quantity does not exist.");
    for (const FileFormat& f : fileFormats) {
        std::string left = "  " + f.name;
        left.resize(std::max<std::size_t>(left.size() + 2, 8), ' ');
        u += wrapped(left, f.help + ".");
    }
    u += "\n";
    u += wrapped("",
                 "Spot sizes and concentrations are ideal limits for a perfect mirror and a sun of angular "
                 "radius 4.65 mrad (0.2664 deg) unless --sun-angle sets another. Concentration, flat: the "
                 "aperture's area over the flat spot's disc; concentration, ball: the aperture's area over "
                 "the ball's cross-section. performance traces the dish as built from its pieces.");
    u += "Exit status: 0 on success, 1 on a failed write or run-time error, 2 on refused\n"
         "input.\n";
    return u;
}

int RunBuildTool(const std::vector<std::string>& args, std::string_view sep, std::ostream& out,
                 std::ostream& err, const std::vector<FileFormat>& fileFormats,
                 const std::vector<FluxFormat>& fluxFormats)
{
    const auto refuse = [&](const std::string& message) {
        err << kTool << ": " << message << '\n';
        return kExitRefused;
    };
    const auto writeFailed = [&](const std::string& what, int error, const std::string& detail = {}) {
        err << kTool << ": cannot write " << what << ": " << ErrnoReport(error).text() << detail << '\n';
        return kExitRuntimeError;
    };
    const auto emit = [&](std::string_view text) {
        const int error = WriteChecked(out, text);
        return error == 0 ? kExitOk : writeFailed("the output", error);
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
        if (!optionsDone && IsShortOption(a))
            return refuse("unknown option " + EchoText(a) + " (see --help)");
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
        const DepthOption* depthOption = findDepthOption(name);
        const bool traced = IsPerformanceOption(name);
        const bool known = option || depthOption || traced || name == "format" || name == "output";
        if (!known) return refuse("unknown option --" + EchoText(name) + " (see --help)");
        std::string value;
        if (eq != std::string::npos) {
            value = a.substr(eq + 1);
        } else if (i + 1 < args.size()) {
            value = args[++i];
        } else {
            return refuse("--" + name + " needs a value");
        }
        if (name == "sun-angle") p.performance.parallelSun = false;  // the last one given holds
        if (name == "format") {
            p.format = value;
        } else if (name == "output") {
            p.output = value;
        } else if (traced) {
            if (const std::optional<std::string> r = SetPerformanceOption(p.performance, name, value, sep))
                return refuse("--" + name + " " + *r);
            p.typed[name] = value;
        } else if (name == "sun-angle" && ReadDecimal(value, sep) == 0.0) {
            // Parallel rays: for the traced commands only, the tables' spots need a sun.
            p.performance.parallelSun = true;
            p.typed[name] = value;
        } else if (depthOption) {
            if (p.depthOption && p.depthOption != depthOption)
                return refuse("--" + std::string(p.depthOption->key) + " and --" + name
                              + " both give the depth: give one");
            const std::optional<double> v = ReadDecimal(value, sep);
            const bool below =
                v && (depthOption->maxIncluded ? *v <= depthOption->max : *v < depthOption->max);
            if (!v || !(*v > 0) || !below)
                return refuse("--" + name + " must be " + depthAllowed(*depthOption) + ", not "
                              + shown(value));
            p.depthOption = depthOption;
            p.depthValue = *v;
            p.typed[name] = value;
        } else if (name == "pieces" && value == "auto") {
            p.autoPieces = true;
            p.typed[name] = value;
        } else if (const std::optional<Refusal> r = SetOption(p.settings, *option, value, sep)) {
            return refuse("--" + r->key + " must be " + r->allowed + ", not " + shown(value));
        } else {
            p.typed[name] = value;
        }
    }

    const std::string depthNames = "DEPTH or one of --focal-length, --f-ratio, --rim-angle";
    if (p.operands.empty())
        return refuse("expected a command (" + commandList() + "), DIAMETER and " + depthNames);
    const std::string& command = p.operands[0];
    const BuildCommand* buildCommand = FindCommand(command);
    if (!buildCommand)
        return refuse("unknown command " + shown(command) + ": expected one of " + commandList());
    const std::size_t wanted = p.depthOption ? 2 : 3;
    if (p.operands.size() < 2) return refuse("expected DIAMETER and " + depthNames + " after " + command);
    if (p.operands.size() < wanted)
        return refuse("expected DEPTH after DIAMETER, or one of --focal-length, "
                      "--f-ratio, --rim-angle");
    if (p.operands.size() > wanted)
        return refuse(p.depthOption && p.operands.size() == 3
                          ? "DEPTH and --" + std::string(p.depthOption->key)
                                + " both give the depth: give one"
                          : "too many operands: expected DIAMETER and " + depthNames);

    const bool performance = IsPerformanceCommand(command);
    if (!performance) {
        if (p.performance.parallelSun)
            return refuse("--sun-angle must be " + AllowedText(*FindOption("sun-angle"), p.settings)
                          + ", not " + shown(p.typed["sun-angle"]));
        for (const PerformanceOptionHelp& o : PerformanceOptionsHelp())
            if (p.typed.count(o.key) != 0)
                return refuse("--" + std::string(o.key) + " is for the performance and flux commands");
    }
    // performance and flux check their own formats.
    const bool builtIn = performance || p.format == "text" || p.format == "csv" || p.format == "json";
    const FileFormat* fileFormat = builtIn ? nullptr : findFileFormat(p.format);
    if (!builtIn && !fileFormat) {
        std::string formats = "text, csv, json";
        for (const FileFormat& f : fileFormats) formats += ", " + f.name;
        return refuse("--format must be one of " + formats + ", not " + shown(p.format));
    }
    if (fileFormat && !p.output)
        return refuse("--format " + p.format + " needs --output FILE (or - for standard output)");
    if (p.output && p.output->empty()) return refuse("--output needs a file name, or - for standard output");

    // The dimensions, each named with what it may be.
    const std::string unit(UnitKey(p.settings.unit));
    const std::string dimensionRange = DimensionAllowedText() + " (" + unit + ")";
    const auto readDimension = [&](std::string_view operand,
                                   const std::string& text) -> std::optional<double> {
        const std::optional<double> v = ReadDecimal(text, sep);
        if (v && *v > 0 && *v <= kMaxBuildDimension) return v;
        refuse(std::string(operand) + " must be " + dimensionRange + ", not " + shown(text));
        return std::nullopt;
    };
    const std::optional<double> diameter = readDimension("DIAMETER", p.operands[1]);
    if (!diameter) return kExitRefused;
    p.settings.diameter = *diameter;
    if (p.depthOption) {
        const double depth = depthFrom(*p.depthOption, p.depthValue, *diameter);
        if (!(depth > 0 && depth <= kMaxBuildDimension))
            return refuse("--" + std::string(p.depthOption->key) + " "
                          + EchoText(p.typed[std::string(p.depthOption->key)]) + " gives a depth of "
                          + PlainNumber(depth) + " " + unit + "; the depth must be " + dimensionRange);
        p.settings.depth = depth;
    } else {
        const std::optional<double> depth = readDimension("DEPTH", p.operands[2]);
        if (!depth) return kExitRefused;
        p.settings.depth = *depth;
    }
    if (const std::optional<Refusal> r = CheckSettings(p.settings)) {
        const auto typed = p.typed.find(r->key);
        if (r->key == "diameter" || r->key == "depth")
            return refuse((r->key == "diameter" ? std::string("DIAMETER") : std::string("DEPTH"))
                          + " must be " + r->allowed);
        return refuse("--" + r->key + " must be " + r->allowed + ", not "
                      + shown(typed != p.typed.end()
                                  ? typed->second
                                  : PlainNumber(OptionValue(p.settings, *FindOption(r->key)))));
    }

    // Before the work, which may take long: a path that cannot be written is known now.
    if (p.output && *p.output != "-")
        if (const files::WriteResult c = files::CheckWritable(*p.output); !c)
            return writeFailed(EchoText(*p.output), c.error, c.detail());
    if (p.autoPieces) p.settings.pieces = sheets::ChooseRingPieces(p.settings);

    if (performance)
        return RunPerformanceCommand(
            {command, p.settings, p.performance, p.format, p.output, std::string(sep), args}, out, err,
            fluxFormats);

    // The drawings run where Qt is: the same arguments, checked there again.
    if (fileFormat && fileFormat->run) {
        out.flush();
        err.flush();
        return fileFormat->run(args);
    }

    std::string text;
    const int code = RunReportingErrors(
        err,
        [&] {
            if (fileFormat) {
                std::string reason;
                try {
                    reason = fileFormat->write({command, p.settings, *p.output, std::string(sep)});
                } catch (const std::invalid_argument& e) {
                    return refuse(e.what());
                }
                if (reason.empty()) return kExitOk;
                err << kTool << ": cannot write " << EchoText(*p.output) << ": " << reason << '\n';
                return kExitRuntimeError;
            }
            try {
                text = buildCommand->output({command, p.format, p.settings, sep});
            } catch (const std::invalid_argument& e) {
                return refuse(e.what());
            }
            return kExitOk;
        },
        std::string(kTool) + ": ");
    if (code != kExitOk || fileFormat) return code;
    if (p.output && *p.output != "-") {
        const files::WriteResult written = files::WriteFileSafely(*p.output, text);
        // The safe writer's own words (a held lock, where the old bytes were saved) follow.
        if (!written.notice.empty())
            err << kTool << ": " << EchoText(*p.output) << ": " << written.notice << '\n';
        return written ? kExitOk : writeFailed(EchoText(*p.output), written.error, written.detail());
    }
    return emit(text);
}

}  // namespace orvanta::tools
