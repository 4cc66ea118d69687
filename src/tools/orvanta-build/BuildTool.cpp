/*
 * Turns a command line into one checked run of a builder's command and writes its result as rows,
 * a drawing or a picture. RunBuildTool goes through parse, checkCommand, checkSettings, a test
 * that the output can be written, and dispatch, in that order, since each step relies on what the
 * earlier ones filled in. Parsed holds what was typed and Request what will be run. Until dispatch
 * a step returns an exit code only when the run ends there, so an empty optional means go on. The
 * help text is built from the same option, command and format tables that the checks read.
 */
#include "tools/orvanta-build/BuildTool.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <optional>
#include <variant>
#include <stdexcept>

#include "files/SafeFile.h"
#include "orvanta/Version.h"
#include "tables/TableFormat.h"
#include "tables/TableModel.h"
#include "sheets/RingPieces.h"
#include "tools/orvanta-build/Commands.h"
#include "analysis/MeasuredTrace.h"
#include "analysis/RadioOptions.h"
#include "analysis/TraceOptions.h"
#include "tools/orvanta-build/RadioCommand.h"
#include "tools/common/ToolOutput.h"

namespace orvanta::tools {

using namespace tables;

namespace {

// The tables' spots need a sun; the traced commands also take parallel rays.
constexpr const char* kParallelSun = "0 for parallel rays (the traced commands only)";

constexpr std::string_view kTool = "orvanta-build";

// Joined with bars for the refusals that list the accepted commands, in the table's order.
std::string commandList()
{
    std::string t;
    for (const BuildCommand& c : BuildCommands()) t += (t.empty() ? "" : "|") + c.name;
    return t;
}

// "performance, flux and cook": the commands in the table's order, joined as a sentence.
std::string commandsText(const std::vector<std::string_view>& names)
{
    std::string t;
    for (std::size_t i = 0; i < names.size(); ++i)
        t += std::string(i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + std::string(names[i]);
    return t;
}

// The traced commands take their trace options; the radio commands take the surface and
// those that name them (the measured points).
bool takes(const BuildCommand& c, const analysis::TraceOptionInfo& option)
{
    // A radio command does not inherit the general trace options: apart from surface, an option
    // must list its commands and have this one among them.
    return (c.traced && analysis::TakesTraceOption(option, c.name))
           || (c.radio
               && (option.key == "surface"
                   || (!option.commands.empty() && analysis::TakesTraceOption(option, c.name))));
}

// Names come in the command table's order, as they do from commandsWith, so the two lists can be
// compared with == to tell whether an option belongs to exactly the traced commands.
std::vector<std::string_view> commandsTaking(const analysis::TraceOptionInfo& option)
{
    std::vector<std::string_view> names;
    for (const BuildCommand& c : BuildCommands())
        if (takes(c, option)) names.push_back(c.name);
    return names;
}

// The flag is a pointer to a member, so one loop serves traced, radio and curve alike.
std::vector<std::string_view> commandsWith(bool BuildCommand::*flag)
{
    std::vector<std::string_view> names;
    for (const BuildCommand& c : BuildCommands())
        if (c.*flag) names.push_back(c.name);
    return names;
}

// "--water is for the cook command".
std::string notForCommand(std::string_view option, const std::vector<std::string_view>& names)
{
    return "--" + std::string(option) + " is for the " + commandsText(names)
           + (names.size() == 1 ? " command" : " commands");
}

// Unit, paper and DXF version have defaults that are words, spelled out here by hand; a change of
// those defaults has to be made here too. The numeric kinds leave the switch and print the table's
// own value.
std::string defaultText(const OptionInfo& o)
{
    switch (o.kind) {
    case OptionKind::Unit:
        return "in";
    case OptionKind::Paper:
        return "letter for in and ft, a4 otherwise";
    case OptionKind::DxfVersion:
        return "r2000";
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
    // Upper end of the accepted range; maxIncluded says whether the value itself is accepted. The
    // lower end is 0 for every entry and is itself refused.
    double max;
    bool maxIncluded;
    std::string_view help;
};

// The keys are matched by name in depthFrom, where whatever is neither focal-length nor f-ratio is
// computed as a rim angle, so a new entry needs its own formula there. The rim angle excludes 180
// because the tangent of half of it has no finite value.
constexpr DepthOption kDepthOptions[] = {
    {"focal-length", "F", kMaxBuildDimension, true,
     "the focal length, giving the depth D^2/(16 F) with DEPTH left out"},
    {"f-ratio", "r", 1000, true, "the focal ratio f/D, giving the depth D/(16 r) with DEPTH left out"},
    {"rim-angle", "a", 180, false,
     "the rim angle in degrees, from the focus between the axis and the rim, giving the depth D tan(a/2)/4 "
     "with DEPTH left out"},
};

// The result points into the constant table, so it stays valid for the whole run and parse can
// compare two options by address.
const DepthOption* findDepthOption(std::string_view key)
{
    for (const DepthOption& o : kDepthOptions)
        if (o.key == key) return &o;
    return nullptr;
}

// Gives "a number above 0 to 1000" for an included maximum and "a number above 0 to less than 180"
// for an excluded one.
std::string depthAllowed(const DepthOption& o)
{
    return std::string("a number above 0 to ") + (o.maxIncluded ? "" : "less than ") + PlainNumber(o.max);
}

// The value must already be above 0, as parse ensures, since two of the formulas divide by it.
// With a diameter of 1000, a focal length of 400 gives 1000000/6400 = 156.25, a ratio of 0.4 gives
// 1000/6.4 = 156.25 too, and a rim angle of 90 gives 1000 * tan(45 deg)/4 = 250. The depth comes
// out in the diameter's unit.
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
        // The 1 is the blank before the word. The first word on a line is exempt, so a word wider
        // than the room left is put there whole and runs over instead of being moved down again
        // and again.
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
        // Steps over the blank. After the last word this lies past the end of the text and ends
        // the loop.
        i = end + 1;
    }
    return out + "\n";
}

// Filled by parse from the arguments alone. checkSettings later adds the dimensions, the chosen
// ring pieces and a receiver the command fixes, which is why it takes this by non-const reference.
struct Parsed {
    BuildSettings settings;
    analysis::TraceOptions trace;  // of the traced commands
    analysis::RadioOptions radio;  // of the radio commands
    analysis::CheckFlags check;  // of check
    std::string format = "text";
    std::optional<std::string> output;
    std::vector<std::string> operands;
    // Tells a given option from a default with the same value, and keeps the user's spelling for
    // refusals. Check's flags are stored with an empty value; --format, --output and --curve are
    // not stored, as they have fields of their own.
    std::map<std::string, std::string, std::less<>> typed;  // option key -> its value as typed
    // Null means that the depth has to come from the DEPTH operand; depthValue is meaningful only
    // when this is set.
    const DepthOption* depthOption = nullptr;
    double depthValue = 0;
    bool autoPieces = false;  // --pieces auto: chosen for the paper once the dish is known
    bool curve = false;
};

// Where a run writes and how it words a refusal and a failed write.
struct Io {
    // References to the caller's streams, which must outlive this object.
    std::ostream& out;
    std::ostream& err;

