/*
 * Drives the calculator window the way a user would, through typed text, buttons, scroll bars,
 * keys and menu items, and compares what it shows with a listing computed directly by the core.
 * Each test gets a new window from init() and loses it in cleanup(), so no run carries over from
 * one test or data row to the next. Messages are not looked for on screen but read back from the
 * desktop object's list. The checks fall into three outcomes of a run: completed, refused by the
 * input check with nothing changed, and stopped by an error after the run has begun.
 */
#include "WindowDriver.h"
#include "WorkedExample.h"

#include "app/main-window/Module1.h"
#include "app/toolkit/Label.h"
#include "app/toolkit/ScreenPointer.h"
#include "base/RuntimeError.h"
#include "dish/CoordinateListing.h"
#include "dish/DishComputation.h"
#include "dish/InputChecks.h"
#include "dish/ResultMessages.h"
#include "plot/DrawingSurface.h"

#include <QAction>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QScrollBar>
#include <QTest>
#include <QKeyEvent>
#include <QElapsedTimer>

using namespace orvanta;
using orvanta::test::WindowDriver;

namespace {

// Decoded once here because the message constants are byte strings, while the recorded messages
// are compared as QString.
const QString kMissingData = QString::fromUtf8(kMissingDataMessage);
const QString kUpperLimit = QString::fromUtf8(kUpperLimitMessage);

// The listing of the same run computed by the core alone.
QString coreListing(int diameter, int depth, int segments, const QString& diameterText,
                    const QString& depthText)
{
    // The core takes the segment count as a 16-bit value, so segments must fit in that range; the
    // largest passed in these tests is 500.
    const DishCalculation calc = ComputeDish(diameter, depth, static_cast<std::int16_t>(segments));
    // The box texts are passed besides the numbers because the text of a box, not its value, sets
    // the listing's column width. Callers must give the text as it stands after the run, for
    // example "12" when "12.5" was typed.
    return QString::fromStdString(
        BuildCoordinateListing(calc, diameterText.toStdString(), depthText.toStdString(), "."));
}

}  // namespace

// QTest runs the private slots in the order they are declared. A slot ending in _data fills the
// table for the slot it is named after, which then runs once for each row, and init() and
// cleanup() are called around every such row.
class CalculationTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void completedRun_data();
    void completedRun();
    void runSteps();
    void secondRunReplacesFirst();

    void inputCheck_data();
    void inputCheck();
    void errorPath_data();
    void errorPath();

    void enterKey_data();
    void enterKey();
    void anyTextCanBeTyped();
    void oddTexts_data();
    void oddTexts();
    void longestBoxText();
    void barsAtTheirEnds();
    void tabLeavesTheListing();
    void tabSkipsWhatIsCovered_data();
    void tabSkipsWhatIsCovered();
    void listingBarThumbReadsAsThumb();

    void dimensionBarRuns_data();
    void dimensionBarRuns();
    void barClick_data();
    void barClick();
    void segmentBar();
    void dimensionBarWithOtherBoxNotANumber();

    void coefficientsMessage();
    void lengthMessage();
    void messagesNeedARun();

private:
    // Owns the window and the desktop object for one row; set in init() and released in cleanup().
    std::unique_ptr<WindowDriver> m_driver;
    // The raw pointer is only good while m_driver is set, so a test must not keep it beyond its
    // own body.
    frmInput* w() const { return m_driver->window.get(); }
    test::FakeDesktop& desktop() const { return *m_driver->desktop; }
};

// A failed check here makes QTest skip the test function for that row, so the tests can take a
// shown window for granted.
void CalculationTest::init()
{
    // Set before the window is built, because a QLocale object takes the default at the moment it
    // is constructed. The expected texts use a point as decimal separator, which a machine's own
    // locale might not.
    QLocale::setDefault(QLocale::c());
    m_driver = std::make_unique<WindowDriver>();
    QVERIFY(m_driver->show());
}

// QVERIFY and QCOMPARE leave the test function at the first failure, so the window is released
// here, where QTest comes in either case.
void CalculationTest::cleanup()
{
    m_driver.reset();
}

void CalculationTest::completedRun_data()
{
    QTest::addColumn<QString>("diameterText");
    QTest::addColumn<QString>("depthText");
    QTest::addColumn<int>("segments");
    QTest::addColumn<int>("diameter");
    QTest::addColumn<int>("depth");
    QTest::addColumn<QString>("focal");
    QTest::addColumn<int>("samples");
    QTest::addColumn<QString>("listing");  // empty: compare with the core only

    // Used by two rows: the one typed plainly and the one with blanks, whose box is rewritten to
    // "36" and so must give the very same listing.
    const QString worked = QString::fromLatin1(orvanta::test::kWorkedListing36x9);
    // The focal length is diameter squared over 16 times depth: 36 * 36 / (16 * 9) = 9.00. N = 2
    // gives 2 * 2 + 1 = 5 samples.
    QTest::newRow("36 x 9, N = 2") << "36"
                                   << "9" << 2 << 36 << 9 << "9.00" << 5 << worked;
    // At N = 500 the expected count is 1002, one more than 2 * 500 + 1. The smaller N in this
    // table follow 2N + 1 exactly, so don't replace the column by that formula.
    QTest::newRow("36 x 9, N = 500") << "36"
                                     << "9" << 500 << 36 << 9 << "9.00" << 1002 << "";
    QTest::newRow("five digits, N = 500") << "32766"
                                          << "100" << 500 << 32766 << 100 << "671006.72" << 1002 << "";
    // Deeper than it is wide, so the depth and not the diameter decides the plot's scale: 1.2 * 30
    // = 36. The focal length is 100 / 480, shown as 0.21.
    QTest::newRow("deep dish") << "10"
                               << "30" << 8 << 10 << 30 << "0.21" << 17 << "";
    QTest::newRow("shallow dish") << "100"
                                  << "1" << 8 << 100 << 1 << "625.00" << 17 << "";
    // The bars rewrite a box whose value they change, so the column width follows.
    QTest::newRow("12.5 is used as 12") << "12.5"
                                        << "9" << 8 << 12 << 9 << "1.00" << 17 << "";
    QTest::newRow("blanks around") << "  36 "
                                   << " 9" << 2 << 36 << 9 << "9.00" << 5 << worked;
    // 32766 is the largest value accepted in either box; inputCheck() has the refused neighbour
    // 32767. The focal length 32766 / 16 = 2047.875 is shown rounded up to 2047.88.
    QTest::newRow("upper limit itself") << "32766"
                                        << "32766" << 1 << 32766 << 32766 << "2047.88" << 3 << "";
}

