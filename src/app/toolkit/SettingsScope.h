#pragma once

#include <QString>
#include <QTemporaryDir>

#include <csignal>

namespace orvanta {

// The program keeps no settings, but Qt's own file dialog keeps its state with QSettings
// (~/.config/QtProject.conf). While this lives, the user's settings scope is a temporary
// folder, removed with it, and also when SIGTERM, SIGINT or SIGHUP ends the program: the
// handler removes the folder (with only async-signal-safe calls), then the signal ends the
// program as it would have. One scope at a time.
class TemporarySettingsScope {
public:
    TemporarySettingsScope();
    ~TemporarySettingsScope();
    TemporarySettingsScope(const TemporarySettingsScope&) = delete;
    TemporarySettingsScope& operator=(const TemporarySettingsScope&) = delete;

    QString path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    bool m_handling = false;
    struct sigaction m_previous[3] = {};
};

}  // namespace orvanta
