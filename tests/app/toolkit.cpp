/*
 * Exercises the program's own controls and helpers one at a time, without its main window: scroll
 * bar, button, text box, label, wait cursor, pictures, error catching and fonts. The scroll bar
 * tests share a fixture that puts a bar in a shown window and records the value each Change
 * handler sees; they set a value or send keys and mouse events, then compare that record with the
 * bar's state. The other tests build their control on the spot and count its signals or measure
 * it. Where a test has a data function, QtTest runs it once per row, so column names and types
 * must match the QFETCH lines.
 */
#include "app/toolkit/CommandButton.h"
#include "ScrollBarParts.h"
#include "app/toolkit/ErrorBox.h"
#include "app/toolkit/HScrollBar.h"
#include "app/toolkit/InterfaceFonts.h"
#include "app/toolkit/Label.h"
#include "app/toolkit/ScreenPointer.h"
#include "app/toolkit/SvgPicture.h"
#include "app/toolkit/TextBox.h"
#include "base/RuntimeError.h"

#include <QDialog>
#include <QResource>
#include <QFontDatabase>
#include <QFontInfo>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdint>
#include <new>
#include <stdexcept>
#include <limits>

using namespace orvanta;

namespace {

// A bar as the main window sets it up, shown so that mouse and keys reach it.
struct BarFixture {
    // Declared before bar because members are initialised in this order and the bar takes the
    // window as its parent. The window deletes the bar, so nothing else may.
    QWidget window;
    HScrollBar* bar = new HScrollBar(&window);
    QList<int> seen;  // Value() as each Change handler saw it

    BarFixture(int min = 1, int max = 32766, int value = 4)
    {
        // Min and Max go in before the value, since a value outside them is refused with an
        // exception. The recorder is connected after the value is set, so the set-up itself is not
        // recorded.
        bar->setGeometry(10, 10, 200, 16);
        bar->setMin(min);
        bar->setMax(max);
        bar->setLargeChange(10);
        bar->setValue(value);
        QObject::connect(bar, &HScrollBar::Change, bar, [this] { seen.append(bar->Value()); });
        window.resize(220, 40);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }

    // The rectangle of one part of the bar as the current style lays it out, so tests can aim at
    // an arrow or the thumb without pixel positions of their own.
    QRect part(QStyle::SubControl sc) const { return test::scrollBarPart(bar, sc); }
};

}  // namespace

class ToolkitTest : public QObject {
    Q_OBJECT
private slots:
    void scrollBarAssignment_data();
    void scrollBarAssignment();
    void scrollBarRefusesValue_data();
    void scrollBarRefusesValue();
    void scrollBarNestedAssignment();
    void scrollBarKeyboard_data();
    void scrollBarKeyboard();
    void scrollBarMouse_data();
    void scrollBarMouse();
    void scrollBarDragChangesOnRelease();
    void scrollBarHeldArrowStopsAtModalBox();
    void scrollBarThumbReadsAsThumb_data();
    void scrollBarThumbReadsAsThumb();
    void scrollBarShowsFocus();

    void buttonPresses_data();
    void buttonPresses();
    void buttonIsNeverDefault();

    void textBoxKeyPress_data();
    void textBoxKeyPress();

    void labelClickOnRelease_data();
    void labelClickOnRelease();
    void labelAutoSize_data();
    void labelAutoSize();

    void hourglass();
    void picturesAsBuilt_data();
    void picturesAsBuilt();
    void handlerErrors_data();
    void handlerErrors();
    void realFontsFound();
};

void ToolkitTest::scrollBarAssignment_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<qint64>("assigned");
    QTest::addColumn<int>("changes");

    // Change depends on the value differing, not on an assignment being made: 4 to 4 is silent, 4
    // to 125 runs it once, and both ends of the range are allowed values.
    QTest::newRow("same value runs nothing") << 4 << qint64(4) << 0;
    QTest::newRow("differs") << 4 << qint64(125) << 1;
    QTest::newRow("down to Min") << 4 << qint64(1) << 1;
    QTest::newRow("up to Max") << 4 << qint64(32766) << 1;
    QTest::newRow("same at Max") << 32766 << qint64(32766) << 0;
}

