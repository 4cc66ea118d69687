#pragma once

#include "BuildFiles.h"

#include "tables/BuildSettings.h"

#include <QWidget>

#include <string>
#include <vector>

namespace orvanta {

// A page of the Build window that is a widget of its own follows the settings through this.
class BuildPageWidget : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    virtual void setSettings(const tables::BuildSettings& settings, const std::string& sep) = 0;
    // What Save (Ctrl+S) writes from the page when it saves files of its own, the first
    // proposed; none: the drawing its record names.
    virtual std::vector<PageFile> pageFiles() const { return {}; }

signals:
    // Save of one of the page's context menus, offering these files.
    void saveRequested(const std::vector<PageFile>& files);
};

}  // namespace orvanta