// Checks everything a completed run leaves behind: boxes, bars, stored result, listing, labels,
// enabled controls and the plot's state.
void CalculationTest::completedRun()
{
    QFETCH(QString, diameterText);
    QFETCH(QString, depthText);
    QFETCH(int, segments);
    QFETCH(int, diameter);
    QFETCH(int, depth);
    QFETCH(QString, focal);
    QFETCH(int, samples);
    QFETCH(QString, listing);

    m_driver->calculate(diameterText, depthText, segments);

    QVERIFY(desktop().messages.isEmpty());
    // The boxes are compared with the numbers used, not with the typed text, since a bar whose
    // value changes writes that value back to its box.
    QCOMPARE(w()->txtDiameter()->text(), QString::number(diameter));
    QCOMPARE(w()->txtDepth()->text(), QString::number(depth));
    QCOMPARE(w()->hscDiameter()->Value(), diameter);
    QCOMPARE(w()->hscDepth()->Value(), depth);
    QCOMPARE(w()->calculation().SampleCount, samples);

    const QString text = w()->Text1Contents();
    QCOMPARE(text, coreListing(diameter, depth, segments, QString::number(diameter), QString::number(depth)));
    // Each sample takes one line and the rest of the listing adds four line ends, so five samples
    // give 9.
    QCOMPARE(text.count(QStringLiteral("\r\n")), samples + 4);
    if (!listing.isEmpty()) {
        QCOMPARE(text, listing);
        // Pins the length of the worked listing, line ends counted as two characters each, so a
        // change to the constant itself is noticed too.
        QCOMPARE(text.size(), 184);
    }

    QCOMPARE(w()->lblFocalLength()->Caption(), focal);
    QCOMPARE(w()->lblFocalLength()->BackColor(), 0xFFFFFFu);
    // The label counts straight segments over the whole width, N on each side of the axis, so N =
    // 2 shows 4.
    QCOMPARE(w()->lblPoints()->Caption(), QString::number(2 * segments));
    QCOMPARE(w()->lblPoints()->BackColor(), 0xFFFFFFu);

    // The window after a run.
    QVERIFY(w()->CalcDone());
    QVERIFY(!w()->Calculating());
    QVERIFY(!ScreenPointer::isHourglass());
    for (QWidget* c :
         std::initializer_list<QWidget*> {w()->hscDiameter(), w()->hscDepth(), w()->hscSegments(),
                                          w()->Label4(), w()->Label5(), w()->lblPoints(), w()->btnSave()})
        QVERIFY2(c->isEnabled(), qPrintable(c->objectName()));
    QVERIFY(w()->mnuFileView()->isEnabled());
    QVERIFY(w()->mnuFileLinearDistanceTotal()->isEnabled());
    QVERIFY(w()->Text1()->isVisible());
    QVERIFY(w()->Picture1()->isVisible());
    QVERIFY(!w()->Picture2()->isVisible());
    // After a run the start picture is gone from Picture1 and drawing is no longer kept, which is
    // the state the hover readout works in.
    QVERIFY(!w()->Picture1()->AutoRedraw());
    QVERIFY(!w()->Picture1()->hasPicture());
    QVERIFY(w()->Picture1()->ToolTipText().isEmpty());
    // The plot is scaled to the larger dimension plus a fifth: 36 x 9 gives 1.2 * 36 = 43.2. The
    // cast keeps both sides float, as QCOMPARE needs matching types and compares floats with a
    // tolerance.
    QCOMPARE(w()->Picture1()->ScaleWidth(), static_cast<float>(1.2 * std::max(diameter, depth)));
}

// The run's own scroll-bar assignments come after the flag, the tooltip and the hourglass,
// and before the controls are enabled and the picture and listing are hidden.
void CalculationTest::runSteps()
{
    // The append() below fills these fields by position, so their order must match the order of
    // the values there. Each default is the opposite of what the test expects.
    struct Seen {
        bool calculating = false;
        bool hourglass = false;
        bool tipEmpty = false;
        bool barsEnabled = true;
        bool picture1Visible = false;
        QString depthBox;
    };
    QList<Seen> seen;
    // Samples the window from inside the run, at the moment the depth bar is assigned. Qt calls
    // slots in the order they were connected, so this one comes after the window's own handler and
    // already sees the rewritten depth box.
    connect(w()->hscDepth(), &HScrollBar::Change, this, [&] {
        seen.append({w()->Calculating(), ScreenPointer::isHourglass(),
                     w()->Picture1()->ToolTipText().isEmpty(), w()->hscDepth()->isEnabled(),
                     w()->Picture1()->isVisible(), w()->txtDepth()->text()});
    });
    QSignalSpy listingWrites(w()->Text1(), &QPlainTextEdit::textChanged);
    QSignalSpy diameterChanges(w()->hscDiameter(), &HScrollBar::Change);

    // The 9.4 is there to make the bar's value differ from the typed text: the box must read "9"
    // by the time the slot above looks at it.
    m_driver->calculate(QStringLiteral("36"), QStringLiteral("9.4"));

    // One entry means the run assigned the depth bar a new value once; a second entry would mean a
    // nested run or a repeated assignment.
    QCOMPARE(seen.size(), 1);
    QVERIFY(seen[0].calculating);
    QVERIFY(seen[0].hourglass);
    QVERIFY(seen[0].tipEmpty);
    QVERIFY(!seen[0].barsEnabled);
    QVERIFY(seen[0].picture1Visible);
    QCOMPARE(seen[0].depthBox, QStringLiteral("9"));
    QCOMPARE(diameterChanges.count(), 1);
    // Both bars changed inside the run, yet the listing was written by one run only.
    QCOMPARE(listingWrites.count(), 1);
    QVERIFY(w()->CalcDone());
}