void ToolkitTest::scrollBarAssignment()
{
    QFETCH(int, start);
    QFETCH(qint64, assigned);
    QFETCH(int, changes);

    BarFixture f(1, 32766, start);
    f.seen.clear();
    f.bar->setValue(assigned);
    // Synchronous: the handler has run, and seen the new value, when setValue returns.
    QCOMPARE(f.seen.size(), changes);
    // The record is looked at only if a change is expected, as first() needs a list that is not
    // empty.
    if (changes) QCOMPARE(f.seen.first(), int(assigned));
    QCOMPARE(f.bar->Value(), int(assigned));
}

void ToolkitTest::scrollBarRefusesValue_data()
{
    // Wider than the property itself, so that rows can hold numbers that fit neither 16 nor 32
    // bits and reach setValue whole.
    QTest::addColumn<qint64>("assigned");
    QTest::addColumn<int>("number");

    // Two refusals in a set order. A number outside -32768 to 32767 is an overflow, 6; one that
    // fits but lies outside 1 to 32766 is an invalid value, 380. Cutting to 16 bits before the
    // check would turn 32768 into -32768 and wrongly give 380.
    QTest::newRow("0 below Min") << qint64(0) << 380;
    QTest::newRow("-5 below Min") << qint64(-5) << 380;
    QTest::newRow("-32768 fits 16 bits") << qint64(-32768) << 380;
    QTest::newRow("32767 above Max") << qint64(32767) << 380;
    QTest::newRow("-32769 overflow") << qint64(-32769) << 6;
    QTest::newRow("32768 overflow") << qint64(32768) << 6;
    QTest::newRow("int32 min overflow") << qint64(std::numeric_limits<std::int32_t>::min()) << 6;
    QTest::newRow("beyond int32") << qint64(100000000000LL) << 6;
}

void ToolkitTest::scrollBarRefusesValue()
{
    QFETCH(qint64, assigned);
    QFETCH(int, number);

    BarFixture f(1, 32766, 12);
    f.seen.clear();
    try {
        f.bar->setValue(assigned);
        QFAIL("value accepted");
    } catch (const RuntimeError& e) {
        QCOMPARE(e.number(), number);
        if (number == 380)
            QCOMPARE(QString::fromStdString(e.description()), QStringLiteral("Invalid property value"));
        else
            QCOMPARE(QString::fromStdString(e.description()), QStringLiteral("Overflow"));
    }
    // A refused assignment changes nothing: the value is still 12 and no handler has run.
    QCOMPARE(f.bar->Value(), 12);
    QVERIFY(f.seen.isEmpty());
}

void ToolkitTest::scrollBarNestedAssignment()
{
    BarFixture f(1, 500, 8);
    f.seen.clear();
    // The first Change assigns another value; that runs its own Change inside the first.
    bool nested = false;
    // Connected after the fixture's recorder, and Qt calls handlers in the order they were
    // connected. So setValue(20) records 20 first, then this handler assigns 40, whose own Change
    // records 40. The other way round the recorder would read 40 both times.
    QObject::connect(f.bar, &HScrollBar::Change, f.bar, [&] {
        if (!nested) {
            // Set before the inner assignment, because that assignment calls this handler again
            // before it returns.
            nested = true;
            f.bar->setValue(40);
            f.bar->setValue(40);  // same value again: nothing
        }
    });
    f.bar->setValue(20);
    QCOMPARE(f.seen, (QList<int> {20, 40}));
    QCOMPARE(f.bar->Value(), 40);
}

void ToolkitTest::scrollBarKeyboard_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("expected");

    // All rows start at 50 in a range of 1 to 500: an arrow key moves by 1, a page key by the
    // LargeChange of 10, and Home and End go to the limits.
    QTest::newRow("Right goes up") << int(Qt::Key_Right) << 51;
    QTest::newRow("Left goes down") << int(Qt::Key_Left) << 49;
    QTest::newRow("PageDown") << int(Qt::Key_PageDown) << 60;
    QTest::newRow("PageUp") << int(Qt::Key_PageUp) << 40;
    QTest::newRow("Home") << int(Qt::Key_Home) << 1;
    QTest::newRow("End") << int(Qt::Key_End) << 500;
}