    // Returns the exit code so that a check can refuse and leave in one statement. The message is
    // written as it stands, so typed text has to go through shown or EchoText before it gets here.
    int refuse(const std::string& message) const
    {
        err << kTool << ": " << message << '\n';
        return kExitRefused;
    }
    int writeFailed(const std::string& what, int error, const std::string& detail = {}) const
    {
        err << kTool << ": cannot write " << what << ": " << ErrnoReport(error).text() << detail << '\n';
        return kExitRuntimeError;
    }
    int emit(std::string_view text) const
    {
        const int error = WriteChecked(out, text);
        return error == 0 ? kExitOk : writeFailed("the output", error);
    }
    // To --output FILE through the safe writer, whose own words (a held lock, where the old
    // bytes were saved) follow; to standard output for none or "-".
    int write(const std::optional<std::string>& output, std::string_view bytes) const
    {
        if (!output || *output == "-") return emit(bytes);
        const files::WriteResult written = files::WriteFileSafely(*output, bytes);
        // A notice is passed on whether the write succeeded or not, and does not change the exit
        // code.
        if (!written.notice.empty())
            err << kTool << ": " << EchoText(*output) << ": " << written.notice << '\n';
        return written ? kExitOk : writeFailed(EchoText(*output), written.error, written.detail());
    }
};

// What is run once every input has been checked.
struct Request {
    // Set by checkCommand before the operands and the scope are checked, since both read the
    // command's kind; the later steps use it without a null test.
    const BuildCommand* command;
    // Empty until checkSettings succeeds; dispatch dereferences it without a test, so it must not
    // run before that.
    std::optional<tables::CheckedSettings> settings;
    // Points into the caller's list of formats, which has to live through the run. Null for the
    // row formats, which the command produces without a writer.
    const FileFormat* file = nullptr;  // a drawing's writer, a picture's painter, or another program
    std::size_t dish = 1;  // the operand DIAMETER is, after the command
    bool design = false;  // check: the points are held against the dish the operands give
    std::array<double, 3> tapes {};  // offset-focus
};

// The row formats (text only where it is a table for people) and those of the use.
std::string formatList(const std::vector<FileFormat>& formats, FormatUse use, std::string_view sep,
                       std::string_view last, bool text = true)
{
    // Row formats come first, from the tool's own table, then those of the caller's formats that
    // have the wanted use. With ", " and " or " as separators three names read "a, b or c"; a
    // single name gets no separator.
    std::vector<std::string> names;
    for (const FormatName& f : FormatNames())
        if (f.use == FormatUse::Rows && (text || f.name != "text")) names.emplace_back(f.name);
    for (const FileFormat& f : formats)
        if (f.use == use) names.push_back(f.name);
    std::string t;
    for (std::size_t i = 0; i < names.size(); ++i)
        t += std::string(i == 0 ? "" : i + 1 == names.size() ? last : sep) + names[i];
    return t;
}

}  // namespace

// Also called by parse for --help. Options, commands and row formats come from their tables and
// the rest from the formats given, so the help lists only the drawing formats this program was
// started with.
std::string BuildToolUsage(const std::vector<FileFormat>& formats)
{
    std::string u;
    u += "Usage: " + std::string(kTool) + " [options] COMMAND DIAMETER DEPTH\n";
    u += "       " + std::string(kTool)
         + " [options] --focal-length F|--f-ratio r|--rim-angle a\n"
           "         COMMAND DIAMETER\n";
    u += "       " + std::string(kTool) + " [options] check FILE [DIAMETER DEPTH]\n";
    u += "       " + std::string(kTool) + " [options] offset-focus W H d\n";
    u += "\n";
    u += wrapped("",
                 "Prints what a builder cuts and bends for a parabolic reflector of the given diameter and "
                 "depth (numbers above 0 to 1000000 in the unit of --unit, decimals allowed), or of the "
                 "diameter and one of --focal-length, --f-ratio or --rim-angle.");
    u += "\n";
    u += wrapped(
        "", "check fits a paraboloid to the points measured on a dish: FILE (- for standard input) holds "
            "one point a line, r z for a profile or x y z for a cloud, in the unit of --unit; the "
            "design DIAMETER DEPTH, when given, is held against them. offset-focus finds the focus of "
            "an offset dish from its width W across the short axis, its length H along the long axis "
            "and its depth d below a straightedge laid along the long axis.");
    u += "\nCommands:\n";
    for (const BuildCommand& c : BuildCommands()) {
        std::string left = "  " + c.name;
        // Pads the name to 14 columns but leaves at least one blank: "performance" takes 2 + 11 =
        // 13, so its summary starts right after column 14, and a longer name pushes its own
        // summary to the right.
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
                   + (o.key == "sun-angle" ? "; " + std::string(kParallelSun) : "") + " [" + defaultText(o)
                   + "]");
    }
    for (const DepthOption& o : kDepthOptions)
        option("  --" + std::string(o.key) + " " + std::string(o.valueName), std::string(o.help));
    const std::vector<std::string_view> traced = commandsWith(&BuildCommand::traced);
    u += "\nOptions of " + commandsText(traced) + " (default in brackets):\n";
    for (const analysis::TraceOptionInfo& o : analysis::TraceOptionTable()) {
        const std::vector<std::string_view> taking = commandsTaking(o);
        // An option that all the traced commands take, and no other, is listed without names;
        // otherwise the commands that take it come first.
        option("  --" + std::string(o.key) + " " + std::string(o.valueName),
               (taking == traced ? "" : commandsText(taking) + ": ") + std::string(o.help) + " ["
                   + std::string(o.defaultText) + "]");
    }
    option("  --curve", commandsText(commandsWith(&BuildCommand::curve))
                            + ": the curve against minutes instead of the rows, in text, csv or json "
                              "(png and svg always draw it)");
    u += "\nOptions of " + commandsText(commandsWith(&BuildCommand::radio))
         + ", with --surface (default in brackets):\n";
    for (const analysis::RadioOptionInfo& o : analysis::RadioOptionTable())
        option("  --" + std::string(o.key) + " " + std::string(o.valueName),
               std::string(o.help) + " [" + std::string(o.defaultText) + "]");
    u += "\nOptions of check:\n";
    for (const analysis::CheckOptionInfo& o : analysis::CheckOptionTable())
        option("  --" + std::string(o.key), std::string(o.help));
    u += "\nOptions of every command:\n";
    // The list holds rows and drawings only, so png, which is not picked up there unless it is a
    // drawing, is added by name when the caller supplies it.
    option("  --format F", formatList(formats, FormatUse::Drawing, "|", "|")
                               + (std::any_of(formats.begin(), formats.end(),
                                              [](const FileFormat& f) { return f.name == "png"; })
                                      ? "|png"
                                      : "")
                               + " [text]");
    option("  --output FILE",
           "the file the output is written to, through a safe replace; - for standard output "
           "[standard output; xlsx and the drawing formats need a FILE or -]");
    u += "  --help            show this help and exit\n"
         "  --version         show the version and exit\n"
         "\n"
         "Formats:\n";
    const auto format = [&](std::string_view name, const std::string& help) {
        std::string left = "  " + std::string(name);
        left.resize(std::max<std::size_t>(left.size() + 2, 8), ' ');
        u += wrapped(left, help + ".");
    };
    for (const FormatName& f : FormatNames())
        if (f.use == FormatUse::Rows) format(f.name, std::string(f.help));
    for (const FileFormat& f : formats)
        if (f.use == FormatUse::Drawing) format(f.name, f.help);
    u += "\n";
    u += wrapped("",
                 "Spot sizes and concentrations are ideal limits for a perfect mirror and a sun of angular "
                 "radius 4.65 mrad (0.2664 deg) unless --sun-angle sets another. Concentration, flat: the "
                 "aperture's area over the flat spot's disc; concentration, ball: the aperture's area over "
                 "the ball's cross-section. performance traces the dish as built from its pieces. radio "
                 "integrates a cos^q feed's field over the aperture of the surface as built (geometric "
                 "optics); the mesh's loss is a standard wire-grid approximation, valid for S much below "
                 "the wavelength.");
    u += "Exit status: 0 on success, 1 on a failed write or run-time error, 2 on refused\n"
         "input.\n";
    return u;
}

