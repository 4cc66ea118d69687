#include "SettingsScope.h"

#include <QSettings>

namespace orvanta {

TemporarySettingsScope::TemporarySettingsScope()
{
    // Without a folder of its own the scope stays where it was: better than failing to start.
    if (!m_dir.isValid()) return;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_dir.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_dir.path());
}

}  // namespace orvanta