void ToolkitTest::scrollBarKeyboard()
{
    QFETCH(int, key);
    QFETCH(int, expected);

    BarFixture f(1, 500, 50);
    f.seen.clear();
    f.window.activateWindow();
    f.bar->setFocus();
    QTest::keyClick(f.bar, Qt::Key(key));
    QCOMPARE(f.bar->Value(), expected);
    // One key press gives one Change with the final value, even when Home or End jumps across the
    // range.
    QCOMPARE(f.seen, (QList<int> {expected}));
}

void ToolkitTest::scrollBarMouse_data()
{
    QTest::addColumn<int>("part");
    QTest::addColumn<int>("expected");

    QTest::newRow("right arrow") << int(QStyle::SC_ScrollBarAddLine) << 51;
    QTest::newRow("left arrow") << int(QStyle::SC_ScrollBarSubLine) << 49;
    QTest::newRow("trough right of thumb") << int(QStyle::SC_ScrollBarAddPage) << 60;
    QTest::newRow("trough left of thumb") << int(QStyle::SC_ScrollBarSubPage) << 40;
}

void ToolkitTest::scrollBarMouse()
{
    QFETCH(int, part);
    QFETCH(int, expected);

    // With 50 in a range of 1 to 100 the thumb sits near the middle, so there is trough to click
    // on both sides of it.
    BarFixture f(1, 100, 50);
    f.seen.clear();
    const QRect r = f.part(QStyle::SubControl(part));
    QVERIFY2(r.isValid(), "style has no such part");
    QTest::mouseClick(f.bar, Qt::LeftButton, {}, r.center());
    QCOMPARE(f.bar->Value(), expected);
    QCOMPARE(f.seen, (QList<int> {expected}));
}

void ToolkitTest::scrollBarDragChangesOnRelease()
{
    // Starting at 10 leaves the thumb near the left end, with room for the 60 pixels it is
    // dragged.
    BarFixture f(1, 100, 10);
    f.seen.clear();
    const QRect thumb = f.part(QStyle::SC_ScrollBarSlider);
    const QRect groove = f.part(QStyle::SC_ScrollBarGroove);
    QVERIFY(thumb.isValid() && groove.isValid());

    QPoint at = thumb.center();
    QTest::mousePress(f.bar, Qt::LeftButton, {}, at);
    for (int step = 0; step < 5; ++step) {
        at.rx() += 12;
        // Built by hand so that the move reports the left button as held; a scroll bar does not
        // follow a move without it.
        QMouseEvent move(QEvent::MouseMove, at, f.bar->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, {});
        QCoreApplication::sendEvent(f.bar, &move);
    }
    QVERIFY(f.bar->isSliderDown());
    QVERIFY(f.bar->sliderPosition() > 10);  // the thumb follows the pointer
    QVERIFY(f.seen.isEmpty());  // but nothing runs while dragging
    QCOMPARE(f.bar->Value(), 10);

    QTest::mouseRelease(f.bar, Qt::LeftButton, {}, at);
    QCOMPARE(f.seen.size(), 1);
    // The exact value depends on how long the style makes the groove, so the test asks only for a
    // rise, and for the one recorded value to be the final one.
    QVERIFY(f.bar->Value() > 10);
    QCOMPARE(f.seen.first(), f.bar->Value());
}