namespace {

// Reads the options and operands; an exit code when the run ends here (--help, --version,
// refused input).
std::optional<int> parse(const std::vector<std::string>& args, std::string_view sep,
                         const std::vector<FileFormat>& formats, const Io& io, Parsed& p)
{
    bool optionsDone = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Comes before the operand test, which would otherwise take "-h" as an operand. "-5"
        // passes, as no letter follows the dash, and is refused later as a dimension with its
        // range named.
        if (!optionsDone && IsShortOption(a))
            return io.refuse("unknown option " + EchoText(a) + " (see --help)");
        // A single "-" starts a negative number, not an option.
        if (optionsDone || a.size() < 2 || a.compare(0, 2, "--") != 0) {
            p.operands.push_back(a);
            continue;
        }
        // Everything after a bare "--" is an operand, even a FILE whose name starts with dashes.
        if (a == "--") {
            optionsDone = true;
            continue;
        }
        // Ends the run at once, so arguments after it are not looked at, while a refusal caused by
        // an earlier one comes first.
        if (a == "--help") return io.emit(BuildToolUsage(formats));
        if (a == "--curve") {
            p.curve = true;
            continue;
        }
        if (a.compare(0, 8, "--curve=") == 0) return io.refuse("--curve takes no value");
        if (a == "--version") return io.emit(std::string(kTool) + " " + kVersion + "\n");
        const std::size_t eq = a.find('=');
        // Splits at the first "=", so the value may hold more of them: "--output=a=b" names the
        // file "a=b". For "--unit=ft" eq is 6 and the name has 6 - 2 = 4 characters.
        const std::string name = a.substr(2, eq == std::string::npos ? std::string::npos : eq - 2);
        const OptionInfo* option = FindOption(name);
        const DepthOption* depthOption = findDepthOption(name);
        const analysis::TraceOptionInfo* traced = analysis::FindTraceOption(name);
        const analysis::RadioOptionInfo* radio = analysis::FindRadioOption(name);
        // Check's options are bare flags, handled before the code below that would take the next
        // argument as their value. Whether the command accepts them is left to checkScope, as the
        // command may not have been read yet.
        if (const analysis::CheckOptionInfo* flag = analysis::FindCheckOption(name)) {
            if (eq != std::string::npos) return io.refuse("--" + name + " takes no value");
            p.check.*flag->field = true;
            p.typed[name] = "";
            continue;
        }
        if (!option && !depthOption && !traced && !radio && name != "format" && name != "output")
            return io.refuse("unknown option --" + EchoText(name) + " (see --help)");
        std::string value;
        if (eq != std::string::npos) {
            value = a.substr(eq + 1);
        } else if (i + 1 < args.size()) {
            // The next argument is the value whatever it looks like, dashes included; advancing i
            // keeps it from being read again as an operand or option.
            value = args[++i];
        } else {
            return io.refuse("--" + name + " needs a value");
        }
        if (name == "sun-angle") p.trace.parallelSun = false;  // the last one given holds
        if (name == "format") {
            p.format = value;
            continue;
        }
        if (name == "output") {
            p.output = value;
            continue;
        }
        std::optional<Refusal> refused;
        if (traced) {
            refused = analysis::SetTraceOption(p.trace, *traced, value, sep);
        } else if (radio) {
            // An unreadable value compares unequal to 0 and goes on to SetOption, which words the
            // refusal. A readable zero stays out of the settings, so they keep the sun angle they
            // had.
            refused = analysis::SetRadioOption(p.radio, *radio, value, sep);
        } else if (name == "sun-angle" && ReadDecimal(value, sep) == 0.0) {
            // Parallel rays: for the traced commands only, the tables' spots need a sun.
            p.trace.parallelSun = true;
        } else if (depthOption) {
            // Repeating the same option is allowed and the last value holds; two different ones
            // are refused even if they would give the same depth.
            if (p.depthOption && p.depthOption != depthOption)
                return io.refuse("--" + std::string(p.depthOption->key) + " and --" + name
                                 + " both give the depth: give one");
            const std::optional<double> v = ReadDecimal(value, sep);
            const bool below =
                v && (depthOption->maxIncluded ? *v <= depthOption->max : *v < depthOption->max);
            if (!v || !(*v > 0) || !below)
                return io.refuse("--" + name + " must be " + depthAllowed(*depthOption) + ", not "
                                 + shown(value));
            p.depthOption = depthOption;
            p.depthValue = *v;
        } else if (name == "pieces" && value == "auto") {
            p.autoPieces = true;
        } else {
            refused = SetOption(p.settings, *option, value, sep);
        }
        // SetOption knows only the range of the tables' sun, so the zero accepted above is added
        // to what the message allows.
        if (refused && refused->key == "sun-angle") refused->allowed += ", or " + std::string(kParallelSun);
        if (refused)
            return io.refuse("--" + refused->key + " must be " + refused->allowed + ", not " + shown(value));
        // Reached only by accepted values, so whatever is found in typed has passed its own
        // option's check.
        p.typed[name] = value;
    }
    return std::nullopt;
}

