/*
 * Holds the one list of commands the tool knows and finds an entry by its name. Each entry joins a
 * name and its help line to the function that makes the output, with the flags that say which
 * operands, options and formats it takes. The table commands share one output function, which
 * works out its table from the command's name; the other entries each have their own. The list is
 * built on first use and then only read.
 */
#include "tools/orvanta-build/Commands.h"

#include "tables/TableFormat.h"
#include "tables/TableModel.h"
#include "tools/orvanta-build/CookCommand.h"
#include "tools/orvanta-build/MeasuredCommands.h"
#include "tools/orvanta-build/PerformanceCommand.h"
#include "tools/orvanta-build/RadioCommand.h"

namespace orvanta::tools {

using namespace tables;

namespace {

// Serves all the single-table entries. The parsed kind is dereferenced without a check, so an
// entry may use this function only if ParseTableKind accepts its name.
std::string tableOutput(const CommandRequest& r)
{
    return FormattedTable(MakeTable(*ParseTableKind(r.command), r.settings), r);
}

std::string templateOutput(const CommandRequest& r)
{
    return WriteRows(r.format, AllTables(r.settings), true, *r.settings, r.sep);
}

// The entries are filled by position in the order of BuildCommand's fields, so a field added in
// the middle of that struct shifts the values here. For example, flux ends in nullopt, false,
// true: no fixed receiver, no --curve, and its text is its csv.
std::vector<BuildCommand> makeCommands()
{
    const auto table = [](TableKind kind, const char* summary) {
        return BuildCommand {std::string(TableKey(kind)), summary, tableOutput};
    };
    const auto radio = [](const char* name, const char* summary, std::string (*output)(const CommandRequest&),
                          FormatUse files) {
        BuildCommand c {name, summary, output, files};
        // Set by name because radio is the last field; the ones skipped keep their defaults, so
        // these commands are not marked as traced and take a dish as operands.
        c.radio = true;
        return c;
    };
    return {
        table(TableKind::Properties, "focal length, rim angle, areas, arc length, volume, power, spots"),
        table(TableKind::Ribs, "the straight pieces of one half-rib, vertex outwards, and joints"),
        table(TableKind::Hoops, "hoop radius, circumference and chord between neighbouring ribs"),
        table(TableKind::Rings, "each piece's cone developed flat as an annular sector"),
        table(TableKind::Petals, "stations along one petal of the true surface"),
        table(TableKind::Offset, "the rib edge under a reflector sheet of the given thickness"),
        {"template", "every table above in one output", templateOutput},
        {"performance", "the dish as built, traced: light on the receiver, spots, flux", PerformanceOutput,
         FormatUse::Rows, true, Operands::Dish, CheckTraced},
        {"flux", "the flux map in the receiver's plane: csv, or png or svg", FluxOutput, FormatUse::Picture,
         true, Operands::Dish, CheckTraced, std::nullopt, false, true},
        {"cook", "a pot of water heated by the traced light: time to the boil, losses, cooking power",
         CookOutput, FormatUse::Picture, true, Operands::Dish, CheckCook, optics::Receiver::pot, true},
        {"reaim", "how long the traced light stays on the receiver after aiming as the sun moves",
         ReaimOutput, FormatUse::Picture, true, Operands::Dish, CheckTraced, std::nullopt, true},
        {"check",
         "fit the points measured on a dish: its focal length, vertex, tilt, residuals; png or svg: "
         "the deviation map",
         CheckOutput, FormatUse::Map, false, Operands::Points},
        {"offset-focus", "the focus of an offset (satellite) dish from its width, length and depth",
         OffsetFocusOutput, FormatUse::Rows, false, Operands::Tapes},
        radio("radio", "the dish as built as an antenna at --frequency: gain, efficiencies, beamwidth, feed",
              RadioOutput, FormatUse::Rows),
        radio("pattern", "the antenna's far-field pattern in two planes: csv, or png or svg", PatternOutput,
              FormatUse::Picture),
        // Further commands go here: {"name", "summary", output function of their own file}.
    };
}

}  // namespace

const std::vector<BuildCommand>& BuildCommands()
{
    // Initialised once, on the first call, and kept until the program ends, so pointers into the
    // list stay valid.
    static const std::vector<BuildCommand> commands = makeCommands();
    return commands;
}

// Compares the whole name, case included, and gives nullptr when no command has it, which the
// caller must test for.
const BuildCommand* FindCommand(std::string_view name)
{
    for (const BuildCommand& c : BuildCommands())
        if (c.name == name) return &c;
    return nullptr;
}

}  // namespace orvanta::tools