// A second run must replace the fit, the listing and the labels without anything left of the
// first. The segment count stays at 2 because only the boxes are entered again.
void CalculationTest::secondRunReplacesFirst()
{
    m_driver->calculate(QStringLiteral("36"), QStringLiteral("9"), 2);
    const auto first = w()->calculation().Regression;
    // Goes through enter() and clickCalculate() rather than calculate(), so the segment bar is not
    // touched between the runs.
    m_driver->enter(QStringLiteral("20"), QStringLiteral("5"));
    m_driver->clickCalculate();
    QVERIFY(w()->calculation().Regression != first);
    QCOMPARE(w()->Text1Contents(), coreListing(20, 5, 2, QStringLiteral("20"), QStringLiteral("5")));
    // 20 * 20 / (16 * 5) = 5.00.
    QCOMPARE(w()->lblFocalLength()->Caption(), QStringLiteral("5.00"));
}

// Seven bad inputs, each tried on a new window and again after a completed run, because the state
// that must survive differs between the two.
void CalculationTest::inputCheck_data()
{
    QTest::addColumn<bool>("afterRun");
    QTest::addColumn<QString>("diameter");
    QTest::addColumn<QString>("depth");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("title");

    const QString missingTitle = QString::fromUtf8(kMissingDataTitle);
    for (bool afterRun : {false, true}) {
        const char* when = afterRun ? "after a run" : "first";
        QTest::addRow("%s: empty diameter", when) << afterRun << ""
                                                  << "9" << kMissingData << missingTitle;
        QTest::addRow("%s: empty depth", when) << afterRun << "36"
                                               << "" << kMissingData << missingTitle;
        QTest::addRow("%s: letters", when) << afterRun << "abc"
                                           << "9" << kMissingData << missingTitle;
        // "1e2" would be 100 to many number parsers; the input check must treat the letter as
        // missing data.
        QTest::addRow("%s: exponent", when) << afterRun << "36"
                                            << "1e2" << kMissingData << missingTitle;
        QTest::addRow("%s: diameter too large", when) << afterRun << "32767"
                                                      << "9" << kUpperLimit << "";
        QTest::addRow("%s: depth too large", when) << afterRun << "36"
                                                   << "40000" << kUpperLimit << "";
        // The whole part is within the limit, but 32766.51 rounds to 32767 and has to be refused.
        QTest::addRow("%s: rounds above the limit", when) << afterRun << "32766.51"
                                                          << "9" << kUpperLimit << "";
    }
}

// A refused input must leave the window exactly as it was. The state is recorded before the click
// and compared item by item afterwards, so a new piece of window state that a run changes belongs
// in both halves.
void CalculationTest::inputCheck()
{
    QFETCH(bool, afterRun);
    QFETCH(QString, diameter);
    QFETCH(QString, depth);
    QFETCH(QString, message);
    QFETCH(QString, title);

    if (afterRun) m_driver->calculate(QStringLiteral("20"), QStringLiteral("5"));
    const QString listing = w()->Text1Contents();
    const QString focal = w()->lblFocalLength()->Caption();
    const bool calcDone = w()->CalcDone();
    const int diameterBar = w()->hscDiameter()->Value();
    const int depthBar = w()->hscDepth()->Value();
    const bool barsEnabled = w()->hscDiameter()->isEnabled();
    // copy() gives the image its own pixels, so later drawing on the surface cannot reach the
    // saved one.
    const QImage plot = w()->Picture1()->persistentImage().copy();
    const QString tip = w()->Picture1()->ToolTipText();

    m_driver->enter(diameter, depth);
    m_driver->clickCalculate();

    QCOMPARE(desktop().messages.size(), 1);
    QCOMPARE(desktop().messages[0].text, message);
    QCOMPARE(desktop().messages[0].title, title);
    // Nothing at all changed.
    QCOMPARE(w()->txtDiameter()->text(), diameter);
    QCOMPARE(w()->txtDepth()->text(), depth);
    QCOMPARE(w()->Text1Contents(), listing);
    QCOMPARE(w()->lblFocalLength()->Caption(), focal);
    // A refusal comes before the run clears its flag, so the results of an earlier run still count
    // as valid. An error during the run differs here: see errorPath().
    QCOMPARE(w()->CalcDone(), calcDone);
    QVERIFY(!w()->Calculating());
    QCOMPARE(w()->hscDiameter()->Value(), diameterBar);
    QCOMPARE(w()->hscDepth()->Value(), depthBar);
    QCOMPARE(w()->hscDiameter()->isEnabled(), barsEnabled);
    QCOMPARE(w()->Picture1()->ToolTipText(), tip);
    QCOMPARE(w()->Picture1()->persistentImage(), plot);
    // Picture2 covers the plot until the first completed run and a refusal must not take it away.
    QCOMPARE(w()->Picture2()->isVisible(), !afterRun);
    QVERIFY(!ScreenPointer::isHourglass());
}

