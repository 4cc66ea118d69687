#pragma once

#include "tables/BuildSettings.h"

#include <QWidget>

#include <string>

namespace orvanta {

// A page of the Build window that is a widget of its own follows the settings through this.
class BuildPageWidget : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    virtual void setSettings(const tables::BuildSettings& settings, const std::string& sep) = 0;
};

}  // namespace orvanta
