#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "sheets/Drawing.h"

// How each kind of line looks on every medium: PDF pages, SVG, DXF and the previews all read
// this one table, so a cut line cannot look like a mark in one format and not in another.

namespace orvanta::sheets {

enum class LineKind { Cut, Mark, Fold, Seam, Text };
constexpr std::size_t kLineKinds = 5;

struct Rgb {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;

    std::string hex() const;  // "#rrggbb"
    bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
    bool operator!=(const Rgb& o) const { return !(*this == o); }
};

struct LineStyle {
    LineKind kind;
    double widthMm;  // stroke on paper; 0 for text, which is filled
    Rgb colour;  // the DXF colour's own RGB, so every format shows the same colour
    int dxfColour;  // AutoCAD colour index (7: black on a white sheet)
    int dxfLineweight;  // hundredths of a millimetre, one of the DXF's standard weights
    const char* layer;  // DXF layer
    const char* svgClass;
    const char* font;  // family for words
    const char* fontFile;  // the same font as CAD programs look it up
    double capHeightPerEm;  // the font's capitals as a share of its em
};

const std::array<LineStyle, kLineKinds>& LineStyles();
const LineStyle& StyleOf(LineKind kind);

// The model's roles on the table: fold and seam lines are drawn as marks until the model
// tells them apart.
LineKind KindOf(DrawingRole role);
inline const LineStyle& StyleOf(DrawingRole role)
{
    return StyleOf(KindOf(role));
}

}  // namespace orvanta::sheets
