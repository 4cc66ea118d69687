/*
 * Runs the orvanta-listing command: it reads the arguments, computes the dish and prints its
 * coordinate listing, its coefficients or its segment length. The argument loop only collects text
 * and choices; the segment count and then the dimensions are checked after it. The result is built
 * in full as a string before any of it is written, so a refusal or a run-time error leaves
 * standard output empty. Messages go to err, and the returned number is the exit status.
 */
#include "tools/orvanta-listing/ListingTool.h"

#include <cerrno>
#include <cstdint>
#include <string_view>
#include <optional>

#include "dish/CoordinateListing.h"
#include "dish/DishComputation.h"
#include "dish/InputChecks.h"
#include "dish/ResultMessages.h"
#include "base/RuntimeError.h"
#include "orvanta/Version.h"
#include "tools/common/ToolOutput.h"

namespace orvanta {

namespace {

constexpr const char* kUsage =
    "Usage: orvanta-listing [--segments S] [--coefficients | --length] DIAMETER DEPTH\n"
    "\n"
    "Computes a parabolic reflector of the given diameter and depth (whole numbers,\n"
    "1 to 32766, in any unit) built of S straight segments and prints its coordinate\n"
    "listing, lines ending in CR LF.\n"
    "\n"
    "  --segments S     number of straight segments: an even number from 2 to 1000\n"
    "                   (default 16)\n"
    "  --coefficients   print the fitted equation's coefficients instead\n"
    "  --length         print the total segment length instead\n"
    "  --help           show this help and exit\n"
    "  --version        show the version and exit\n"
    "\n"
    "Exit status: 0 on success, 1 on a run-time error, 2 on refused input.\n";

enum class Output { Listing, Coefficients, Length };

// The segment count as typed: plain digits only, even, 2..1000.
std::optional<int> parseSegments(const std::string& text)
{
    // Four characters are enough for "1000" and keep the sum below far from overflow. Leading
    // zeros count towards the limit: "0016" gives 16, "00016" is refused.
    if (text.empty() || text.size() > 4) return std::nullopt;
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    // The count must be even because the computation is given half of it.
    if (value < 2 || value > 1000 || value % 2 != 0) return std::nullopt;
    return value;
}

// For a well-formed command line with a bad value: the message alone, without the usage text that
// usageError adds. Both return the same status.
int refuse(std::ostream& err, const std::string& message)
{
    err << message << '\n';
    return kExitRefused;
}

// A failed write is a run-time error like any other, reported the same way.
int writeFailed(std::ostream& err, int error)
{
    err << ErrnoReport(error).text() << '\n';
    return kExitRuntimeError;
}

// Writes the whole text and turns the outcome into an exit status, so help and version also report
// a failed write.
int emit(std::ostream& out, std::ostream& err, std::string_view text)
{
    const int error = WriteChecked(out, text);
    return error == 0 ? kExitOk : writeFailed(err, error);
}

int usageError(std::ostream& err, const std::string& message)
{
    err << "orvanta-listing: " << message << '\n' << kUsage;
    return kExitRefused;
}

}  // namespace

int RunListingTool(const std::vector<std::string>& args, std::string_view sep, std::ostream& out,
                   std::ostream& err)
{
    Output output = Output::Listing;
    bool outputChosen = false;
    // Kept as typed until the loop ends, so a repeated --segments replaces the earlier one and
    // only the last is checked.
    std::string segmentsText = "16";
    std::vector<std::string> dimensions;
    bool optionsDone = false;

    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Short options are sorted out first, because the next test would take anything without
        // "--" in front as a dimension. After a bare "--" neither test for options applies.
        if (!optionsDone && IsShortOption(a)) {
            return usageError(err, "unknown option " + EchoText(a));
        } else if (optionsDone || a.size() < 2 || a.compare(0, 2, "--") != 0) {
            // A single "-" starts a negative number, not an option.
            dimensions.push_back(a);
        } else if (a == "--") {
            optionsDone = true;
        } else if (a == "--help") {
            // Help and version end the run at once. Arguments are taken in order, so an unknown
            // option before --help is refused first, while a bad segment count before it goes
            // unnoticed.
            return emit(out, err, kUsage);
        } else if (a == "--version") {
            return emit(out, err, std::string("orvanta-listing ") + kVersion + "\n");
        } else if (a == "--segments") {
            if (i + 1 >= args.size()) return usageError(err, "--segments needs a value");
            // Takes the next argument whatever it looks like: "--segments --length" makes
            // "--length" the value, which is refused after the loop as no number.
            segmentsText = args[++i];
        } else if (a.compare(0, 11, "--segments=") == 0) {
            segmentsText = a.substr(11);
        } else if (a == "--coefficients" || a == "--length") {
            const Output chosen = a == "--length" ? Output::Length : Output::Coefficients;
            // Repeating the same choice is accepted; only two different ones clash.
            if (outputChosen && chosen != output)
                return usageError(err, "--coefficients and --length exclude each other");
            output = chosen;
            outputChosen = true;
        } else {
            return usageError(err, "unknown option " + EchoText(a));
        }
    }
    if (dimensions.size() != 2) return usageError(err, "expected DIAMETER and DEPTH");

    const std::optional<int> segments = parseSegments(segmentsText);
    if (!segments)
        return refuse(err, "The number of segments must be an even whole number from 2 to "
                           "1000, not \""
                               + EchoText(segmentsText) + "\"");

    const std::string& diameterText = dimensions[0];
    const std::string& depthText = dimensions[1];
    std::string text;
    // The lambda's own status, such as a refusal of the dimensions, comes back through code.
    const int code = RunReportingErrors(err, [&] {
        // The same checks, in the same order, as a calculation run of the window.
        const DimensionInput in = ReadDimensions(diameterText, depthText, sep, LowerLimit::AtLeastOne);
        if (in.verdict != DimensionVerdict::Accepted) return refuse(err, DimensionMessage(in.verdict));
        const std::int32_t diameter = in.diameter;
        const std::int32_t depth = in.depth;

        // The computation takes the segments of one half of the dish: 16 become 8. The largest
        // count, 1000, gives 500, well within 16 bits.
        const DishCalculation calc = ComputeDish(diameter, depth, static_cast<std::int16_t>(*segments / 2));
        switch (output) {
        case Output::Listing:
            // The window's boxes hold the converted numbers once the run has set the bars.
            text = BuildCoordinateListing(calc, std::to_string(diameter), std::to_string(depth), sep);
            break;
        case Output::Coefficients:
            text = CoefficientsMessage(calc.Regression->Coeff(2), calc.Regression->Coeff(1),
                                       calc.Regression->Coeff(0), sep);
            break;
        case Output::Length:
            text = LengthMessage(std::to_string(*segments), calc.TotalLength, sep);
            break;
        }
        // Added to each of the three outputs, so the last line also ends in CR LF.
        text += "\r\n";
        return kExitOk;
    });
    // Writing waits until the computation has succeeded.
    if (code != kExitOk) return code;
    return emit(out, err, text);
}

}  // namespace orvanta