// These inputs pass as numbers and are not above the limit, but cannot be stored in the bars. The
// depthBar column tells how far the run got before it failed.
void CalculationTest::errorPath_data()
{
    QTest::addColumn<bool>("afterRun");
    QTest::addColumn<QString>("diameter");
    QTest::addColumn<QString>("depth");
    QTest::addColumn<int>("number");
    QTest::addColumn<int>("depthBar");  // after the run; -1: unchanged

    for (bool afterRun : {false, true}) {
        const char* when = afterRun ? "after a run" : "first";
        // The depth bar is assigned first, so a good depth is stored before the diameter fails.
        QTest::addRow("%s: diameter 0", when) << afterRun << "0"
                                              << "7" << err::InvalidPropertyValue << 7;
        QTest::addRow("%s: diameter -5", when) << afterRun << "-5"
                                               << "7" << err::InvalidPropertyValue << 7;
        QTest::addRow("%s: depth 0", when) << afterRun << "36"
                                           << "0" << err::InvalidPropertyValue << -1;
        // 0.5 rounds to 0, which lies below the bar's lowest value of 1, so it fails in the same
        // way as a typed 0.
        QTest::addRow("%s: rounds to 0", when) << afterRun << "36"
                                               << "0.5" << err::InvalidPropertyValue << -1;
        // -40000 fits in 32 bits but not in 16, so it only fails when the diameter bar is
        // assigned, after the depth 7 has been stored.
        QTest::addRow("%s: below 16 bits", when) << afterRun << "-40000"
                                                 << "7" << err::Overflow << 7;
        // One below the smallest 16-bit number, -32768. The depth itself fails here, so its bar
        // keeps the earlier value.
        QTest::addRow("%s: depth below 16 bits", when) << afterRun << "36"
                                                       << "-32769" << err::Overflow << -1;
        // Too large for 32 bits, and expected to fail before either bar is assigned: the good
        // depth 7 is not stored. The result is an overflow error and not the upper limit message.
        QTest::addRow("%s: 10 to the 20", when) << afterRun << "100000000000000000000"
                                                << "7" << err::Overflow << -1;
        // One below the smallest 32-bit number, -2147483648.
        QTest::addRow("%s: beyond 32 bits", when) << afterRun << "36"
                                                  << "-2147483649" << err::Overflow << -1;
    }
}

// An error stops a run half way, so unlike a refused input it may leave traces: the done flag is
// cleared and the depth may already be stored. The test fixes which traces are allowed and then
// shows that a good run still works.
void CalculationTest::errorPath()
{
    QFETCH(bool, afterRun);
    QFETCH(QString, diameter);
    QFETCH(QString, depth);
    QFETCH(int, number);
    QFETCH(int, depthBar);

    if (afterRun) m_driver->calculate(QStringLiteral("20"), QStringLiteral("5"));
    const QString listing = w()->Text1Contents();
    const int depthBefore = w()->hscDepth()->Value();
    const int diameterBefore = w()->hscDiameter()->Value();

    m_driver->enter(diameter, depth);
    m_driver->clickCalculate();

    QCOMPARE(desktop().messages.size(), 1);
    QCOMPARE(desktop().messages[0].title, QStringLiteral("Error"));
    QCOMPARE(desktop().messages[0].text,
             ErrorMessageText(QString::number(number), QString::fromStdString(standardDescription(number))));

    // Cleared even when an earlier run had completed, although that run's listing is still in the
    // box.
    QVERIFY(!w()->CalcDone());
    QVERIFY(!w()->Calculating());
    QVERIFY(!ScreenPointer::isHourglass());
    QCOMPARE(w()->hscDiameter()->Value(), diameterBefore);
    // A negative depthBar means the failure came before the depth was stored. After a 20 x 5 run
    // the bar goes from 5 to 7 in the "diameter 0" row, but stays at 5 in the "depth 0" row.
    QCOMPARE(w()->hscDepth()->Value(), depthBar < 0 ? depthBefore : depthBar);
    if (depthBar >= 0) QCOMPARE(w()->txtDepth()->text(), QString::number(depthBar));
    // The diameter bar did not change, so nothing rewrote its box and the user sees the text that
    // failed.
    QCOMPARE(w()->txtDiameter()->text(), diameter);
    // Every failure comes before the plot and the listing are touched.
    QCOMPARE(w()->Text1Contents(), listing);
    // The start picture is still there when the first run fails; after a completed run it had
    // already been removed.
    QCOMPARE(w()->Picture1()->hasPicture(), !afterRun);

    // The step-6 controls stay as they were; Save and the result items too.
    QCOMPARE(w()->hscSegments()->isEnabled(), afterRun);
    QCOMPARE(w()->lblPoints()->isEnabled(), afterRun);
    QCOMPARE(w()->btnSave()->isEnabled(), afterRun);
    QCOMPARE(w()->mnuFileView()->isEnabled(), afterRun);
    // The error path shows the listing box; a failed first run leaves the focus chart in front.
    QVERIFY(w()->Text1()->isVisible());
    QVERIFY(w()->Picture1()->isVisible());
    QCOMPARE(w()->Picture2()->isVisible(), !afterRun);

    // The hover readout is off until the next completed run.
    m_driver->hover(w()->Picture1(), w()->Picture1()->toPixels(0, 0).toPoint());
    QCOMPARE(w()->Picture1()->transientCount(), 0);
    m_driver->enter(QStringLiteral("20"), QStringLiteral("5"));
    m_driver->clickCalculate();
    QVERIFY(w()->CalcDone());
    // Still the one message from the failed run, so the good run added none.
    QCOMPARE(desktop().messages.size(), 1);
}

void CalculationTest::enterKey_data()
{
    QTest::addColumn<bool>("inDepth");
    QTest::addColumn<QString>("diameter");
    QTest::addColumn<QString>("depth");
    QTest::addColumn<bool>("runs");

    for (bool inDepth : {false, true}) {
        const char* box = inDepth ? "txtDepth" : "txtDiameter";
        QTest::addRow("%s: two numbers", box) << inDepth << "36"
                                              << "9" << true;
        QTest::addRow("%s: 12.5 and 9", box) << inDepth << "12.5"
                                             << "9" << true;
        QTest::addRow("%s: empty diameter", box) << inDepth << ""
                                                 << "9" << false;
        QTest::addRow("%s: empty depth", box) << inDepth << "36"
                                              << "" << false;
        QTest::addRow("%s: letters", box) << inDepth << "36"
                                          << "nine" << false;
        // Enter only asks whether both are numbers; the run reports the limit.
        QTest::addRow("%s: too large", box) << inDepth << "36"
                                            << "32767" << true;
    }
}

