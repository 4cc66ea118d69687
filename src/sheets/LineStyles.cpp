#include "sheets/LineStyles.h"

#include <cstdio>

namespace orvanta::sheets {

namespace {

// DejaVu Sans is on every system the program is built for; its capitals stand 0.73 em.
constexpr const char* kFont = "DejaVu Sans";
constexpr const char* kFontFile = "DejaVuSans.ttf";
constexpr double kCapHeightPerEm = 0.73;

// Colours are those of the AutoCAD index: 7 black, 5 blue, 6 magenta, 1 red.
constexpr std::array<LineStyle, kLineKinds> kStyles = {{
    {LineKind::Cut, 0.3, {0, 0, 0}, 7, 30, "CUT", "cut", kFont, kFontFile, kCapHeightPerEm},
    {LineKind::Mark, 0.15, {0, 0, 255}, 5, 15, "MARK", "mark", kFont, kFontFile, kCapHeightPerEm},
    {LineKind::Fold, 0.15, {255, 0, 255}, 6, 15, "FOLD", "fold", kFont, kFontFile, kCapHeightPerEm},
    {LineKind::Seam, 0.15, {255, 0, 0}, 1, 15, "SEAM", "seam", kFont, kFontFile, kCapHeightPerEm},
    // CAD programs stroke words in single-line fonts; the layer's weight is for them.
    {LineKind::Text, 0, {0, 0, 0}, 7, 13, "TEXT", "label", kFont, kFontFile, kCapHeightPerEm},
}};

// StyleOf indexes the table by kind.
static_assert(
    [] {
        for (std::size_t i = 0; i < kStyles.size(); ++i) {
            if (kStyles[i].kind != static_cast<LineKind>(i)) return false;
        }
        return true;
    }(),
    "the styles are in the order of LineKind");

}  // namespace

std::string Rgb::hex() const
{
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "#%02x%02x%02x", unsigned {r}, unsigned {g}, unsigned {b});
    return buffer;
}

const std::array<LineStyle, kLineKinds>& LineStyles()
{
    return kStyles;
}

const LineStyle& StyleOf(LineKind kind)
{
    return kStyles[static_cast<std::size_t>(kind)];
}

LineKind KindOf(DrawingRole role)
{
    switch (role) {
    case DrawingRole::Cut:
        return LineKind::Cut;
    case DrawingRole::Mark:
        return LineKind::Mark;
    case DrawingRole::Label:
        return LineKind::Text;
    }
    return LineKind::Mark;
}

}  // namespace orvanta::sheets
