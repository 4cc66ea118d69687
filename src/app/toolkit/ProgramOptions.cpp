/*
 * Decides from the command line alone whether the program should start. HandleProgramOptions walks
 * the arguments from left to right and returns an exit status as soon as one settles the matter,
 * or nothing when the caller should carry on. Help and version go to out; a refusal goes to err,
 * followed by the usage text. Options meant for Qt are recognised by name in two tables and
 * stepped over, not acted on.
 */
#include "app/toolkit/ProgramOptions.h"

#include <algorithm>
#include <iterator>

namespace orvanta {

namespace {

constexpr int kExitOk = 0;
constexpr int kExitRefused = 2;

// The options QApplication takes itself, with a value and without.
constexpr const char* kQtValueOptions[] = {"platform",
                                           "platformpluginpath",
                                           "platformtheme",
                                           "plugin",
                                           "qwindowgeometry",
                                           "qwindowtitle",
                                           "qwindowicon",
                                           "display",
                                           "geometry",
                                           "style",
                                           "stylesheet",
                                           "session",
                                           "name",
                                           "title"};
constexpr const char* kQtFlags[] = {"reverse", "widgetcount", "nograb", "dograb", "sync"};

// Names are compared whole and case-sensitively, with the dashes already removed.
bool listed(const std::string& name, const char* const* first, const char* const* last)
{
    return std::find_if(first, last, [&](const char* known) { return name == known; }) != last;
}

}  // namespace

std::string ProgramUsage()
{
    return "Usage: orvanta [--help] [--version]\n"
           "\n"
           "Opens the window that computes a parabolic reflector built of straight pieces:\n"
           "the segment listing and plot, and the Build window's tables, templates and\n"
           "performance. orvanta-listing and orvanta-build give the same without a window.\n"
           "\n"
           "  --help     show this help and exit\n"
           "  --version  show the version and exit\n"
           "\n"
           "Qt's own options (such as -platform NAME or -style NAME) are passed to Qt.\n"
           "Exit status: 0 when the window was closed, 2 on an unknown option.\n";
}

std::optional<int> HandleProgramOptions(const std::vector<std::string>& args, const std::string& version,
                                        std::ostream& out, std::ostream& err)
{
    // The first deciding argument wins: "--help --bogus" prints the help and returns 0, while
    // "--bogus --help" is refused with 2.
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--help" || a == "-h") {
            out << ProgramUsage();
            out.flush();
            // The flush comes first so that a failed write of buffered text shows in the stream's
            // state and gives 1.
            return out ? kExitOk : 1;
        }
        if (a == "--version") {
            out << "orvanta " << version << '\n';
            out.flush();
            return out ? kExitOk : 1;
        }
        // Qt reads -name and --name alike, a value after "=" or as the next argument.
        const std::size_t dashes = a.compare(0, 2, "--") == 0 ? 2 : a.compare(0, 1, "-") == 0 ? 1 : 0;
        const std::size_t eq = a.find('=');
        // For "--platform=offscreen", dashes is 2 and eq is 10, so the 8 characters from position
        // 2 give "platform".
        const std::string name = a.substr(dashes, eq == std::string::npos ? std::string::npos : eq - dashes);
        // A flag takes no value, so "--sync=1" does not match here and ends up refused as an
        // unknown option.
        if (dashes > 0 && listed(name, std::begin(kQtFlags), std::end(kQtFlags)) && eq == std::string::npos)
            continue;
        if (dashes > 0 && listed(name, std::begin(kQtValueOptions), std::end(kQtValueOptions))) {
            // The index moves on only when there is no "=", which steps over the value. That
            // argument is not examined: in "-style --help", "--help" counts as the style's name.
            if (eq == std::string::npos && ++i >= args.size()) {
                err << "orvanta: " << a << " needs a value\n\n" << ProgramUsage();
                return kExitRefused;
            }
            continue;
        }
        err << "orvanta: " << (dashes > 0 ? "unknown option " : "unexpected argument ") << a << "\n\n"
            << ProgramUsage();
        return kExitRefused;
    }
    return std::nullopt;
}

}  // namespace orvanta
