#pragma once

#include <QApplication>
#include <QColor>
#include <QPalette>

#include <cstdint>

namespace orvanta {

// System colours are written 0x800000nn, nn being the classic system colour index.
constexpr std::uint32_t kSystemColourFlag = 0x80000000u;

// The colours the windows and the plot use, each named once.
namespace colours {
// System colours.
constexpr std::uint32_t kMenu = 0x80000004u;
constexpr std::uint32_t kWindowBackground = 0x80000005u;
constexpr std::uint32_t kCaptionText = 0x80000009u;
constexpr std::uint32_t kActiveBorder = 0x8000000Au;
constexpr std::uint32_t kButtonFace = 0x8000000Fu;
constexpr std::uint32_t kButtonText = 0x80000012u;
// Plain colours, 0x00BBGGRR.
constexpr std::uint32_t kBlack = 0x000000u;
constexpr std::uint32_t kWhite = 0xFFFFFFu;
constexpr std::uint32_t kRed = 0x0000FFu;
constexpr std::uint32_t kDarkRed = 0x000080u;
constexpr std::uint32_t kBlue = 0xFF0000u;
constexpr std::uint32_t kDarkBlue = 0x800000u;
constexpr std::uint32_t kDishBlue = 0xC00000u;  // the dish and its fit points
constexpr std::uint32_t kBrightBlue = 0xFF4400u;  // the hover marks
}  // namespace colours

constexpr bool isSystemColour(std::uint32_t code) noexcept
{
    return (code & 0xFF000000u) == kSystemColourFlag;
}

// The colour of a 0x00BBGGRR number, or of a system colour 0x800000nn taken from the
// matching role of the desktop's palette. Bits above the low 24 of a plain colour are
// ignored; an unknown system index falls back to the window colour.
QColor colourFromCode(std::uint32_t code, const QPalette& palette = QApplication::palette());

}  // namespace orvanta
