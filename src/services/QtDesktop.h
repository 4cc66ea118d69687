#pragma once

#include "services/Desktop.h"

namespace orvanta {

// The desktop as the user sees it: Qt widget dialogs and the system's URL handlers.
class QtDesktop : public Desktop {
public:
    void messageBox(QWidget* parent, const QString& text, const QString& title = QString()) override;
    QString inputBox(QWidget* parent, const QString& prompt, const QString& title,
                     const QString& defaultText) override;
    QString chooseFolder(QWidget* parent, const QString& title, const QString& startFolder) override;
    bool openUrl(const QString& url) override;
    void showModal(QDialog& window) override;
    bool openMailLink(const QString& mailLink) override;
    QString saveFileName(QWidget* parent, const QString& title, const QString& proposedPath,
                         const QString& filter) override;
    QString openFileName(QWidget* parent, const QString& title, const QString& startFolder,
                         const QString& filter) override;
    bool printDialog(QWidget* parent, QPrinter& printer) override;
    // Read from the CUPS options the dialog sets: number-up, fit-to-page, print-scaling.
    PrintScaling printScaling(const QPrinter& printer) override;
    std::unique_ptr<Progress> progressDialog(QWidget* parent, const QString& text, int total) override;
};

}  // namespace orvanta