// The operands after the command, as many as its kind takes; where the dish's DIAMETER stands.
std::optional<int> checkOperands(const Parsed& p, const Io& io, Request& q)
{
    const std::string& command = p.operands[0];
    const std::string depthNames = "DEPTH or one of --focal-length, --f-ratio, --rim-angle";
    std::size_t first = 1;  // the operand DIAMETER is
    switch (q.command->operands) {
    case Operands::Dish:
        break;
    case Operands::Points:
        if (p.operands.size() < 2)
            return io.refuse("expected FILE (the measured points, - for standard input) after " + command);
        first = 2;
        // FILE alone is a complete command: design stays false and checkSettings uses placeholder
        // dimensions. With a depth option the code goes on, because that option is of no use
        // without a DIAMETER.
        if (p.operands.size() == 2 && !p.depthOption) return std::nullopt;  // no design
        q.design = true;
        break;
    case Operands::Tapes:
        if (p.depthOption)
            return io.refuse("--" + std::string(p.depthOption->key) + " is not an option of " + command);
        // Four counts the command itself and its three lengths.
        if (p.operands.size() != 4)
            return io.refuse(std::string(p.operands.size() < 4 ? "expected" : "too many operands: expected")
                             + " W H d after " + command
                             + ": the width across the short axis, the length along the long axis and the "
                               "depth below a straightedge along it");
        return std::nullopt;
    }
    q.dish = first;
    // Counts the command too: a dish command with DIAMETER and DEPTH needs 1 + 2 = 3 operands,
    // check with FILE and both needs 2 + 2 = 4, and a depth option takes one off either.
    const std::size_t wanted = first + (p.depthOption ? 1 : 2);
    if (p.operands.size() < first + 1)
        return io.refuse("expected DIAMETER and " + depthNames + " after " + command);
    if (p.operands.size() < wanted)
        return io.refuse("expected DEPTH after DIAMETER, or one of --focal-length, --f-ratio, --rim-angle");
    // With a depth option, exactly one operand too many is taken to be a DEPTH, so the message
    // names the conflict rather than the count.
    if (p.operands.size() > wanted)
        return io.refuse(p.depthOption && p.operands.size() == first + 2
                             ? "DEPTH and --" + std::string(p.depthOption->key)
                                   + " both give the depth: give one"
                             : "too many operands: expected DIAMETER and " + depthNames);
    return std::nullopt;
}

