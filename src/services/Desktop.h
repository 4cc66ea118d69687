#pragma once

#include <QString>

#include <memory>

class QDialog;
class QPrinter;
class QWidget;

namespace orvanta {

// Everything modal and everything handed to the desktop goes through this interface, so
// the windows can be driven headless in tests with a recording fake.
class Desktop {
public:
    virtual ~Desktop() = default;

    // The application title used when a message box has no title of its own.
    static QString applicationTitle() { return QStringLiteral("Orvanta"); }

    // Modal message box with an OK button only and no icon. An empty title shows the
    // application title.
    virtual void messageBox(QWidget* parent, const QString& text, const QString& title = QString()) = 0;

    // Modal input box; returns the edited text, or an empty text when cancelled.
    virtual QString inputBox(QWidget* parent, const QString& prompt, const QString& title,
                             const QString& defaultText) = 0;

    // Modal folder chooser restricted to existing file-system folders, opened on
    // startFolder. Returns the chosen folder's path, or an empty text when cancelled.
    virtual QString chooseFolder(QWidget* parent, const QString& title, const QString& startFolder) = 0;

    // Opens a web address in the user's browser. Returns false when nothing could be opened.
    virtual bool openUrl(const QString& url) = 0;

    // Shows one of the program's own windows modally; returns when it is hidden or closed.
    virtual void showModal(QDialog& window) = 0;

    // Hands a mailto: link to the user's mail program. Returns false when it was refused.
    virtual bool openMailLink(const QString& mailLink) = 0;

    // Modal save dialog opened on proposedPath (a folder and a file name); filter as
    // "PDF files (*.pdf)". Returns the chosen path, or an empty text when cancelled.
    virtual QString saveFileName(QWidget* parent, const QString& title, const QString& proposedPath,
                                 const QString& filter) = 0;

    // Modal open dialog for an existing file, opened on startFolder; filter as "Points files
    // (*.txt *.csv)". Returns the chosen path, or an empty text when cancelled.
    virtual QString openFileName(QWidget* parent, const QString& title, const QString& startFolder,
                                 const QString& filter) = 0;
    // The system's print dialog for printer, opened on the printer's paper and orientation;
    // when the printer's page range (fromPage..toPage) is set, the dialog offers pages in it.
    // Returns true when the user chose to print.
    virtual bool printDialog(QWidget* parent, QPrinter& printer) = 0;

    // What the print dialog chose that would scale the pages on the sheet.
    struct PrintScaling {
        int pagesPerSheet = 1;
        bool fitToPage = false;
    };
    virtual PrintScaling printScaling(const QPrinter& printer) = 0;

    // A modal progress dialog with a Cancel button, open while the returned object lives.
    class Progress {
    public:
        virtual ~Progress() = default;
        // Reports done of the total steps; false once the user cancelled.
        virtual bool advance(int done) = 0;
    };
    virtual std::unique_ptr<Progress> progressDialog(QWidget* parent, const QString& text, int total) = 0;
};

}  // namespace orvanta
