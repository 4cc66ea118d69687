#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "analysis/TraceOptions.h"
#include "analysis/MeasuredCheck.h"
#include "optics/Optics.h"
#include "optics/Radio.h"
#include "tables/BuildSettings.h"
#include "tables/TableModel.h"

// Every output format of orvanta-build, named once: its name, what --help says of it, what
// it serves and the program that writes it. The writers themselves are registered by each
// program, one FileFormat per format, since the drawings and pictures need Qt, which
// orvanta-build links none of.

namespace orvanta::tools {

enum class FormatUse {
    Rows,  // text, csv, json, xlsx: the tables of every command, written by orvanta-build
    Drawing,  // the drawings of ribs, rings, petals and template
    Picture,  // the pictures: the flux map, the curves against minutes, the radio pattern
    Map,  // the deviation map of measured points
};

struct FormatName {
    std::string_view name;
    FormatUse use;
    std::string_view help;
    std::string_view helper;  // the program that writes it; empty: orvanta-build itself
    // A rows format's writer: one table, or the template's tables together in one file.
    std::string (*rows)(const std::vector<tables::Table>& tables, bool together,
                        const tables::BuildSettings& settings, std::string_view sep) = nullptr;
    bool binary = false;  // needs --output FILE or -, as a drawing does
};

// text, csv, json, xlsx, pdf, svg and dxf, then the pictures png and svg, then the maps png
// and svg.
const std::vector<FormatName>& FormatNames();
// The format of that name for that use; null when there is none.
const FormatName* FindFormatName(std::string_view name, FormatUse use);
// The tables in the rows format of that name (std::logic_error for another name).
std::string WriteRows(std::string_view format, const std::vector<tables::Table>& tables, bool together,
                      const tables::BuildSettings& settings, std::string_view sep);

// What a drawing's writer is handed once every input has been checked.
struct FileRequest {
    std::string command;  // a table key or "template"
    tables::CheckedSettings settings;
    std::string outputPath;
    std::string sep;  // the user's decimal separator
};

// The radio pattern's picture: the pattern, the figures of the same dish and its title.
struct PatternPictureRequest {
    optics::RadioPattern pattern;
    optics::RadioResult result;
    bool twoPlanes = false;  // petals and facets: the seam's plane differs
    std::string title;
    bool measured = false;  // the dish as measured: its planes are x-z and y-z
};

// What a picture is painted from: the flux map of a trace, or a radio pattern.
struct PictureRequest {
    optics::TraceSettings trace;
    optics::TraceResult result;
    std::string unit;  // the build's unit symbol, for the axes
    double scale = 1;  // the build's units per metre
    analysis::FluxScale colours = analysis::FluxScale::automatic;
    std::optional<PatternPictureRequest> pattern;  // set: the pattern's picture in place of the flux
};

// What a curve's picture is painted from: y against minutes, with dashed lines across at a
// level or up at a moment, each labelled.
struct CurveRequest {
    struct Mark {
        bool vertical;
        double at;
        std::string label;
    };
    std::string title, xLabel, yLabel;
    std::vector<std::pair<double, double>> points;  // minutes rising
    std::vector<Mark> marks;
    std::optional<std::pair<double, double>> yRange;  // unset: the points' and marks'
};

// What a deviation map is painted from.
struct MapRequest {
    const analysis::MeasuredCheck& check;
    std::string unit;  // the points' unit symbol
};

// One format's writer. A drawing's `write` writes the file and returns an empty text on
// success, else the reason it could not be written (the tool then exits 1); a request the
// format cannot serve (a table that is no drawing) is refused by throwing
// std::invalid_argument with a one-line message (exit 2). A picture's `render` (of the flux
// map) and `renderCurve` return the picture's bytes (empty: it could not be painted), which
// the tool writes; a deviation map's `paint` likewise. A format may instead be served by
// another program: `run` is then called with the tool's own arguments once they have been
// checked, and its exit code is the tool's.
struct FileFormat {
    std::string name;
    std::string help;
    std::function<std::string(const FileRequest&)> write;
    std::function<int(const std::vector<std::string>& args)> run = {};
    FormatUse use = FormatUse::Drawing;
    std::function<std::string(const PictureRequest&)> render = {};
    std::function<std::string(const CurveRequest&)> renderCurve = {};
    std::function<std::string(const MapRequest&)> paint = {};
};

// A format named in FormatNames with its help, for a program to give a writer.
FileFormat NamedFormat(std::string_view name, FormatUse use);

}  // namespace orvanta::tools