// The options a command does not take: check's own for the others; of the build's, only the
// unit (and check's design depth) for the commands of a dish as measured.
std::optional<int> checkScope(const Parsed& p, const Io& io, const BuildCommand& command)
{
    // A traced or radio command reads --measured points as check does, with its flags but
    // --points.
    const bool measured = (command.traced || command.radio) && p.trace.measured;
    if (command.operands != Operands::Points)
        for (const analysis::CheckOptionInfo& o : analysis::CheckOptionTable())
            if (p.typed.count(o.key) != 0 && !(measured && o.field != &analysis::CheckFlags::points))
                return io.refuse("--" + std::string(o.key) + " is for the check command");
    if (command.operands == Operands::Dish) return std::nullopt;
    // FindOption knows the build options only. Depth options therefore pass here, which check
    // needs for its design and checkOperands has already refused for offset-focus; trace and radio
    // options are judged in checkCommand.
    for (const auto& [key, value] : p.typed)
        if (key != "unit" && FindOption(key))
            return io.refuse("--" + key + " is not an option of " + command.name);
    return std::nullopt;
}

// The command and its format: a refusal's exit code, else none with the request's command
// and file format set.
std::optional<int> checkCommand(const Parsed& p, const std::vector<FileFormat>& formats, const Io& io,
                                Request& q)
{
    const std::string depthNames = "DEPTH or one of --focal-length, --f-ratio, --rim-angle";
    if (p.operands.empty())
        return io.refuse("expected a command (" + commandList() + "), DIAMETER and " + depthNames);
    const std::string& command = p.operands[0];
    q.command = FindCommand(command);
    if (!q.command)
        return io.refuse("unknown command " + shown(command) + ": expected one of " + commandList());
    if (const std::optional<int> code = checkOperands(p, io, q)) return code;
    if (const std::optional<int> code = checkScope(p, io, *q.command)) return code;

    // The lookup needs no test for end: parse stores the typed sun-angle in the same pass that
    // turns parallel rays on.
    if (!q.command->traced && p.trace.parallelSun)
        return io.refuse("--sun-angle " + shown(p.typed.find("sun-angle")->second)
                         + " is parallel rays, for the traced commands; " + command + " needs "
                         + AllowedText(*FindOption("sun-angle"), p.settings));
    // Only options that were typed are tested; the defaults of options a command does not take are
    // left alone.
    for (const analysis::TraceOptionInfo& o : analysis::TraceOptionTable())
        if (p.typed.count(o.key) != 0 && !takes(*q.command, o))
            return io.refuse(notForCommand(o.key, commandsTaking(o)));
    if (p.curve && !q.command->curve)
        return io.refuse(notForCommand("curve", commandsWith(&BuildCommand::curve)));
    for (const analysis::RadioOptionInfo& o : analysis::RadioOptionTable()) {
        if (p.typed.count(o.key) == 0) continue;
        if (!q.command->radio) return io.refuse(notForCommand(o.key, commandsWith(&BuildCommand::radio)));
        // A radio option may belong to just one of the radio commands, and then the refusal names
        // that one.
        if (!o.onlyFor.empty() && o.onlyFor != command) return io.refuse(notForCommand(o.key, {o.onlyFor}));
    }
    if (p.typed.count("dxf-version") != 0 && p.format != "dxf")
        return io.refuse("--dxf-version is for --format dxf, not " + shown(p.format));
    // Row formats are settled first and leave q.file null, which sends dispatch to the command's
    // own output. A binary one needs an explicit destination, so its bytes reach standard output
    // only when "-" asks for them.
    if (const FormatName* rows = FindFormatName(p.format, FormatUse::Rows)) {
        if (rows->binary && !p.output)
            return io.refuse("--format " + p.format + " needs --output FILE (or - for standard output)");
        return std::nullopt;
    }
    // Name and use must both match, because a format of the same name may serve another kind of
    // output that this command does not produce.
    for (const FileFormat& f : formats)
        if (f.name == p.format && f.use == q.command->files) q.file = &f;
    if (!q.file) {
        switch (q.command->files) {
        case FormatUse::Drawing:
            return io.refuse("--format must be one of " + formatList(formats, FormatUse::Drawing, ", ", ", ")
                             + ", not " + shown(p.format));
        case FormatUse::Rows:
            return io.refuse(command + " writes --format "
                             + formatList(formats, FormatUse::Rows, ", ", " or ") + ", not "
                             + shown(p.format));
        case FormatUse::Picture:
        case FormatUse::Map:
            return io.refuse(command + " writes --format "
                             + formatList(formats, q.command->files, ", ", ", ", !q.command->textIsCsv)
                             + ", not " + shown(p.format));
        }
    }
    // Row formats have returned by now, so this concerns drawings, pictures and maps only.
    if (p.check.points) return io.refuse("--points is for --format text, csv or json");
    if (!p.output)
        return io.refuse("--format " + p.format + " needs --output FILE (or - for standard output)");
    return std::nullopt;
}

