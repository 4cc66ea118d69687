#include "frmInput.h"

#include "Module1.h"

#include "app/about/frmAbout.h"
#include "app/toolkit/CommandButton.h"
#include "app/toolkit/Frame.h"
#include "app/toolkit/HScrollBar.h"
#include "app/toolkit/Label.h"
#include "app/toolkit/Locale.h"
#include "app/toolkit/ScreenPointer.h"
#include "app/toolkit/SvgPicture.h"
#include "app/toolkit/TextBox.h"

#include "dish/DishComputation.h"
#include "dish/InputChecks.h"
#include "dish/ListingWriter.h"
#include "dish/NumberFormat.h"
#include "dish/ResultMessages.h"
#include "plot/Colours.h"
#include "plot/DishPlot.h"
#include "plot/DrawingSurface.h"
#include "plot/Twips.h"
#include "services/Desktop.h"
#include "services/SaveListing.h"
#include "services/WebSites.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QPlainTextEdit>
#include <QScreen>

#include <optional>

namespace orvanta {

frmInput::~frmInput()
{
    unload();
}

bool frmInput::isCovered(const QWidget* control) const
{
    // The control's top-level ancestor on the client area, and the siblings stacked above it.
    const QWidget* client = centralWidget();
    const QWidget* top = control;
    while (top && top->parentWidget() != client) top = top->parentWidget();
    if (!top) return false;
    const QPoint centre = control->mapTo(client, control->rect().center());
    const QObjectList& siblings = client->children();
    for (auto it = siblings.rbegin(); it != siblings.rend() && *it != top; ++it) {
        const auto* sibling = qobject_cast<const QWidget*>(*it);
        if (sibling && sibling->isVisible() && sibling->geometry().contains(centre)) return true;
    }
    return false;
}

bool frmInput::focusNextPrevChild(bool next)
{
    QWidget* start = focusWidget();
    if (!start) return QMainWindow::focusNextPrevChild(next);
    for (QWidget* w = start;;) {
        w = next ? w->nextInFocusChain() : w->previousInFocusChain();
        if (!w || w == start) return true;  // nothing else the user can see takes the focus
        const bool takesTab = (w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && !w->focusProxy();
        if (takesTab && w->window() == this && w->isVisible() && w->isEnabled() && !isCovered(w)) {
            w->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    }
}

void frmInput::load()
{
    m_picture1->move(twipsToPixels(2700), twipsToPixels(60));
    m_picture1->raise();
#ifdef Q_OS_WIN
    m_lastFolder = QStringLiteral("c:\\");
#else
    // No drive letters here: the home folder is where a user would look first.
    m_lastFolder = QDir::homePath();
#endif
    m_calculating = false;
    m_mnuFileView->setEnabled(false);
    m_calcDone = false;
    LoadWebSites();
}

void frmInput::LoadWebSites()
{
    RunWithErrorBox(m_desktop, this, QStringLiteral("Sub LoadWebSites"), [this] {
        const auto& sites = WebSites();
        for (int i = 0; i < kSiteCount; ++i) {
            Label* label = m_sites.at(static_cast<std::size_t>(i));
            label->setCaption(QString::fromUtf8(sites.at(static_cast<std::size_t>(i)).title));
            label->setUnderline(true);
            label->setPointingHand(true);
        }
    });
}

void frmInput::ShowError(const QString& context, const QString& numberText, const QString& description)
{
    orvanta::ShowError(m_desktop, this, context, numberText, description);
}

void frmInput::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (m_centred) return;
    m_centred = true;
    if (QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

void frmInput::btnExit_Click()
{
    close();
}

void frmInput::mnuExit_Click()
{
    btnExit_Click();
}

void frmInput::closeEvent(QCloseEvent* event)
{
    // The close box ends the program just like Exit.
    unload();
    event->accept();
}

void frmInput::unload()
{
    if (m_unloaded) return;
    m_unloaded = true;
    m_calc.Regression.reset();
    if (m_about) {
        QWidget* about = m_about;
        m_about = nullptr;
        about->close();
        about->deleteLater();
    }
    if (m_build) {
        QWidget* build = m_build;
        m_build = nullptr;
        build->close();
        build->deleteLater();
    }
}

void frmInput::btnCalculate_Click()
{
    const std::string sep = DecimalSeparator();
    std::optional<ListingWriter> listing;
    const auto error = CatchHandlerError([&] {
        // 1. Input checks: a failed one shows its message and changes nothing.
        const DimensionInput input =
            ReadDimensions(m_txtDiameter->text().toStdString(), m_txtDepth->text().toStdString(), sep);
        if (input.verdict != DimensionVerdict::Accepted) {
            const bool missing = input.verdict == DimensionVerdict::NotNumbers;
            m_desktop.messageBox(this, QString::fromUtf8(DimensionMessage(input.verdict)),
                                 missing ? QString::fromUtf8(kMissingDataTitle) : QString());
            return;
        }

        // 2. The run begins.
        m_calculating = true;
        m_picture1->setToolTipText(QString());
        ScreenPointer::setHourglass();

        // 3. The dimensions go into the bars, whose Change handlers copy them into the boxes;
        // Calculating keeps them from starting another run.
        m_calc.Diameter = input.diameter;
        m_calc.Depth = input.depth;
        m_hscDepth->setValue(input.depth);
        m_hscDiameter->setValue(input.diameter);

        // 4. The controls a run makes usable.
        m_hscDepth->setEnabled(true);
        m_hscDiameter->setEnabled(true);
        m_hscSegments->setEnabled(true);
        m_label5->setEnabled(true);
        m_label4->setEnabled(true);
        m_lblPoints->setBackColor(colours::kWhite);
        m_lblPoints->setEnabled(true);

        // 5. Listing and plot are filled out of sight: their repaints are held back until
        // both are complete. (Hiding would do the same at the cost of a relayout and, on X,
        // a pointer query at each show.)
        m_text1->setUpdatesEnabled(false);
        m_picture1->setUpdatesEnabled(false);
        preparePlot(*m_picture1);

        // 6. The fit, the scale and the focal length.
        CreateFit(m_calc);
        ComputeMaxDimension(m_calc);
        setPlotScale(*m_picture1, m_calc.MaxDimension);
        ComputeFocalLength(m_calc);
        m_lblFocalLength->setCaption(QString::fromStdString(Format0_00(m_calc.FocalLength, sep)));
        m_lblFocalLength->setBackColor(colours::kWhite);
        printFocalLength(*m_picture1, m_calc.FocalLength, sep);

        // 7. The listing's header; the column width comes from the box texts as the bars
        // left them.
        listing.emplace(m_calc, m_txtDiameter->text().toStdString(), m_txtDepth->text().toStdString(), sep);

        // 8. The samples, each with its row; then the dish as one polyline through them.
        const auto segments = static_cast<std::int16_t>(m_hscSegments->Value());
        ComputeXStep(m_calc, segments);
        listing->reserveRows(2 * static_cast<std::size_t>(segments) + 2);
        drawFocusAndFitPoints(*m_picture1, m_calc);
        SampleCurve(m_calc, [&](float x, double y) { listing->addRow(x, y); });
        drawDishPolyline(*m_picture1, m_calc);

        // 9. The total length, put in front of the listing.
        SumSegmentLengths(m_calc);
        listing->finish(m_calc.TotalLength);
        setListing(listing->text());

        // 10. The window's after-a-run state.
        m_btnSave->setEnabled(true);
        finishPlot(*m_picture1);
        m_mnuFileView->setEnabled(true);
        m_mnuFileLinearDistanceTotal->setEnabled(true);
        for (QAction* item : m_mnuBuildItems) item->setEnabled(true);
        m_calculating = false;
        m_picture2->hide();
        m_text1->setUpdatesEnabled(true);
        m_text1->show();
        m_calcDone = true;
        m_lastRun = {m_calc.Diameter, m_calc.Depth, 2 * segments};
        if (m_build) m_build->setDish(m_lastRun.diameter, m_lastRun.depth, m_lastRun.segments);
        ScreenPointer::setDefault();
    });
    if (!error) return;
    // Text1 keeps what was written of the listing, as the plot keeps what was drawn.
    if (listing) setListing(listing->text());
    ScreenPointer::setDefault();
    m_text1->setUpdatesEnabled(true);
    m_text1->show();
    m_picture1->setUpdatesEnabled(true);
    m_picture1->show();
    m_calcDone = false;
    m_calculating = false;
    ShowError(QStringLiteral("btnCalculate_Click"), QString::number(error->number), error->description);
}

void frmInput::setListing(const std::string& listing)
{
    // The editor keeps lines, not line ends; Text1Contents joins them with CR LF again.
    QString text = QString::fromStdString(listing);
    text.remove(QLatin1Char('\r'));
    m_text1->setPlainText(text);
}

void frmInput::txtDiameter_KeyPress(int& keyAscii)
{
    CheckEnterKey(*m_txtDiameter, *m_txtDepth, *m_btnCalculate, keyAscii);
    if (keyAscii == 13) keyAscii = 0;
}

void frmInput::txtDepth_KeyPress(int& keyAscii)
{
    CheckEnterKey(*m_txtDiameter, *m_txtDepth, *m_btnCalculate, keyAscii);
    if (keyAscii == 13) keyAscii = 0;
}

void frmInput::hscDiameter_Change()
{
    m_txtDiameter->setText(QString::number(m_hscDiameter->Value()));
    if (!m_calculating) btnCalculate_Click();
}

void frmInput::hscDepth_Change()
{
    m_txtDepth->setText(QString::number(m_hscDepth->Value()));
    if (!m_calculating) btnCalculate_Click();
}

void frmInput::hscSegments_Change()
{
    m_lblPoints->setCaption(QString::number(2 * m_hscSegments->Value()));
    if (!m_txtDiameter->text().isEmpty() && !m_txtDepth->text().isEmpty() && !m_calculating)
        btnCalculate_Click();
}

void frmInput::Picture1_MouseMove(float x, float /*y*/)
{
    m_hover.onMouseMove(*m_picture1, m_calc, m_calcDone, x, DecimalSeparator());
}

bool frmInput::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseMove
        && (watched == m_text1 || watched == m_text1->viewport() || watched == m_frame1 || watched == m_frame2
            || watched == centralWidget()))
        m_hover.clear(*m_picture1);
    return QMainWindow::eventFilter(watched, event);
}

QString frmInput::Text1Contents() const
{
    QString text = m_text1->toPlainText();
    text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return text;
}

void frmInput::btnSave_Click()
{
    RunWithErrorBox(m_desktop, this, QStringLiteral("btnSave_Click"), [this] {
        SaveListing(m_desktop, this, m_txtDiameter->text(), m_txtDepth->text(), Text1Contents(),
                    m_lastFolder);
    });
}

void frmInput::mnuFileView_Click()
{
    // The menu item is enabled only once a run has created the fit.
    if (!m_calc.Regression) return;
    RegressionObject& fit = *m_calc.Regression;
    const std::string sep = DecimalSeparator();
    m_desktop.messageBox(
        this, QString::fromStdString(CoefficientsMessage(fit.Coeff(2), fit.Coeff(1), fit.Coeff(0), sep)),
        QString());
}

void frmInput::mnuFileLinearDistanceTotal_Click()
{
    m_desktop.messageBox(this,
                         QString::fromStdString(LengthMessage(m_lblPoints->Caption().toStdString(),
                                                              m_calc.TotalLength, DecimalSeparator())),
                         QString());
}

void frmInput::mnuFileWebsites_Click()
{
    // The photograph is rendered on first use, so the start does not pay for it.
    if (!m_picture3->hasPicture())
        m_picture3->setPicture(
            picture(QStringLiteral("dish-antenna"), QSize(458, 326), qApp->devicePixelRatio()));
    m_picture3->raise();
    m_picture3->move(twipsToPixels(30), twipsToPixels(60));
    m_picture3->show();
}

void frmInput::btnDone_Click()
{
    m_picture3->hide();
}

void frmInput::lblParabolaSites_Click(int index)
{
    OpenUrlInBrowser(m_desktop, QString::fromUtf8(WebSites().at(static_cast<std::size_t>(index)).address));
}

void frmInput::mnuAboutAbout_Click()
{
    frmAbout::open(m_about, *this, m_desktop);
}

MainPanel frmInput::inputPanel() const
{
    // From the window's frame on the left to the plot, the frame's whole height.
    const QRect frame = frameGeometry();
    const int plot = m_picture1->mapToGlobal(QPoint(0, 0)).x();
    return {QRect(frame.topLeft(), QPoint(plot - 1, frame.bottom())),
            QRect(m_frame2->mapToGlobal(QPoint(0, 0)), m_frame2->size())};
}

void frmInput::mnuBuild_Click(frmBuild::Page page)
{
    // The items are enabled only once a run has completed; a failed run since then may
    // have left m_calc half filled, so the dish is the last completed run's.
    frmBuild::open(m_build, *this, inputPanel(), m_desktop, m_lastRun.diameter, m_lastRun.depth,
                   m_lastRun.segments, page);
}

}  // namespace orvanta
