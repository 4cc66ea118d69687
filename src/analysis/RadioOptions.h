#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tables/BuildSettings.h"

// The options of the radio and pattern commands beside the build's own and the tracer's
// --surface: one table of rows, read by the command line, so that every default and range
// exists once. Lengths are in the build's unit, the frequency in MHz.

namespace orvanta::analysis {

struct RadioOptions {
    std::optional<double> frequencyMhz;  // needed by both commands
    std::optional<double> feedQ;  // unset: q from the edge illumination
    double edgeIlluminationDb = -10;
    std::optional<double> feedAt;  // unset: the best place
    double blockage = 0;
    std::optional<double> mesh, wire;  // given together
    double surfaceRms = 0;
    std::optional<double> segmentsForLoss, petalsForLoss;  // dB, radio only
    double spanDeg = 90;  // pattern only
};

// The field of RadioOptions a row is stored in: one of the two pointers is set.
struct RadioOptionField {
    RadioOptionField(double RadioOptions::*f)
        : value(f)
    {
    }
    RadioOptionField(std::optional<double> RadioOptions::*f)
        : optional(f)
    {
    }
    double RadioOptions::*value = nullptr;
    std::optional<double> RadioOptions::*optional = nullptr;
};

struct RadioOptionInfo {
    std::string_view key;  // "feed-q", given as --feed-q
    std::string_view valueName;  // "q"
    double min;
    bool minIncluded;
    double max;
    bool maxIncluded;
    std::string_view defaultText;  // for --help: "-10", "best", "none"
    std::string_view help;
    RadioOptionField field;
    std::string_view onlyFor = {};  // the one command that takes it; empty: radio and pattern
};

// The rows in the order --help lists them.
const std::vector<RadioOptionInfo>& RadioOptionTable();
const RadioOptionInfo* FindRadioOption(std::string_view key);

// "a number above 0 up to 300000".
std::string AllowedText(const RadioOptionInfo& option);

// Reads one option's text (plain decimal, "." or sep); a refusal names the option and what
// it may be, as the build's options do.
std::optional<tables::Refusal> SetRadioOption(RadioOptions& options, const RadioOptionInfo& option,
                                              std::string_view text, std::string_view sep = ".");

}  // namespace orvanta::analysis
