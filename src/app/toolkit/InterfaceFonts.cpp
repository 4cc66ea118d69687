#include "InterfaceFonts.h"

#include <QFontDatabase>

namespace orvanta {

namespace {

// DejaVu Sans at 10/11 of the designed size matches the width of the original captions
// closely enough that every caption fits its box at 96 dpi.
constexpr double kSizeFactor = 10.0 / 11.0;

QString interfaceFamily()
{
    static const QString family = [] {
        const QString preferred = QStringLiteral("DejaVu Sans");
        if (QFontDatabase::hasFamily(preferred)) return preferred;
        return QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
    }();
    return family;
}

}  // namespace

QFont interfaceFont(double designPoints, bool bold)
{
    QFont font(interfaceFamily());
    font.setPointSizeF(designPoints * kSizeFactor);
    font.setBold(bold);
    return font;
}

QFont fixedPitchFont(double points)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    font.setPointSizeF(points);
    return font;
}

}  // namespace orvanta