// Enter in either box must act as a click on Calculate, but only when both boxes hold numbers.
// Both the main Return key and the keypad's Enter are pressed, hence two clicks for a row that
// runs.
void CalculationTest::enterKey()
{
    QFETCH(bool, inDepth);
    QFETCH(QString, diameter);
    QFETCH(QString, depth);
    QFETCH(bool, runs);

    m_driver->enter(diameter, depth);
    TextBox* box = inDepth ? w()->txtDepth() : w()->txtDiameter();
    QSignalSpy returned(box, &QLineEdit::returnPressed);
    QSignalSpy clicks(w()->btnCalculate(), &CommandButton::Click);
    box->setFocus();
    QTest::keyClick(box, Qt::Key_Return);
    QTest::keyClick(box, Qt::Key_Enter);

    QCOMPARE(returned.count(), 0);  // the key never reached the box
    QCOMPARE(clicks.count(), runs ? 2 : 0);
    QVERIFY(!box->text().contains(QLatin1Char('\n')));
    // Such a row does click Calculate, yet the run is refused, so clicks and completed runs have
    // to be judged apart.
    const bool limit = depth == QStringLiteral("32767");
    QCOMPARE(w()->CalcDone(), runs && !limit);
    if (!runs || limit) {
        QCOMPARE(desktop().messages.size(), runs ? 2 : 0);
        if (runs) QCOMPARE(desktop().messages[0].text, kUpperLimit);
    } else {
        QVERIFY(desktop().messages.isEmpty());
        // The diameter is read back from the box because the first of the two runs turns "12.5"
        // into "12". The 8 is the segment count of a new window, which this test leaves alone.
        QCOMPARE(w()->Text1Contents(), coreListing(w()->txtDiameter()->text().toInt(), depth.toInt(), 8,
                                                   w()->txtDiameter()->text(), depth));
    }
}

// The boxes filter nothing while typing; letters, signs and blanks go in unchanged and no message
// appears until a run is asked for.
void CalculationTest::anyTextCanBeTyped()
{
    const QString typed = QStringLiteral("a1 ,.-+x%");
    WindowDriver::type(w()->txtDiameter(), typed);
    WindowDriver::type(w()->txtDepth(), typed);
    QCOMPARE(w()->txtDiameter()->text(), typed);
    QCOMPARE(w()->txtDepth()->text(), typed);
    QVERIFY(desktop().messages.isEmpty());
}

// What a user might type: each text either runs, gets the missing-data message, or ends
// in the error box, and the window is ready for the next run.
void CalculationTest::oddTexts_data()
{
    QTest::addColumn<QString>("diameter");
    QTest::addColumn<QString>("depth");
    // Error numbers are positive, so the sign alone separates the three outcomes and oddTexts()
    // can test for below, equal to and above zero.
    QTest::addColumn<int>("outcome");  // 0 runs, -1 missing data, else the error number
    QTest::addColumn<QString>("diameterAfter");

    QTest::newRow("blanks only") << "   "
                                 << "9" << -1 << "   ";
    // Accepted as 1, and the box loses the point because the bar writes its own number back. The
    // plus sign and the leading zeros below disappear in the same way.
    QTest::newRow("trailing point") << "1."
                                    << "9" << 0 << "1";
    QTest::newRow("leading point") << ".5"
                                   << "9" << int(err::InvalidPropertyValue) << ".5";
    QTest::newRow("minus zero") << "-0"
                                << "9" << int(err::InvalidPropertyValue) << "-0";
    QTest::newRow("plus sign") << "+7"
                               << "9" << 0 << "7";
    // QChar::isDigit() is true for this character, but the input check takes only ASCII digits, so
    // it counts as missing data.
    QTest::newRow("arabic-indic digit") << QString(QChar(0x0663)) << "9" << -1 << QString(QChar(0x0663));
    QTest::newRow("fullwidth digits in depth") << "36" << QStringLiteral("\uFF13\uFF16") << -1 << "36";
    QTest::newRow("leading zeros") << "0036"
                                   << "9" << 0 << "36";
    QTest::newRow("sign alone") << "-"
                                << "9" << -1 << "-";
    QTest::newRow("two points") << "1.2.3"
                                << "9" << -1 << "1.2.3";
}

// Types both texts key by key, clicks Calculate, checks the outcome and then does an ordinary run
// to show that no text leaves the window stuck.
void CalculationTest::oddTexts()
{
    QFETCH(QString, diameter);
    QFETCH(QString, depth);
    QFETCH(int, outcome);
    QFETCH(QString, diameterAfter);

    // QTest types Latin-1 only; other characters arrive as a keyboard layout sends them.
    for (auto [box, text] : {std::pair {w()->txtDiameter(), diameter}, std::pair {w()->txtDepth(), depth}}) {
        // Typing an empty text leaves the box empty, so the key events below start from nothing.
        WindowDriver::type(box, QString());
        for (QChar c : text) {
            // ASCII digits carry their real key code, for example Key_0 + 7 for "7". The limit of
            // 128 keeps other digits out, since they have no such key; they are sent with key 0
            // and only their text, which is what the box inserts.
            QKeyEvent press(QEvent::KeyPress,
                            c.isDigit() && c.unicode() < 128 ? Qt::Key_0 + c.digitValue() : 0, Qt::NoModifier,
                            QString(c));
            QCoreApplication::sendEvent(box, &press);
        }
        // Makes sure that the box really took each character before the result of the run is
        // judged.
        QCOMPARE(box->text(), text);
    }
    m_driver->clickCalculate();
    QCOMPARE(w()->txtDiameter()->text(), diameterAfter);
    QVERIFY(!w()->Calculating());
    QVERIFY(!ScreenPointer::isHourglass());
    if (outcome == 0) {
        QVERIFY(desktop().messages.isEmpty());
        QVERIFY(w()->CalcDone());
    } else {
        QCOMPARE(desktop().messages.size(), 1);
        QCOMPARE(desktop().messages[0].title, outcome < 0 ? QString::fromUtf8(kMissingDataTitle) : "Error");
        if (outcome > 0)
            QVERIFY(desktop().messages[0].text.contains(QStringLiteral("Error Number %1 :").arg(outcome)));
        QVERIFY(!w()->CalcDone());
    }
    // Drops the message of the odd text so that the empty list below speaks for the good run
    // alone.
    desktop().clear();
    m_driver->enter(QStringLiteral("20"), QStringLiteral("5"));
    m_driver->clickCalculate();
    QVERIFY(desktop().messages.isEmpty());
    QVERIFY(w()->CalcDone());
}

