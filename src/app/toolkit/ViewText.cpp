/*
 * Decodes UTF-8 by explicit length, so the views need no terminator.
 */
#include "ViewText.h"

namespace orvanta {

QString FromView(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QString Capitalised(std::string_view text)
{
    QString t = FromView(text);
    // An empty string has no t[0] to change.
    if (!t.isEmpty()) t[0] = t[0].toUpper();
    return t;
}

}  // namespace orvanta