// A held arrow repeats; but once a Change handler opens a modal box the press is over, as
// the release goes to the box. Otherwise every repeat tick stacks another box on it.
void ToolkitTest::scrollBarHeldArrowStopsAtModalBox()
{
    BarFixture f(1, 100, 50);
    f.seen.clear();
    int boxes = 0;
    QObject::connect(f.bar, &HScrollBar::Change, f.bar, [&] {
        ++boxes;
        QDialog box(&f.window);
        // exec() runs an event loop of its own inside the Change handler, so repeat ticks could
        // arrive while the box is open. The timer closes it after 900 ms, as nobody is there to do
        // it.
        QTimer::singleShot(900, &box, &QDialog::accept);
        box.exec();
    });
    const QRect arrow = f.part(QStyle::SC_ScrollBarAddLine);
    QVERIFY(arrow.isValid());
    QTest::mousePress(f.bar, Qt::LeftButton, {}, arrow.center());
    // Past the box's close and a few repeat intervals after it.
    QTest::qWait(1500);
    QCOMPARE(boxes, 1);
    QCOMPARE(f.seen, (QList<int> {51}));
    QVERIFY(!f.bar->isSliderDown());
    // Ends the press on the test's side too, so that the second half starts with the button up.
    QTest::mouseRelease(f.bar, Qt::LeftButton, {}, arrow.center());

    // Without a box a held arrow still repeats.
    QObject::disconnect(f.bar, &HScrollBar::Change, f.bar, nullptr);
    QObject::connect(f.bar, &HScrollBar::Change, f.bar, [&f] { f.seen.append(f.bar->Value()); });
    f.seen.clear();
    QTest::mousePress(f.bar, Qt::LeftButton, {}, arrow.center());
    // The press itself accounts for one change; reaching three takes repeats.
    QTRY_VERIFY_WITH_TIMEOUT(f.seen.size() >= 3, 3000);
    QTest::mouseRelease(f.bar, Qt::LeftButton, {}, arrow.center());
    const int after = f.bar->Value();
    // Time for a few more repeats: a value that still moves after the release would show here.
    QTest::qWait(200);
    QCOMPARE(f.bar->Value(), after);
}

void ToolkitTest::scrollBarThumbReadsAsThumb_data()
{
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<int>("value");
    QTest::newRow("enabled, thumb at Min") << true << 1;
    QTest::newRow("enabled, thumb at Max") << true << 32766;
    QTest::newRow("disabled, thumb at Min") << false << 1;
    QTest::newRow("disabled, thumb at Max") << false << 32766;
}

void ToolkitTest::scrollBarThumbReadsAsThumb()
{
    QFETCH(bool, enabled);
    QFETCH(int, value);
    BarFixture f(1, 32766, value);
    f.bar->setEnabled(enabled);
    // At Min there is no trough to the left of the thumb, and at Max none to the right, so the
    // side that has one is measured.
    const QStyle::SubControl trough = value == 1 ? QStyle::SC_ScrollBarAddPage : QStyle::SC_ScrollBarSubPage;
    const double thumb = test::scrollBarPartLightness(f.bar, QStyle::SC_ScrollBarSlider);
    const double rest = test::scrollBarPartLightness(f.bar, trough);
    // Checked first because a negative thumb reading would otherwise pass the comparison below.
    QVERIFY(thumb >= 0 && rest >= 0);
    // The thumb must be darker than the trough by more than 20: 150 against 175 passes, 160
    // against 175 does not.
    QVERIFY2(thumb + 20 < rest, qPrintable(QStringLiteral("thumb %1, trough %2").arg(thumb).arg(rest)));
}

void ToolkitTest::scrollBarShowsFocus()
{
    BarFixture f;
    // Somewhere else for the focus to go, so that the first picture shows the bar without it. It
    // lies below the bar and covers none of it, and needs its own show() because the window is
    // already up.
    auto* other = new QWidget(&f.window);
    other->setFocusPolicy(Qt::StrongFocus);
    other->setGeometry(0, 30, 10, 10);
    other->show();
    other->setFocus();
    QTRY_VERIFY(other->hasFocus());
    const QImage without = f.bar->grab().toImage();
    f.bar->setFocus();
    QTRY_VERIFY(f.bar->hasFocus());
    const QImage with = f.bar->grab().toImage();
    // A frame in the highlight colour runs along the bar's edge.
    const QColor highlight = f.bar->palette().color(QPalette::Active, QPalette::Highlight);
    // Halfway along and one pixel down from the top, which is on the frame but away from the
    // arrows and corners.
    const QPoint edge(with.width() / 2, 1);
    QCOMPARE(with.pixelColor(edge), highlight);
    QVERIFY(without.pixelColor(edge) != highlight);
}