// The box takes up to 32767 characters; a text that long that the bar leaves alone sets
// the listing's column width and must still run at the largest segment setting.
void CalculationTest::longestBoxText()
{
    m_driver->calculate(QStringLiteral("36"), QStringLiteral("9"), 500);
    // "36." takes three characters and zeros fill the rest, so the text is exactly as long as the
    // box allows and its value is still 36.
    const QString longText =
        QStringLiteral("36.") + QString(w()->txtDiameter()->maxLength() - 3, QLatin1Char('0'));
    // The bar already stands at 36 from the run above, so the next run does not change it and does
    // not shorten the box. Without that first run the text would be replaced by "36" and the test
    // would prove nothing.
    w()->txtDiameter()->setText(longText);
    QCOMPARE(w()->txtDiameter()->text().size(), w()->txtDiameter()->maxLength());
    QElapsedTimer timer;
    timer.start();
    m_driver->clickCalculate();
    QVERIFY(w()->CalcDone());
    QVERIFY2(timer.elapsed() < 10000, "a run with the longest box text took too long");
    QCOMPARE(w()->txtDiameter()->text(), longText);
    // 1002 samples plus four line ends make 1006 line breaks, and the text after the last one
    // counts as a block too: 1007.
    QCOMPARE(w()->Text1()->blockCount(), 1002 + 5);
    QVERIFY(desktop().messages.isEmpty());
}

// The keyboard takes the bars to their ends; each end runs once, a key past it runs nothing,
// and Calculate pressed again and again keeps giving the same listing.
void CalculationTest::barsAtTheirEnds()
{
    m_driver->calculate(QStringLiteral("36"), QStringLiteral("9"));
    // Each run writes the listing once, so counting the changes of its text counts the runs.
    QSignalSpy runs(w()->Text1(), &QPlainTextEdit::textChanged);
    struct Move {
        HScrollBar* bar;
        Qt::Key key;
    };
    // The order matters: the first three moves each change a bar and run once, to N = 500,
    // diameter 32766 and depth 1. The last three press on against those ends, where the value and
    // so the listing stay as they are.
    for (const Move& m :
         {Move {w()->hscSegments(), Qt::Key_End}, Move {w()->hscDiameter(), Qt::Key_End},
          Move {w()->hscDepth(), Qt::Key_Home}, Move {w()->hscDepth(), Qt::Key_Left},
          Move {w()->hscDiameter(), Qt::Key_Right}, Move {w()->hscSegments(), Qt::Key_Right}}) {
        m.bar->setFocus();
        QTest::keyClick(m.bar, m.key);
    }
    QCOMPARE(runs.count(), 3);
    QVERIFY(desktop().messages.isEmpty());
    QCOMPARE(w()->txtDiameter()->text(), QStringLiteral("32766"));
    QCOMPARE(w()->txtDepth()->text(), QStringLiteral("1"));
    QCOMPARE(w()->lblPoints()->Caption(), QStringLiteral("1000"));
    const QString listing = coreListing(32766, 1, 500, QStringLiteral("32766"), QStringLiteral("1"));
    QCOMPARE(w()->Text1Contents(), listing);

    for (int press = 0; press < 25; ++press) m_driver->clickCalculate();
    // Writing the same text again still signals a change, so each of the 25 clicks counts as a
    // run.
    QCOMPARE(runs.count(), 3 + 25);
    QVERIFY(desktop().messages.isEmpty());
    QCOMPARE(w()->Text1Contents(), listing);
    QVERIFY(w()->CalcDone());
}

// After a run the listing is in the tab chain; Tab must move on rather than type a tab.
void CalculationTest::tabLeavesTheListing()
{
    m_driver->calculate(QStringLiteral("36"), QStringLiteral("9"), 2);
    w()->activateWindow();
    // QApplication::focusWidget() is null while no window of the program is active, so the test
    // must wait before it looks at the focus.
    QVERIFY(QTest::qWaitForWindowActive(w()));
    w()->btnExit()->setFocus();
    QTest::keyClick(w()->btnExit(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), w()->Text1());
    QTest::keyClick(w()->Text1(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), w()->hscDepth());
    // A tab typed into the listing would show up here, even if the focus had moved on as well.
    QCOMPARE(w()->Text1Contents(), QString::fromLatin1(orvanta::test::kWorkedListing36x9));
}

