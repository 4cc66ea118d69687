/*
 * Lets Enter stand in for the Calculate button; both texts are checked on every key, and a
 * disabled button ignores click(), as usual in Qt.
 */
#include "Module1.h"

#include "app/toolkit/Locale.h"

#include "dish/InputChecks.h"

#include <QLineEdit>
#include <QPushButton>

namespace orvanta {

void CheckEnterKey(const QLineEdit& diameter, const QLineEdit& depth, QPushButton& calculate, int keyAscii)
{
    const std::string sep = DecimalSeparator();
    const bool numbers =
        IsNumber(diameter.text().toStdString(), sep) && IsNumber(depth.text().toStdString(), sep);
    if (keyAscii == 13 && numbers) calculate.click();
}

}  // namespace orvanta
