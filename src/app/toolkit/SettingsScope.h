#pragma once

#include <QString>
#include <QTemporaryDir>

namespace orvanta {

// The program keeps no settings, but Qt's own file dialog keeps its state with QSettings
// (~/.config/QtProject.conf). While this lives, the user's settings scope is a temporary
// folder, removed with it.
class TemporarySettingsScope {
public:
    TemporarySettingsScope();
    QString path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
};

}  // namespace orvanta