void CalculationTest::tabSkipsWhatIsCovered_data()
{
    QTest::addColumn<QString>("diameter");  // for a first run; empty for none
    QTest::addColumn<bool>("linksPanel");
    // Object names, starting and ending with the same control, so a list of n names stands for n -
    // 1 presses of Tab.
    QTest::addColumn<QStringList>("stops");  // the focus round from btnExit on
    // A failed first run shows the listing, still behind the focus chart.
    QTest::newRow("after a failed first run")
        << "0" << false << QStringList {"btnExit", "txtDiameter", "txtDepth", "btnCalculate", "btnExit"};
    QTest::newRow("after a completed run")
        << "20" << false
        << QStringList {"btnExit",  "Text1",       "hscDepth",     "hscDiameter", "txtDiameter",
                        "txtDepth", "hscSegments", "btnCalculate", "btnSave",     "btnExit"};
    // The links panel covers every control but its own button.
    QTest::newRow("links panel shown") << "" << true << QStringList {"btnDone", "btnDone"};
}

// Walks the focus round forwards and then backwards and compares the object names met with the
// expected stops.
void CalculationTest::tabSkipsWhatIsCovered()
{
    QFETCH(QString, diameter);
    QFETCH(bool, linksPanel);
    QFETCH(QStringList, stops);
    if (!diameter.isEmpty()) {
        m_driver->calculate(diameter, QStringLiteral("5"));
        // A diameter of 0 ends in an error message that is not the subject of this test.
        desktop().messages.clear();
    }
    // The listing counts as visible after any attempted run, even when the chart still covers it.
    // That is why the focus order cannot go by visibility alone.
    QCOMPARE(w()->Text1()->isVisible(), !diameter.isEmpty());
    if (linksPanel) w()->mnuFileWebsites()->trigger();
    w()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w()));
    // The first stop is looked up by name, so the entries of the table must be the controls' exact
    // object names.
    w()->findChild<QWidget*>(stops.first())->setFocus();

    QStringList seen {QApplication::focusWidget()->objectName()};
    for (int i = 1; i < stops.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        seen << QApplication::focusWidget()->objectName();
    }
    QCOMPARE(seen, stops);
    // Backtab takes the same round backwards.
    QStringList back {seen.last()};
    for (int i = 1; i < stops.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        back.prepend(QApplication::focusWidget()->objectName());
    }
    QCOMPARE(back, stops);
}

// A listing longer than the box: the thumb at the top must read as the thumb.
void CalculationTest::listingBarThumbReadsAsThumb()
{
    m_driver->calculate(QStringLiteral("36"), QStringLiteral("9"), 100);
    QScrollBar* bar = w()->Text1()->verticalScrollBar();
    // Without a range to scroll there would be no thumb to measure; N = 100 gives far more lines
    // than the box shows.
    QVERIFY(bar->maximum() > 0);
    QCOMPARE(bar->value(), 0);
    const double thumb = test::scrollBarPartLightness(bar, QStyle::SC_ScrollBarSlider);
    // With the bar at its top, the trough lies below the thumb, which is the part that pages
    // forward.
    const double trough = test::scrollBarPartLightness(bar, QStyle::SC_ScrollBarAddPage);
    // The thumb must be darker than the trough by more than 20: a thumb at 100 needs a trough
    // above 120.
    QVERIFY2(thumb + 20 < trough, qPrintable(QStringLiteral("thumb %1, trough %2").arg(thumb).arg(trough)));
}

void CalculationTest::dimensionBarRuns_data()
{
    // Both values differ from the 36 x 9 run before, since a bar set to the value it already has
    // signals no change.
    QTest::addColumn<bool>("depthBar");
    QTest::addColumn<int>("value");
    QTest::newRow("diameter") << false << 125;
    QTest::newRow("depth") << true << 7;
}

// A bar moved after a run writes its box and runs once; the run's own assignments then
// change nothing and start nothing.
void CalculationTest::dimensionBarRuns()
{
    QFETCH(bool, depthBar);
    QFETCH(int, value);

    m_driver->calculate(QStringLiteral("36"), QStringLiteral("9"));
    QSignalSpy listingWrites(w()->Text1(), &QPlainTextEdit::textChanged);
    HScrollBar* bar = depthBar ? w()->hscDepth() : w()->hscDiameter();
    // The bar's handler starts the run by itself; Calculate is not clicked in this test.
    bar->setValue(value);

    const int diameter = depthBar ? 36 : value;
    const int depth = depthBar ? value : 9;
    QCOMPARE(listingWrites.count(), 1);
    QCOMPARE((depthBar ? w()->txtDepth() : w()->txtDiameter())->text(), QString::number(value));
    QCOMPARE(w()->Text1Contents(),
             coreListing(diameter, depth, 8, QString::number(diameter), QString::number(depth)));
    QVERIFY(w()->CalcDone());
    QVERIFY(!w()->Calculating());
    QVERIFY(desktop().messages.isEmpty());
}

void CalculationTest::barClick_data()
{
    // The sub-control is passed as an int and cast back in barClick(), so the table needs no
    // registered type for the enum.
    QTest::addColumn<int>("part");
    QTest::addColumn<QString>("diameter");
    QTest::newRow("right arrow") << int(QStyle::SC_ScrollBarAddLine) << "11";
    QTest::newRow("left arrow") << int(QStyle::SC_ScrollBarSubLine) << "9";
    // An arrow moves the diameter by 1 and the trough by a page of 10, so 10 becomes 11, 9 or 20.
    QTest::newRow("trough right of the thumb") << int(QStyle::SC_ScrollBarAddPage) << "20";
}

void CalculationTest::barClick()
{
    QFETCH(int, part);
    QFETCH(QString, diameter);

    m_driver->calculate(QStringLiteral("10"), QStringLiteral("5"));
    HScrollBar* bar = w()->hscDiameter();
    const QRect place = WindowDriver::barPart(bar, static_cast<QStyle::SubControl>(part));
    QVERIFY(place.isValid());
    QSignalSpy listingWrites(w()->Text1(), &QPlainTextEdit::textChanged);
    // A real click at the middle of the drawn part, so the test depends on where the style puts it
    // and not only on the bar's step values.
    QTest::mouseClick(bar, Qt::LeftButton, {}, place.center());

    QCOMPARE(w()->txtDiameter()->text(), diameter);
    QCOMPARE(listingWrites.count(), 1);
    QCOMPARE(w()->calculation().Diameter, diameter.toDouble());
    QCOMPARE(w()->Text1Contents(), coreListing(diameter.toInt(), 5, 8, diameter, QStringLiteral("5")));
}