void ToolkitTest::buttonPresses_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("clicks");
    QTest::newRow("Return") << int(Qt::Key_Return) << int(Qt::NoModifier) << 1;
    // The keypad's Enter carries a modifier flag of its own, so the button cannot simply refuse
    // every key that has a modifier; Ctrl must be told apart from it.
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << 1;
    QTest::newRow("Space") << int(Qt::Key_Space) << int(Qt::NoModifier) << 1;
    QTest::newRow("Ctrl+Return is no press") << int(Qt::Key_Return) << int(Qt::ControlModifier) << 0;
    QTest::newRow("a letter") << int(Qt::Key_A) << int(Qt::NoModifier) << 0;
}

void ToolkitTest::buttonPresses()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, clicks);

    CommandButton button(QStringLiteral("&Calculate"));
    int seen = 0;
    QObject::connect(&button, &CommandButton::Click, &button, [&] { ++seen; });
    button.click();
    QCOMPARE(seen, 1);  // ran before click() returned

    button.resize(100, 26);
    button.show();
    QVERIFY(QTest::qWaitForWindowExposed(&button));
    button.setFocus();
    QTest::keyClick(&button, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    // The count runs on through the test: 1 from click(), then the row's 0 or 1 for the key, then
    // 1 for the mouse. For Ctrl+Return it stays at 1 here and ends at 2.
    QCOMPARE(seen, 1 + clicks);
    QTest::mouseClick(&button, Qt::LeftButton);
    QCOMPARE(seen, 2 + clicks);
}

void ToolkitTest::buttonIsNeverDefault()
{
    QDialog dialog;  // a dialog would make any push button an auto-default one
    auto* button = new CommandButton(QStringLiteral("OK"), &dialog);
    auto* edit = new TextBox(&dialog);
    edit->move(0, 40);
    int clicks = 0;
    QObject::connect(button, &CommandButton::Click, button, [&] { ++clicks; });
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    edit->setFocus();
    QVERIFY(!button->isDefault());
    QVERIFY(!button->autoDefault());
    // In a QDialog, Return in a line of text goes on to the dialog, which presses its default
    // button. No click here means the dialog has no such button to press.
    QTest::keyClick(edit, Qt::Key_Return);
    QCOMPARE(clicks, 0);
}

void ToolkitTest::textBoxKeyPress_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("discard");  // code the handler sets to 0
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<int>>("codes");

    // A discard of -1 matches no key code, so nothing is held back in these rows.
    QTest::newRow("nothing filtered") << "a1.-" << -1 << "a1.-" << QList<int> {'a', '1', '.', '-'};
    // The handler sees all four keys, but both a's are turned to 0 and never reach the text, which
    // leaves "bc".
    QTest::newRow("letter discarded") << "abca" << int('a') << "bc" << QList<int> {'a', 'b', 'c', 'a'};
    QTest::newRow("Enter arrives as 13") << "12\r" << -1 << "12" << QList<int> {'1', '2', 13};
}

void ToolkitTest::textBoxKeyPress()
{
    QFETCH(QString, typed);
    QFETCH(int, discard);
    QFETCH(QString, text);
    QFETCH(QList<int>, codes);

    TextBox box;
    QList<int> seen;
    // The code comes by reference: what the handler leaves in it decides what is typed, and 0
    // drops the key. It is recorded before it can be changed.
    QObject::connect(&box, &TextBox::KeyPress, &box, [&](int& code) {
        seen.append(code);
        if (code == discard) code = 0;
    });
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    for (QChar c : typed) {
        // Return is sent as a key of its own. The box must report it as 13 and add nothing to the
        // text.
        if (c == QLatin1Char('\r'))
            QTest::keyClick(&box, Qt::Key_Return);
        else
            QTest::keyClicks(&box, QString(c));
    }
    QCOMPARE(box.text(), text);
    QCOMPARE(seen, codes);
}

void ToolkitTest::labelClickOnRelease_data()
{
    QTest::addColumn<QPoint>("release");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<int>("clicks");

    QTest::newRow("inside") << QPoint(5, 5) << true << 1;
    // x = 300 is past the label's width of 100 but still within the 400 pixel window. The release
    // still goes to the label, where the press began, so the label itself must see that the point
    // lies outside.
    QTest::newRow("dragged outside") << QPoint(300, 5) << true << 0;
    QTest::newRow("disabled") << QPoint(5, 5) << false << 0;
}

