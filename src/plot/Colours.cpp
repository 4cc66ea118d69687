#include "Colours.h"

namespace orvanta {

namespace {

struct SystemRole {
    QPalette::ColorGroup group;
    QPalette::ColorRole role;
};

// Classic system colour indices mapped onto palette roles. Caption text (9) is the text
// on an active title bar, which is the highlighted-text colour: light on every common
// theme, which the windows using it as a background are designed for.
SystemRole systemRole(std::uint32_t index)
{
    using P = QPalette;
    switch (index) {
    case 0:
        return {P::Active, P::Button};  // scroll bar
    case 1:
        return {P::Active, P::Dark};  // desktop
    case 2:
        return {P::Active, P::Highlight};  // active caption
    case 3:
        return {P::Inactive, P::Highlight};  // inactive caption
    case 4:
        return {P::Active, P::Window};  // menu
    case 5:
        return {P::Active, P::Base};  // window background
    case 6:
        return {P::Active, P::Shadow};  // window frame
    case 7:
        return {P::Active, P::WindowText};  // menu text
    case 8:
        return {P::Active, P::Text};  // window text
    case 9:
        return {P::Active, P::HighlightedText};  // caption text
    case 10:
        return {P::Active, P::Window};  // active border
    case 11:
        return {P::Inactive, P::Window};  // inactive border
    case 12:
        return {P::Active, P::Mid};  // application workspace
    case 13:
        return {P::Active, P::Highlight};  // highlight
    case 14:
        return {P::Active, P::HighlightedText};  // highlighted text
    case 15:
        return {P::Active, P::Button};  // button face
    case 16:
        return {P::Active, P::Dark};  // button shadow
    case 17:
        return {P::Disabled, P::Text};  // grey text
    case 18:
        return {P::Active, P::ButtonText};  // button text
    case 19:
        return {P::Inactive, P::HighlightedText};  // inactive caption text
    case 20:
        return {P::Active, P::Light};  // button highlight
    case 21:
        return {P::Active, P::Shadow};  // 3-D dark shadow
    case 22:
        return {P::Active, P::Midlight};  // 3-D light
    case 23:
        return {P::Active, P::ToolTipText};  // tooltip text
    case 24:
        return {P::Active, P::ToolTipBase};  // tooltip background
    case 26:
        return {P::Active, P::Link};  // hot-tracked item
    case 27:
        return {P::Active, P::Highlight};  // active caption gradient
    case 28:
        return {P::Inactive, P::Highlight};  // inactive caption gradient
    case 29:
        return {P::Active, P::Highlight};  // menu highlight
    case 30:
        return {P::Active, P::Window};  // menu bar
    default:
        return {P::Active, P::Window};
    }
}

}  // namespace

QColor colourFromCode(std::uint32_t code, const QPalette& palette)
{
    if (isSystemColour(code)) {
        const SystemRole r = systemRole(code & 0x00FFFFFFu);
        return palette.color(r.group, r.role);
    }
    return QColor(static_cast<int>(code & 0xFFu), static_cast<int>((code >> 8) & 0xFFu),
                  static_cast<int>((code >> 16) & 0xFFu));
}

}  // namespace orvanta