// The segment bar always updates the count label, but recalculates only while both boxes are
// filled.
void CalculationTest::segmentBar()
{
    m_driver->calculate(QStringLiteral("36"), QStringLiteral("9"));
    QSignalSpy listingWrites(w()->Text1(), &QPlainTextEdit::textChanged);

    // With both boxes filled, a change recalculates with the new N.
    QTest::mouseClick(w()->hscSegments(), Qt::LeftButton, {},
                      WindowDriver::barPart(w()->hscSegments(), QStyle::SC_ScrollBarAddLine).center());
    // One step takes N from 8 to 9: 2 * 9 = 18 segments between 19 samples.
    QCOMPARE(w()->lblPoints()->Caption(), QStringLiteral("18"));
    QCOMPARE(listingWrites.count(), 1);
    QCOMPARE(w()->calculation().SampleCount, 19);

    // With a box emptied by hand, only the count follows.
    const QString listing = w()->Text1Contents();
    WindowDriver::type(w()->txtDepth(), QString());
    w()->hscSegments()->setValue(500);
    QCOMPARE(w()->lblPoints()->Caption(), QStringLiteral("1000"));
    // Still the one run from the click: the new N shows in the label while the listing keeps the
    // earlier result.
    QCOMPARE(listingWrites.count(), 1);
    QCOMPARE(w()->Text1Contents(), listing);
    QVERIFY(desktop().messages.isEmpty());
    QVERIFY(w()->CalcDone());
}

// Moving a dimension bar does start a run when the other box holds letters, and that run is
// refused with a message each time. Two moves therefore give two messages.
void CalculationTest::dimensionBarWithOtherBoxNotANumber()
{
    m_driver->calculate(QStringLiteral("36"), QStringLiteral("9"));
    WindowDriver::type(w()->txtDepth(), QStringLiteral("deep"));
    w()->hscDiameter()->setValue(40);
    w()->hscDiameter()->setValue(41);
    QCOMPARE(w()->txtDiameter()->text(), QStringLiteral("41"));
    QCOMPARE(desktop().messages.size(), 2);
    QCOMPARE(desktop().messages[1].text, kMissingData);
    // The refusal comes before the flag is cleared, so the first run still counts as done.
    QVERIFY(w()->CalcDone());
}

// The vertex lies at the origin, so b and c are 0 and a is the depth over the squared radius: 9 /
// (18 * 18) = 0.0277777777777778.
void CalculationTest::coefficientsMessage()
{
    m_driver->calculate(QStringLiteral("36"), QStringLiteral("9"));
    w()->mnuFileView()->trigger();
    QCOMPARE(desktop().messages.size(), 1);
    QCOMPARE(desktop().messages[0].title, QString());
    QCOMPARE(desktop().messages[0].text,
             QStringLiteral("The Equation for a Parabola is: \r\n\r\n\ty = a(x^2) + b(x) + c\r\n\r\n"
                            "The Coefficients describing this Parabola are:\r\n\r\n"
                            "\ta: 0.0277777777777778\r\n\tb: 0\r\n\tc: 0\r\n\r\n"
                            "The Equation for this Parabola is: \r\n\r\n"
                            "\ty = 0.0277777777777778(x^2) + 0(x) + 0"));

    // Each run's own fit.
    m_driver->enter(QStringLiteral("20"), QStringLiteral("5"));
    m_driver->clickCalculate();
    w()->mnuFileView()->trigger();
    QCOMPARE(desktop().messages.size(), 2);
    // 5 / (10 * 10) = 0.05, which shows that the message uses the latest fit and not the first
    // one.
    QVERIFY(desktop().messages[1].text.contains(QStringLiteral("\ta: 0.05\r\n")));
}

// The message joins two sources: the segment count from the label and the length from the stored
// result.
void CalculationTest::lengthMessage()
{
    m_driver->calculate(QStringLiteral("36"), QStringLiteral("9"), 2);
    w()->mnuFileLinearDistanceTotal()->trigger();
    QCOMPARE(desktop().messages.size(), 1);
    QCOMPARE(desktop().messages[0].title, QString());
    // With N = 2 the points lie 9 apart, at heights 9, 2.25, 0, 2.25 and 9. The two outer segments
    // are 11.25 long and the two inner ones about 9.277, together about 41.054.
    QCOMPARE(desktop().messages[0].text, QString::fromStdString(LengthMessage("4", 41.05397531527947, ".")));
    QVERIFY(desktop().messages[0].text.startsWith(
        QStringLiteral("This Parabola is made up of 4 straight-line segments.\r\n\r\n"
                       "If these segments were laid out in a straight line they would total 41.05 units")));

    // The count is the label's, the length the last run's.
    WindowDriver::type(w()->txtDiameter(), QString());
    w()->hscSegments()->setValue(8);
    w()->mnuFileLinearDistanceTotal()->trigger();
    QCOMPARE(desktop().messages.size(), 2);
    QCOMPARE(desktop().messages[1].text, QString::fromStdString(LengthMessage("16", 41.05397531527947, ".")));
}

// Before the first run there is no fit or length to report, so triggering either menu item must do
// nothing.
void CalculationTest::messagesNeedARun()
{
    w()->mnuFileView()->trigger();
    w()->mnuFileLinearDistanceTotal()->trigger();
    QVERIFY(desktop().messages.isEmpty());
}

// Supplies main() with an application object and runs the class. Since the class is declared in a
// source file and not in a header, its generated meta-object code has to be included after it.
QTEST_MAIN(CalculationTest)
#include "calculation.moc"