void ToolkitTest::labelClickOnRelease()
{
    QFETCH(QPoint, release);
    QFETCH(bool, enabled);
    QFETCH(int, clicks);

    QWidget window;
    window.resize(400, 50);
    auto* label = new Label(QStringLiteral("Parabola Math"), &window);
    label->setGeometry(0, 0, 100, 13);
    label->setEnabled(enabled);
    int count = 0;
    QObject::connect(label, &Label::Click, label, [&] { ++count; });
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTest::mousePress(label, Qt::LeftButton, {}, QPoint(5, 5));
    QCOMPARE(count, 0);  // not on press
    QTest::mouseRelease(label, Qt::LeftButton, {}, release);
    QCOMPARE(count, clicks);
}

void ToolkitTest::labelAutoSize_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("caption");

    QTest::newRow("fit text, long") << int(Label::AutoSize::FitText)
                                    << "Designing and Building Home Made Focusing Solar Cookers";
    QTest::newRow("fit text, short") << int(Label::AutoSize::FitText) << "Parabolas";
    QTest::newRow("fit height") << int(Label::AutoSize::FitHeight)
                                << "Both dimensions must use the same units (integers only).";
}

void ToolkitTest::labelAutoSize()
{
    QFETCH(int, mode);
    QFETCH(QString, caption);

    Label label(QStringLiteral("lblParabolaSites"));
    label.setFont(interfaceFont());
    label.setGeometry(18, 30, 75, 13);
    // The mode is set while the label holds another caption, so the fit has to be worked out again
    // for the caption and font set below, and not only here.
    label.setAutoSize(Label::AutoSize(mode));
    label.setCaption(caption);
    label.setUnderline(true);  // a font change keeps the fit

    const QFontMetrics fm(label.font());
    QCOMPARE(label.pos(), QPoint(18, 30));
    if (Label::AutoSize(mode) == Label::AutoSize::FitText) {
        QVERIFY(label.width() >= fm.horizontalAdvance(caption));
        // An upper bound as well, so that a label that is merely wide enough for anything does not
        // pass; up to 8 pixels of margin are allowed.
        QVERIFY(label.width() <= fm.horizontalAdvance(caption) + 8);
        QVERIFY(label.height() >= fm.height());
    } else {
        QCOMPARE(label.width(), 75);
        // The height of 1000 is only room to wrap in. The result is the height the caption needs
        // at the label's unchanged width of 75.
        const QRect needed = fm.boundingRect(QRect(0, 0, 75, 1000), Qt::TextWordWrap, caption);
        QVERIFY(label.height() >= needed.height());
        QVERIFY(needed.height() > fm.height());  // really wrapped
    }
}

void ToolkitTest::handlerErrors_data()
{
    QTest::addColumn<int>("thrown");  // 0: nothing; 1: RuntimeError; 2: bad_alloc; 3: other
    QTest::addColumn<bool>("caught");
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("description");
    QTest::newRow("returns normally") << 0 << false << 0 << "";
    QTest::newRow("run-time error as it is") << 1 << true << 380 << "Invalid property value";
    // bad_alloc is a std::exception too, so it has to be recognised before the general case, which
    // would report 51.
    QTest::newRow("out of memory as 7") << 2 << true << 7 << "Out of memory";
    QTest::newRow("anything else as 51") << 3 << true << 51 << "vector::at";
}

void ToolkitTest::handlerErrors()
{
    QFETCH(int, thrown);
    QFETCH(bool, caught);
    QFETCH(int, number);
    QFETCH(QString, description);
    bool ranToEnd = false;
    // Gives an empty result if the handler returns normally, otherwise the error's number and
    // description. For an exception of another type the description is its what() text, here
    // "vector::at".
    const auto error = CatchHandlerError([&] {
        if (thrown == 1) throw RuntimeError(err::InvalidPropertyValue);
        if (thrown == 2) throw std::bad_alloc();
        if (thrown == 3) throw std::out_of_range("vector::at");
        ranToEnd = true;
    });
    QCOMPARE(error.has_value(), caught);
    // Exactly one of the two holds: the handler reached its last line, or an error was caught.
    QCOMPARE(ranToEnd, !caught);
    if (error) {
        QCOMPARE(error->number, number);
        QCOMPARE(error->description, description);
    }
}