// The dimensions, each named with what it may be, and the settings checked once.
std::optional<int> checkSettings(Parsed& p, std::string_view sep, const Io& io, Request& q)
{
    const std::string unit(UnitKey(p.settings.unit));
    const std::string dimensionRange = DimensionAllowedText() + " (" + unit + ")";
    // Writes the refusal itself and returns nothing, so the caller only has to return kExitRefused
    // and must not print a second message.
    const auto readDimension = [&](std::string_view operand,
                                   const std::string& text) -> std::optional<double> {
        const std::optional<double> v = ReadDecimal(text, sep);
        if (v && *v > 0 && *v <= kMaxBuildDimension) return v;
        io.refuse(std::string(operand) + " must be " + dimensionRange + ", not " + shown(text));
        return std::nullopt;
    };
    if (q.command->operands == Operands::Tapes) {
        constexpr const char* kTapes[] = {"W", "H", "d"};
        for (std::size_t i = 0; i < 3; ++i) {
            const std::optional<double> v = readDimension(kTapes[i], p.operands[i + 1]);
            if (!v) return kExitRefused;
            q.tapes[i] = *v;
        }
    }
    if (q.command->operands != Operands::Dish && !q.design) {
        // No dish: the settings carry the unit alone, with dimensions any check accepts.
        p.settings.diameter = 1;
        p.settings.depth = 1;
        q.settings = CheckedSettings::Of(p.settings);
        return std::nullopt;
    }
    const std::optional<double> diameter = readDimension("DIAMETER", p.operands[q.dish]);
    if (!diameter) return kExitRefused;
    p.settings.diameter = *diameter;
    if (p.depthOption) {
        // Valid inputs can still give a depth out of range: a diameter of 1000000 with an f-ratio
        // of 0.01 gives 1000000/0.16 = 6250000, above the largest dimension. The message therefore
        // names the option and the depth it led to.
        const double depth = depthFrom(*p.depthOption, p.depthValue, *diameter);
        if (!(depth > 0 && depth <= kMaxBuildDimension))
            return io.refuse("--" + std::string(p.depthOption->key) + " "
                             + EchoText(p.typed[std::string(p.depthOption->key)]) + " gives a depth of "
                             + PlainNumber(depth) + " " + unit + "; the depth must be " + dimensionRange);
        p.settings.depth = depth;
    } else {
        const std::optional<double> depth = readDimension("DEPTH", p.operands[q.dish + 1]);
        if (!depth) return kExitRefused;
        p.settings.depth = *depth;
    }
    // Runs once the dimensions are in place, as the options were read one by one before the dish
    // was known.
    auto checked = CheckedSettings::Check(p.settings);
    if (const Refusal* r = std::get_if<Refusal>(&checked)) {
        if (r->key == "diameter" || r->key == "depth")
            return io.refuse((r->key == "diameter" ? std::string("DIAMETER") : std::string("DEPTH"))
                             + " must be " + r->allowed);
        const auto typed = p.typed.find(r->key);
        const bool parallel = r->key == "sun-angle" && q.command && q.command->traced;
        // The refused value may be one the user never typed; then the value held in the settings
        // is shown instead.
        return io.refuse("--" + r->key + " must be " + r->allowed
                         + (parallel ? ", or " + std::string(kParallelSun) : std::string()) + ", not "
                         + shown(typed != p.typed.end()
                                     ? typed->second
                                     : PlainNumber(OptionValue(p.settings, *FindOption(r->key)))));
    }
    // The choice is made only after the check above has passed, so it works from accepted
    // dimensions and paper. The first checked result lacks the new count and is not used.
    if (p.autoPieces) {
        // The count the paper takes is in range, and the settings with it are checked afresh.
        p.settings.pieces = sheets::ChooseRingPieces(p.settings);
        q.settings = CheckedSettings::Of(p.settings);
    } else {
        q.settings = std::get<CheckedSettings>(std::move(checked));
    }
    // A command tied to one receiver overrides the default without a word and refuses only a
    // different receiver that was typed.
    if (const std::optional<optics::Receiver> only = q.command->receiver) {
        const std::string_view kind = analysis::ReceiverKey(*only);
        if (p.typed.count("receiver") != 0 && p.trace.receiver != *only)
            return io.refuse(q.command->name + " traces a " + std::string(kind) + ": --receiver must be "
                             + std::string(kind) + ", not " + shown(p.typed.find("receiver")->second));
        p.trace.receiver = *only;
    }
    // A format written by another program reads the points again, and standard input only
    // once.
    if (p.trace.measured == "-" && q.file && q.file->run)
        return io.refuse("--format " + p.format
                         + " reads --measured again in another program: give the points "
                           "file's name, not - for standard input");
    try {
        // The points are loaded first because the checks after it are handed the same trace
        // options. An invalid_argument from any of the three is the user's input being refused,
        // hence exit code 2 and not 1.
        if (q.command->checkFirst || q.command->radio)
            analysis::LoadMeasured(p.trace, p.check, p.settings.unit);
        if (q.command->checkFirst) q.command->checkFirst(*q.settings, p.trace);
        if (q.command->radio) CheckRadio(q.command->name, *q.settings, p.trace, p.radio);
    } catch (const std::invalid_argument& e) {
        return io.refuse(e.what());
    }
    return std::nullopt;
}

