#include "FakeDesktop.h"

#include <QDialog>
#include <QPrinter>

namespace orvanta::test {

void FakeDesktop::messageBox(QWidget* parent, const QString& text, const QString& title)
{
    parents.append(parent);
    messages.append({text, title});
}

QString FakeDesktop::inputBox(QWidget* parent, const QString& prompt, const QString& title,
                              const QString& defaultText)
{
    parents.append(parent);
    inputs.append({prompt, title, defaultText});
    return inputAnswers.isEmpty() ? QString() : inputAnswers.takeFirst();
}

QString FakeDesktop::chooseFolder(QWidget* parent, const QString& title, const QString& startFolder)
{
    parents.append(parent);
    folders.append({title, startFolder});
    return folderAnswers.isEmpty() ? QString() : folderAnswers.takeFirst();
}

bool FakeDesktop::openUrl(const QString& url)
{
    openedUrls.append(url);
    return openSucceeds;
}

bool FakeDesktop::openMailLink(const QString& mailLink)
{
    mailLinks.append(mailLink);
    return openSucceeds;
}

void FakeDesktop::showModal(QDialog& window)
{
    modalWindows.append(&window);
    window.setWindowModality(Qt::ApplicationModal);
    window.show();
}

QString FakeDesktop::saveFileName(QWidget* parent, const QString& title, const QString& proposedPath,
                                  const QString& filter)
{
    parents.append(parent);
    saves.append({title, proposedPath, filter});
    return saveAnswers.isEmpty() ? QString() : saveAnswers.takeFirst();
}

QString FakeDesktop::openFileName(QWidget* parent, const QString& title, const QString& startFolder,
                                  const QString& filter)
{
    parents.append(parent);
    opens.append({title, startFolder, filter});
    return openAnswers.isEmpty() ? QString() : openAnswers.takeFirst();
}

bool FakeDesktop::printDialog(QWidget* parent, QPrinter& printer)
{
    parents.append(parent);
    ++printDialogs;
    printOpened.append({printer.pageLayout().pageSize(), printer.pageLayout().orientation(),
                        printer.fromPage(), printer.toPage()});
    if (!printAccepts) return false;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(printToFile);
    if (printPaper) printer.setPageSize(*printPaper);
    if (printFrom > 0) {
        printer.setPrintRange(QPrinter::PageRange);
        printer.setFromTo(printFrom, printTo);
    } else {
        printer.setPrintRange(QPrinter::AllPages);
    }
    return true;
}

Desktop::PrintScaling FakeDesktop::printScaling(const QPrinter&)
{
    return {printPagesPerSheet, printFitToPage};
}

namespace {

class RecordedProgress : public Desktop::Progress {
public:
    RecordedProgress(QList<FakeDesktop::ProgressRun>& runs, int cancelAt)
        : m_runs(runs)
        , m_index(runs.size() - 1)
        , m_cancelAt(cancelAt)
    {
    }
    ~RecordedProgress() override
    {
        if (m_index < m_runs.size()) m_runs[m_index].open = false;
    }
    bool advance(int done) override
    {
        if (m_index < m_runs.size()) m_runs[m_index].steps.append(done);
        return m_cancelAt == 0 || done < m_cancelAt;
    }

private:
    QList<FakeDesktop::ProgressRun>& m_runs;
    qsizetype m_index;
    int m_cancelAt;
};

}  // namespace

std::unique_ptr<Desktop::Progress> FakeDesktop::progressDialog(QWidget* parent, const QString& text,
                                                               int total)
{
    parents.append(parent);
    progressRuns.append({text, total, {}, true});
    return std::make_unique<RecordedProgress>(progressRuns, cancelProgressAt);
}

void FakeDesktop::clear()
{
    messages.clear();
    inputs.clear();
    folders.clear();
    openedUrls.clear();
    mailLinks.clear();
    parents.clear();
    modalWindows.clear();
    saves.clear();
    opens.clear();
    printDialogs = 0;
    printOpened.clear();
    progressRuns.clear();
}

}  // namespace orvanta::test