void ToolkitTest::picturesAsBuilt_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QSize>("size");
    // The size is part of the stored file's name, so this row looks for
    // terms-diagram-338x318.argb.
    QTest::newRow("terms diagram") << "terms-diagram" << QSize(338, 318);
    QTest::newRow("focus chart") << "focus-chart" << QSize(215, 317);
    QTest::newRow("dish antenna") << "dish-antenna" << QSize(458, 326);
    QTest::newRow("icon") << "orvanta-icon" << QSize(32, 32);
}

// The build's pixels are there and are what rendering the SVG now gives.
void ToolkitTest::picturesAsBuilt()
{
    QFETCH(QString, name);
    QFETCH(QSize, size);
    // Stored as the start copies it: uncompressed, one 32-bit pixel after another.
    const QResource raw(
        QStringLiteral(":/images/rendered/%1-%2x%3.argb").arg(name).arg(size.width()).arg(size.height()));
    QVERIFY(raw.isValid());
    QCOMPARE(raw.compressionAlgorithm(), QResource::NoCompression);
    // Four bytes a pixel with no header or row padding: 338 x 318 x 4 = 429936 bytes for the terms
    // diagram.
    QCOMPARE(raw.size(), qint64(4) * size.width() * size.height());
    // Converted because images compare equal only in the same format, and a pixmap may hand back
    // another one.
    const QImage shown =
        picture(name, size, 1.0).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage rendered = renderSvgImage(QStringLiteral(":/images/%1.svg").arg(name), size);
    QCOMPARE(shown.size(), size);
    QCOMPARE(rendered.size(), size);
    // Every pixel must match, with no tolerance, so a change to an SVG needs its stored pixels
    // built anew.
    QCOMPARE(shown, rendered);
}

void ToolkitTest::hourglass()
{
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    ScreenPointer::setHourglass();
    // Qt keeps override cursors on a stack, so a second push would leave one behind after the
    // single setDefault below.
    ScreenPointer::setHourglass();  // twice: still one restore
    QVERIFY(QGuiApplication::overrideCursor());
    QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    QVERIFY(ScreenPointer::isHourglass());
    ScreenPointer::setDefault();
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    QVERIFY(!ScreenPointer::isHourglass());
    ScreenPointer::setDefault();  // harmless without an hourglass
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
}

void ToolkitTest::realFontsFound()
{
    const QStringList families = QFontDatabase::families();
    for (const QFont& font : {interfaceFont(), interfaceFont(9.75, true), fixedPitchFont()}) {
        // QFontInfo describes the font that was really matched, not the one asked for, so its
        // family must be among those installed.
        const QFontInfo info(font);
        QVERIFY2(!info.family().isEmpty(), qPrintable(font.toString()));
        QVERIFY2(families.contains(info.family()), qPrintable(info.family()));
        QVERIFY(QFontMetrics(font).inFont(QLatin1Char('A')));
        // A usable width for a real word; a font whose glyphs are empty or nearly so would fall
        // short of 20 pixels.
        QVERIFY(QFontMetrics(font).horizontalAdvance(QStringLiteral("Diameter")) > 20);
    }
    // Fontconfig does not flag every monospaced face as fixed pitch: measure instead.
    const QFontMetrics fixed(fixedPitchFont());
    // The narrowest and widest letters take the same room only in a face where every letter does.
    QCOMPARE(fixed.horizontalAdvance(QLatin1Char('i')), fixed.horizontalAdvance(QLatin1Char('W')));
    QCOMPARE(fixedPitchFont().pointSizeF(), 8.25);
    QVERIFY(QFontInfo(interfaceFont(9.75, true)).bold());
}

QTEST_MAIN(ToolkitTest)
#include "toolkit.moc"