// Takes one of three ways: another program runs with the original arguments, a drawing's writer
// writes its file itself, or the command returns bytes that are written here at the end.
// Everything must have been checked before, as the optionals are dereferenced untested.
int dispatch(const Parsed& p, const Request& q, const std::vector<std::string>& args, std::string_view sep,
             const Io& io)
{
    // The drawings and pictures run where Qt is: the same arguments, checked there again.
    if (q.file && q.file->run) {
        // The run may take the place of this process, and text still in the stream buffers would
        // then be lost or come out after the other program's.
        io.out.flush();
        io.err.flush();
        return q.file->run(args);
    }
    const bool picture = q.file && (q.file->use == FormatUse::Picture || q.file->use == FormatUse::Map);
    std::string bytes;
    // Two layers sort the failures: invalid_argument is caught inside and becomes a refusal with
    // exit code 2, and any other exception reaches RunReportingErrors and gives 1.
    const int code = RunReportingErrors(
        io.err,
        [&] {
            try {
                if (q.file && !picture) {
                    // The writer returns the reason of a failure, and an empty string means
                    // success. The output name is present, since checkCommand refuses a file
                    // format without --output.
                    const std::string reason =
                        q.file->write({q.command->name, *q.settings, *p.output, std::string(sep)});
                    if (reason.empty()) return kExitOk;
                    io.err << kTool << ": cannot write " << EchoText(*p.output) << ": " << reason << '\n';
                    return kExitRuntimeError;
                }
                // A picture's format goes along so that the command can paint with it; for rows
                // the pointer is null.
                CommandRequest request {q.command->name, p.format, *q.settings,
                                        p.trace,         sep,      picture ? q.file : nullptr};
                // Operand 1 exists here, because checkOperands refuses a points command without
                // FILE.
                if (q.command->operands == Operands::Points) request.pointsFile = p.operands[1];
                request.check = &p.check;
                request.design = q.design;
                request.tapes = q.tapes;
                request.radio = &p.radio;
                request.curve = p.curve;
                bytes = q.command->output(request);
            } catch (const std::invalid_argument& e) {
                return io.refuse(e.what());
            }
            return kExitOk;
        },
        std::string(kTool) + ": ");
    // A drawing's writer has already written its file, so there are no bytes left to handle.
    if (code != kExitOk || (q.file && !picture)) return code;
    // No bytes from a painter count as a failure; stopping here keeps an empty picture from
    // replacing the user's file.
    if (picture && bytes.empty()) {
        io.err << kTool << ": the "
               << (q.file->use == FormatUse::Map ? std::string("deviation map")
                                                 : q.command->name + " picture")
               << " could not be painted\n";
        return kExitRuntimeError;
    }
    // Written only once the whole result is in memory, so a command that throws midway leaves no
    // partial output.
    return io.write(p.output, bytes);
}

}  // namespace

int RunBuildTool(const std::vector<std::string>& args, std::string_view sep, std::ostream& out,
                 std::ostream& err, const std::vector<FileFormat>& formats)
{
    const Io io {out, err};
    Parsed p;
    Request q {};
    // The command is checked after all arguments are read, so options may stand before or after
    // it.
    if (const std::optional<int> code = parse(args, sep, formats, io, p)) return *code;
    if (const std::optional<int> code = checkCommand(p, formats, io, q)) return *code;
    // "--output=" gives an empty name, which counts as given in checkCommand and is refused here,
    // before any file is touched.
    if (p.output && p.output->empty())
        return io.refuse("--output needs a file name, or - for standard output");
    if (const std::optional<int> code = checkSettings(p, sep, io, q)) return *code;
    // Before the work, which may take long: a path that cannot be written is known now.
    if (p.output && *p.output != "-")
        if (const files::WriteResult c = files::CheckWritable(*p.output); !c)
            return io.writeFailed(EchoText(*p.output), c.error, c.detail());
    return dispatch(p, q, args, sep, io);
}

}  // namespace orvanta::tools
