#pragma once

#include "services/Desktop.h"

#include <QList>
#include <QPageLayout>
#include <QPageSize>
#include <QString>
#include <QStringList>

#include <optional>

namespace orvanta::test {

// Records every modal call and hand-off and answers from scripted queues, so a test
// never blocks on a dialog. An empty queue answers as a cancelled dialog would.
class FakeDesktop : public Desktop {
public:
    struct Message {
        QString text;
        QString title;  // as passed: empty means the application title
    };
    struct Input {
        QString prompt;
        QString title;
        QString defaultText;
    };
    struct Folder {
        QString title;
        QString startFolder;
    };
    struct Save {
        QString title;
        QString proposedPath;
        QString filter;
    };
    struct ProgressRun {
        QString text;
        int total = 0;
        QList<int> steps;
        bool open = true;  // false once the dialog went
    };

    void messageBox(QWidget* parent, const QString& text, const QString& title = QString()) override;
    QString inputBox(QWidget* parent, const QString& prompt, const QString& title,
                     const QString& defaultText) override;
    QString chooseFolder(QWidget* parent, const QString& title, const QString& startFolder) override;
    bool openUrl(const QString& url) override;
    bool openMailLink(const QString& mailLink) override;
    // Records the window and shows it without blocking, so the test can drive it.
    void showModal(QDialog& window) override;
    QString saveFileName(QWidget* parent, const QString& title, const QString& proposedPath,
                         const QString& filter) override;
    QString openFileName(QWidget* parent, const QString& title, const QString& startFolder,
                         const QString& filter) override;
    // Records what the dialog opened on; accepts when printAccepts, sending the pages to
    // printToFile as a PDF, with printPaper and the range printFrom..printTo when set.
    bool printDialog(QWidget* parent, QPrinter& printer) override;
    // Answers printPagesPerSheet and printFitToPage, as the dialog would have left them.
    PrintScaling printScaling(const QPrinter& printer) override;
    // Records the steps; cancels once cancelProgressAt steps are done (0: never).
    std::unique_ptr<Progress> progressDialog(QWidget* parent, const QString& text, int total) override;

    // Scripted answers, taken front first.
    QStringList inputAnswers;
    QStringList folderAnswers;
    bool openSucceeds = true;
    QStringList saveAnswers;
    QStringList openAnswers;
    bool printAccepts = false;
    QString printToFile;
    std::optional<QPageSize> printPaper;  // another paper chosen in the dialog
    int printFrom = 0;  // a page range chosen in the dialog; 0: all pages
    int printTo = 0;
    int printPagesPerSheet = 1;
    bool printFitToPage = false;
    int cancelProgressAt = 0;

    // What was asked.
    QList<Message> messages;
    QList<Input> inputs;
    QList<Folder> folders;
    QStringList openedUrls;
    QStringList mailLinks;
    QList<QDialog*> modalWindows;
    QList<Save> saves;
    QList<Save> opens;  // startFolder as proposedPath
    int printDialogs = 0;
    // The printer as each print dialog opened on it.
    struct PrintOpened {
        QPageSize pageSize;
        QPageLayout::Orientation orientation;
        int fromPage;
        int toPage;
    };
    QList<PrintOpened> printOpened;
    QList<ProgressRun> progressRuns;
    // Parents passed with the modal calls, in call order.
    QList<QWidget*> parents;

    void clear();
};

}  // namespace orvanta::test
