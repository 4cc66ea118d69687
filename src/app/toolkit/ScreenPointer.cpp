/*
 * Keeps one flag in step with Qt's stack of override cursors, so repeated calls push at most one
 * wait cursor and pop it once.
 */
#include "ScreenPointer.h"

#include <QCursor>
#include <QGuiApplication>

namespace orvanta {

namespace {
bool hourglassShown = false;
}

void ScreenPointer::setHourglass()
{
    if (hourglassShown) return;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    hourglassShown = true;
}

void ScreenPointer::setDefault()
{
    if (!hourglassShown) return;
    QGuiApplication::restoreOverrideCursor();
    hourglassShown = false;
}

bool ScreenPointer::isHourglass()
{
    return hourglassShown;
}

}  // namespace orvanta
