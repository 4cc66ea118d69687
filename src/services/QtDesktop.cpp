#include "services/QtDesktop.h"

#include "services/FolderChooserDialog.h"

#include <QDesktopServices>
#include <QDialog>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QLayout>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrintEngine>
#include <QStringList>
#include <QPrinter>
#include <QProgressDialog>
#include <QUrl>

#include <algorithm>

namespace orvanta {

namespace {

QString titleOrApplication(const QString& title)
{
    return title.isEmpty() ? Desktop::applicationTitle() : title;
}

// QMessageBox turns word wrap on for any text wider than half the screen, which leaves a
// word or two of a long line alone on a line of its own. Our texts carry their own breaks.
class UnwrappedMessageBox : public QMessageBox {
public:
    using QMessageBox::QMessageBox;

protected:
    // The box re-decides wrapping whenever it lays itself out, so undo it after each event.
    bool event(QEvent* event) override
    {
        const bool handled = QMessageBox::event(event);
        if (m_unwrapping) return handled;
        auto* label = findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        if (label && label->wordWrap()) {
            m_unwrapping = true;
            label->setWordWrap(false);
            label->setMinimumSize(label->sizeHint());
            layout()->activate();
            setFixedSize(layout()->totalMinimumSize().expandedTo(size()));
            m_unwrapping = false;
        }
        return handled;
    }

private:
    bool m_unwrapping = false;
};

class ProgressDialog : public Desktop::Progress {
public:
    ProgressDialog(QWidget* parent, const QString& text, int total)
        : m_dialog(text, QStringLiteral("Cancel"), 0, total, parent)
    {
        m_dialog.setWindowTitle(Desktop::applicationTitle());
        // Nothing else may run while the job does: not a new calculation, not Exit.
        m_dialog.setWindowModality(Qt::ApplicationModal);
        m_dialog.setMinimumDuration(0);
        m_dialog.setAutoClose(false);
        m_dialog.setAutoReset(false);
        m_dialog.setValue(0);
    }
    // setValue runs the event loop of a modal dialog, which is how Cancel gets through.
    bool advance(int done) override
    {
        m_dialog.setValue(done);
        return !m_dialog.wasCanceled();
    }

private:
    QProgressDialog m_dialog;
};

}  // namespace

void QtDesktop::messageBox(QWidget* parent, const QString& text, const QString& title)
{
    UnwrappedMessageBox box(parent);
    box.setWindowTitle(titleOrApplication(title));
    box.setIcon(QMessageBox::NoIcon);
    box.setTextFormat(Qt::PlainText);
    // Texts are built with CR LF line ends; a label breaks on LF alone.
    QString shown = text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    box.setText(shown);
    box.setStandardButtons(QMessageBox::Ok);
    box.setDefaultButton(QMessageBox::Ok);
    box.setEscapeButton(QMessageBox::Ok);
    box.exec();
}

QString QtDesktop::inputBox(QWidget* parent, const QString& prompt, const QString& title,
                            const QString& defaultText)
{
    QInputDialog dialog(parent);
    dialog.setWindowTitle(titleOrApplication(title));
    dialog.setInputMode(QInputDialog::TextInput);
    dialog.setLabelText(prompt);
    dialog.setTextValue(defaultText);
    if (dialog.exec() != QDialog::Accepted) return QString();
    return dialog.textValue();
}

QString QtDesktop::chooseFolder(QWidget* parent, const QString& title, const QString& startFolder)
{
    FolderChooserDialog dialog(parent, title, startFolder);
    if (dialog.exec() != QDialog::Accepted) return QString();
    return dialog.selectedFolder();
}

bool QtDesktop::openUrl(const QString& url)
{
    return QDesktopServices::openUrl(QUrl(url));
}

void QtDesktop::showModal(QDialog& window)
{
    // exec() returns as soon as the window is hidden or closed.
    window.exec();
}

bool QtDesktop::openMailLink(const QString& mailLink)
{
    return QDesktopServices::openUrl(QUrl(mailLink));
}

QString QtDesktop::saveFileName(QWidget* parent, const QString& title, const QString& proposedPath,
                                const QString& filter)
{
    // The dialog itself asks before an existing file is replaced.
    return QFileDialog::getSaveFileName(parent, title, proposedPath, filter);
}

QString QtDesktop::openFileName(QWidget* parent, const QString& title, const QString& startFolder,
                                const QString& filter)
{
    return QFileDialog::getOpenFileName(parent, title, startFolder, filter);
}

bool QtDesktop::printDialog(QWidget* parent, QPrinter& printer)
{
    QPrintDialog dialog(&printer, parent);
    // Pages are printed as laid out: a range of them, never a selection.
    const bool range = printer.toPage() > 0;
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, range);
    if (range) dialog.setMinMax(std::max(1, printer.fromPage()), printer.toPage());
    dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
    dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
    return dialog.exec() == QDialog::Accepted;
}

Desktop::PrintScaling QtDesktop::printScaling(const QPrinter& printer)
{
    // The CUPS options of the job as the dialog left them, keys and values in turn (the
    // print engine's property 0xfe00, which Qt's own dialogs set).
    PrintScaling scaling;
    QPrintEngine* engine = printer.printEngine();
    if (!engine) return scaling;
    const QStringList options = engine->property(QPrintEngine::PrintEnginePropertyKey(0xfe00)).toStringList();
    for (qsizetype i = 0; i + 1 < options.size(); i += 2) {
        const QString& key = options[i];
        const QString value = options[i + 1].toLower();
        if (key == QLatin1String("number-up")) scaling.pagesPerSheet = std::max(1, value.toInt());
        if (key == QLatin1String("fit-to-page") && value != QLatin1String("false")
            && value != QLatin1String("no") && value != QLatin1String("off"))
            scaling.fitToPage = true;
        if (key == QLatin1String("print-scaling")
            && (value == QLatin1String("fit") || value == QLatin1String("fill")
                || value == QLatin1String("auto-fit")))
            scaling.fitToPage = true;
    }
    return scaling;
}

std::unique_ptr<Desktop::Progress> QtDesktop::progressDialog(QWidget* parent, const QString& text, int total)
{
    return std::make_unique<ProgressDialog>(parent, text, total);
}

}  // namespace orvanta
