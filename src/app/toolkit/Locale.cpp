/*
 * Returns the default QLocale's decimal mark, read afresh at each call.
 */
#include "Locale.h"

#include <QLocale>

namespace orvanta {

std::string DecimalSeparator()
{
    return QLocale().decimalPoint().toStdString();
}

}  // namespace orvanta
