#include "app/toolkit/CommandButton.h"
#include "FakeDesktop.h"
#include "app/about/frmAbout.h"
#include "app/toolkit/InterfaceFonts.h"
#include "app/toolkit/Label.h"
#include "base/RuntimeError.h"
#include "plot/Colours.h"
#include "plot/DrawingSurface.h"
#include "services/AuthorContact.h"
#include "services/QtDesktop.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFontInfo>
#include <QFontMetrics>
#include <QMainWindow>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <functional>
#include <stdexcept>

using namespace orvanta;
using orvanta::test::FakeDesktop;

namespace {

constexpr int kOffsetPixels = 67;  // 1000 twips

QRect twipsRect(int left, int top, int width, int height)
{
    return {left / 15, top / 15, width / 15, height / 15};
}

// A desktop whose mail hand-off cannot be reached at all.
class UnreachableDesktop : public FakeDesktop {
public:
    std::function<void()> fail;
    bool openMailLink(const QString& mailLink) override
    {
        mailLinks.append(mailLink);
        fail();
        return false;
    }
};

// A shown main window at a known place and the About window it opens.
struct AboutFixture {
    FakeDesktop ownDesktop;
    FakeDesktop& desktop;
    QMainWindow main;
    QPointer<frmAbout> about;

    explicit AboutFixture(QPoint at = {200, 150}, FakeDesktop* desktopToUse = nullptr)
        : desktop(desktopToUse ? *desktopToUse : ownDesktop)
    {
        main.setWindowTitle(QStringLiteral("main"));
        main.resize(600, 400);
        main.move(at);
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
    }

    void open() { frmAbout::open(about, main, desktop); }

    void openActive()
    {
        open();
        QVERIFY(about);
        // A dialog counts as active for qWaitForWindowActive while its owner is: wait for
        // the window itself.
        about->activateWindow();
        QTRY_VERIFY(about->isActiveWindow());
    }

    // What the window manager does when the About window hides; the offscreen platform
    // leaves the hidden window as its focus window and would not activate it again.
    void giveActivationBack()
    {
        main.activateWindow();
        QTRY_VERIFY(main.isActiveWindow());
    }

    QPoint expectedCorner() const
    {
        return main.frameGeometry().topLeft() + QPoint(kOffsetPixels, kOffsetPixels);
    }
};

}  // namespace

class AboutTest : public QObject {
    Q_OBJECT
private slots:
    void placedRelativeToMainWindow_data();
    void placedRelativeToMainWindow();
    void windowLook();
    void labels_data();
    void labels();
    void okButtonCoversFocusHolder();
    void focusStaysOnPicture1();
    void underlineFromFirstActivation();
    void okHidesCloseBoxUnloads();
    void keysDoNotClose_data();
    void keysDoNotClose();
    void mailLinkHandedOver_data();
    void mailLinkHandedOver();
    void navigateFailure_data();
    void navigateFailure();
    void realModalShowEnds_data();
    void realModalShowEnds();
};

void AboutTest::placedRelativeToMainWindow_data()
{
    QTest::addColumn<QPoint>("first");
    QTest::addColumn<QPoint>("second");
    QTest::newRow("about 2000,1500 twips, then further out") << QPoint(133, 100) << QPoint(420, 260);
    QTest::newRow("near the corner then back") << QPoint(10, 5) << QPoint(0, 0);
}

void AboutTest::placedRelativeToMainWindow()
{
    QFETCH(QPoint, first);
    QFETCH(QPoint, second);
    AboutFixture f(first);
    QCOMPARE(f.main.frameGeometry().topLeft(), first);

    f.open();
    QVERIFY(f.about);
    QCOMPARE(f.about->frameGeometry().topLeft(), f.expectedCorner());
    QCOMPARE(f.about->pos(), first + QPoint(kOffsetPixels, kOffsetPixels));
    QCOMPARE(f.desktop.modalWindows, QList<QDialog*> {f.about.data()});
    QVERIFY(f.about->isWindow());
    QCOMPARE(f.about->parentWidget(), &f.main);

    // Hidden by OK, the main window moves, and the same window opens at the new place.
    QPointer<frmAbout> before = f.about;
    f.about->Command1()->click();
    f.main.move(second);
    QTRY_COMPARE(f.main.frameGeometry().topLeft(), second);
    f.open();
    QCOMPARE(f.about, before);
    QCOMPARE(f.about->frameGeometry().topLeft(), f.expectedCorner());
    QCOMPARE(f.about->pos(), second + QPoint(kOffsetPixels, kOffsetPixels));
}

void AboutTest::windowLook()
{
    AboutFixture f;
    f.open();
    frmAbout& about = *f.about;
    QCOMPARE(about.objectName(), QStringLiteral("frmAbout"));
    QCOMPARE(about.windowTitle(), QStringLiteral("About This Program"));
    QCOMPARE(about.size(), QSize(330, 85));
    QCOMPARE(about.minimumSize(), about.maximumSize());
    QVERIFY(!about.isSizeGripEnabled());
    const Qt::WindowFlags flags = about.windowFlags();
    QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(flags.testFlag(Qt::WindowTitleHint));
    QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
    QVERIFY(!about.windowIcon().isNull());
    QVERIFY(about.autoFillBackground());
    QCOMPARE(about.palette().color(QPalette::Window), colourFromCode(0x80000009u));
    QCOMPARE(QFontInfo(about.font()).family(), QFontInfo(interfaceFont()).family());
    QCOMPARE(about.font().pointSizeF(), interfaceFont().pointSizeF());
}

void AboutTest::labels_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("place");
    QTest::addColumn<bool>("autoSize");
    QTest::addColumn<QStringList>("words");  // the caption holds each of them
    QTest::addColumn<QString>("exact");  // the whole caption, where it is fixed

    QTest::newRow("Label1(0)") << "Label1_0" << twipsRect(60, 90, 4815, 225) << false
                               << QStringList {"Orvanta", "C++"} << QString();
    QTest::newRow("Label1(2)") << "Label1_2" << twipsRect(60, 390, 4815, 225) << false
                               << QStringList {"free of charge"} << QString();
    QTest::newRow("Label1(1)") << "Label1_1" << twipsRect(60, 690, 4815, 225) << false
                               << QStringList {"pass", "use"} << QString();
    QTest::newRow("Label2(0)") << "Label2_0" << twipsRect(630, 990, 1965, 195) << true << QStringList {}
                               << QStringLiteral("You can email the author at");
    QTest::newRow("Label2(1)") << "Label2_1" << twipsRect(2700, 990, 1395, 195) << true << QStringList {}
                               << QString::fromUtf8(kAuthorContactAddress);
}

void AboutTest::labels()
{
    QFETCH(QString, name);
    QFETCH(QRect, place);
    QFETCH(bool, autoSize);
    QFETCH(QStringList, words);
    QFETCH(QString, exact);

    AboutFixture f;
    f.openActive();
    auto* label = f.about->findChild<Label*>(name);
    for (const QString& word : words) QVERIFY2(label->text().contains(word), qPrintable(label->text()));
    if (!exact.isEmpty()) QCOMPARE(label->text(), exact);

    if (autoSize) {
        // Sized to the caption at the designed top; it grows leftwards only where the font
        // is wider than the designed box.
        QCOMPARE(label->autoSize(), Label::AutoSize::FitText);
        QCOMPARE(label->size(), label->sizeHint());
        QCOMPARE(label->y(), place.y());
        if (label->width() <= place.width())
            QCOMPARE(label->x(), place.x());
        else
            QCOMPARE(label->geometry().right(), place.right());
    } else {
        QCOMPARE(label->geometry(), place);
    }
    // No caption is cut off, and no label reaches past the window or into the OK button.
    const QFontMetrics metrics(label->font());
    QVERIFY2(metrics.horizontalAdvance(label->text()) <= label->width(), qPrintable(label->text()));
    QVERIFY(metrics.height() <= label->height());
    QVERIFY(f.about->rect().contains(label->geometry()));
    // The auto-sized pair keeps clear of its neighbours (the OK button included).
    if (autoSize) {
        for (QWidget* other : f.about->findChildren<QWidget*>()) {
            if (other != label && other != f.about->Picture1())
                QVERIFY2(!label->geometry().adjusted(-2, 0, 2, 0).intersects(other->geometry()),
                         qPrintable(other->objectName()));
        }
    }

    QVERIFY(label->alignment().testFlag(Qt::AlignHCenter));
    QVERIFY(label->autoFillBackground());
    QCOMPARE(label->palette().color(QPalette::Active, QPalette::WindowText), QColor(0, 0, 0x80));
    QCOMPARE(label->palette().color(QPalette::Inactive, QPalette::WindowText), QColor(0, 0, 0x80));
    QCOMPARE(label->palette().color(QPalette::Window), colourFromCode(0x80000009u));
    QCOMPARE(QFontInfo(label->font()).family(), QFontInfo(interfaceFont()).family());
    QCOMPARE(label->font().pointSizeF(), interfaceFont().pointSizeF());
    QCOMPARE(label->cursor().shape(), name == "Label2_1" ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void AboutTest::okButtonCoversFocusHolder()
{
    AboutFixture f;
    f.open();
    CommandButton* ok = f.about->Command1();
    DrawingSurface* picture = f.about->Picture1();
    QCOMPARE(ok->objectName(), QStringLiteral("Command1"));
    QCOMPARE(ok->text(), QStringLiteral("OK"));
    QCOMPARE(ok->geometry(), twipsRect(4230, 990, 645, 255));
    QVERIFY(!ok->isDefault());
    QVERIFY(!ok->autoDefault());

    QCOMPARE(picture->objectName(), QStringLiteral("Picture1"));
    QCOMPARE(picture->geometry(), twipsRect(4410, 1050, 315, 165));
    QCOMPARE(picture->focusPolicy(), Qt::StrongFocus);
    QVERIFY(ok->geometry().contains(picture->geometry()));
    // Behind the button: every point of the picture shows the button.
    const QRect area = picture->geometry();
    for (const QPoint& p : {area.topLeft(), area.center(), area.bottomRight()})
        QCOMPARE(f.about->childAt(p), ok);
}

void AboutTest::focusStaysOnPicture1()
{
    AboutFixture f;
    f.openActive();
    DrawingSurface* picture = f.about->Picture1();
    QTRY_COMPARE(QApplication::focusWidget(), picture);

    // The user may take the focus to OK; a repaint leaves it there.
    f.about->Command1()->setFocus();
    QCOMPARE(QApplication::focusWidget(), f.about->Command1());
    f.about->repaint();
    QCOMPARE(QApplication::focusWidget(), f.about->Command1());

    // OK hides the window; the next opening shows the same one with the focus back.
    f.about->Command1()->setFocus();
    QTest::mouseClick(f.about->Command1(), Qt::LeftButton);
    QVERIFY(f.about);
    QVERIFY(!f.about->isVisible());
    QPointer<frmAbout> before = f.about;
    f.giveActivationBack();
    f.openActive();
    QCOMPARE(f.about, before);
    QTRY_COMPARE(QApplication::focusWidget(), picture);
    QVERIFY(f.about->Label2(1)->font().underline());
}

void AboutTest::underlineFromFirstActivation()
{
    FakeDesktop desktop;
    QWidget main;
    frmAbout about(desktop, &main);
    Label* address = about.Label2(1);
    QVERIFY(!address->font().underline());
    QVERIFY(!about.Label2(0)->font().underline());

    // Activation marks it even while the window is hidden.
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(&about, &activate);
    QVERIFY(!about.isVisible());
    QVERIFY(address->font().underline());
    QVERIFY(!about.Label2(0)->font().underline());
    QCOMPARE(address->pos(), twipsRect(2700, 990, 0, 0).topLeft());
    QVERIFY(QFontMetrics(address->font()).horizontalAdvance(address->text()) <= address->width());

    // And on a real activation.
    AboutFixture f;
    f.open();
    QVERIFY(f.about);
    f.about->activateWindow();
    QTRY_VERIFY(f.about->isActiveWindow());
    QVERIFY(f.about->Label2(1)->font().underline());
}

void AboutTest::okHidesCloseBoxUnloads()
{
    AboutFixture f;
    f.openActive();
    QPointer<frmAbout> first = f.about;
    first->setProperty("firstLoad", true);

    QTest::mouseClick(first->Command1(), Qt::LeftButton);
    QVERIFY(!first->isVisible());
    QTest::qWait(20);  // any deferred delete would run here
    QVERIFY(first);
    QCOMPARE(f.about, first);

    f.giveActivationBack();
    f.openActive();
    QCOMPARE(f.about, first);
    QVERIFY(f.about->isVisible());

    // The title bar's close button unloads it; the next opening loads a fresh window.
    QVERIFY(f.about->close());
    QTRY_VERIFY(first.isNull());
    QVERIFY(f.about.isNull());
    QVERIFY(f.main.isVisible());

    f.openActive();
    QVERIFY(f.about);
    QVERIFY(!f.about->property("firstLoad").isValid());
    QVERIFY(f.about->isVisible());
    QCOMPARE(f.about->pos(), f.expectedCorner());
    QCOMPARE(f.desktop.modalWindows.size(), 3);
}

void AboutTest::keysDoNotClose_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("onButton");  // the key goes to OK instead of Picture1
    QTest::addColumn<bool>("closes");
    QTest::newRow("Enter") << int(Qt::Key_Enter) << false << false;
    QTest::newRow("Return") << int(Qt::Key_Return) << false << false;
    QTest::newRow("Escape") << int(Qt::Key_Escape) << false << false;
    // A focused button takes Enter like a click: OK then hides the window.
    QTest::newRow("Return on OK") << int(Qt::Key_Return) << true << true;
    QTest::newRow("Escape on OK") << int(Qt::Key_Escape) << true << false;
}

void AboutTest::keysDoNotClose()
{
    QFETCH(int, key);
    QFETCH(bool, onButton);
    QFETCH(bool, closes);
    AboutFixture f;
    f.openActive();
    QWidget* target = f.about->Picture1();
    if (onButton) {
        target = f.about->Command1();
        target->setFocus();
    }
    QTRY_COMPARE(QApplication::focusWidget(), target);

    QTest::keyClick(target, Qt::Key(key));
    QTest::qWait(20);
    QVERIFY(f.about);  // never unloaded by a key
    QCOMPARE(f.about->isVisible(), !closes);
    QCOMPARE(f.about->result(), 0);
}

void AboutTest::mailLinkHandedOver_data()
{
    QTest::addColumn<int>("index");
    QTest::newRow("the address") << 1;
    QTest::newRow("You can email the author at") << 0;
}

void AboutTest::mailLinkHandedOver()
{
    QFETCH(int, index);
    AboutFixture f;
    f.openActive();
    const QString expected =
        QStringLiteral("mailto:") + QString::fromUtf8(kAuthorContactAddress)
        + QStringLiteral("?subject=Orvanta Program Feedback&body=Comments on the Program");

    Label* label = f.about->Label2(index);
    QTest::mouseClick(label, Qt::LeftButton, {}, label->rect().center());
    QCOMPARE(f.desktop.mailLinks, QStringList {expected});
    QVERIFY(f.desktop.messages.isEmpty());
    QVERIFY(f.about->isVisible());

    // Every click hands it over anew; a press that ends outside the label is no click.
    QTest::mouseClick(label, Qt::LeftButton, {}, QPoint(1, 1));
    QCOMPARE(f.desktop.mailLinks, (QStringList {expected, expected}));
    QTest::mousePress(label, Qt::LeftButton, {}, QPoint(1, 1));
    QTest::mouseRelease(label, Qt::LeftButton, {}, QPoint(label->width() + 5, 1));
    QCOMPARE(f.desktop.mailLinks.size(), 2);
    QVERIFY(f.desktop.openedUrls.isEmpty());
}

void AboutTest::navigateFailure_data()
{
    QTest::addColumn<int>("kind");  // 0 refused by the desktop, 1 RuntimeError, 2 other exception
    QTest::addColumn<QString>("message");
    QTest::newRow("no mail program: silent") << 0 << QString();
    QTest::newRow("run-time error") << 1
                                    << QStringLiteral(
                                           "There was an Error\r\n\r\nThe Error was: Error Number 5 : "
                                           "Invalid procedure call or argument");
    QTest::newRow("desktop unreachable")
        << 2 << QStringLiteral("There was an Error\r\n\r\nThe Error was: Error Number 75 : no session bus");
}

void AboutTest::navigateFailure()
{
    QFETCH(int, kind);
    QFETCH(QString, message);

    UnreachableDesktop desktop;
    desktop.fail = [kind] {
        if (kind == 1) throw RuntimeError(err::InvalidProcedureCall);
        if (kind == 2) throw std::runtime_error("no session bus");
    };
    desktop.openSucceeds = false;
    AboutFixture f({200, 150}, &desktop);
    f.openActive();

    QTest::mouseClick(f.about->Label2(1), Qt::LeftButton);
    QCOMPARE(desktop.mailLinks.size(), 1);
    if (message.isEmpty()) {
        QVERIFY(desktop.messages.isEmpty());
    } else {
        QCOMPARE(desktop.messages.size(), 1);
        QCOMPARE(desktop.messages.at(0).text, message);
        QCOMPARE(desktop.messages.at(0).title, QStringLiteral("Error"));
        QCOMPARE(desktop.parents.last(), f.about.data());
    }
    // The window stays as it was, and the next click tries again.
    QVERIFY(f.about->isVisible());
    QTest::mouseClick(f.about->Label2(0), Qt::LeftButton);
    QCOMPARE(desktop.mailLinks.size(), 2);
    QCOMPARE(desktop.messages.size(), message.isEmpty() ? 0 : 2);
}

void AboutTest::realModalShowEnds_data()
{
    QTest::addColumn<bool>("closeBox");
    QTest::newRow("OK") << false;
    QTest::newRow("close box") << true;
}

void AboutTest::realModalShowEnds()
{
    // The desktop's own modal show: open() returns only when the window is hidden or closed.
    QFETCH(bool, closeBox);
    QtDesktop desktop;
    QMainWindow main;
    main.resize(400, 300);
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    QPointer<frmAbout> about;

    bool sawModal = false;
    QTimer::singleShot(0, &main, [&] {
        sawModal = about && about->isVisible() && QApplication::activeModalWidget() == about;
        if (!about) return;
        if (closeBox)
            about->close();
        else
            QTest::mouseClick(about->Command1(), Qt::LeftButton);
    });
    // Should neither of them end the show, end it anyway so the test fails instead of hanging.
    QTimer::singleShot(5000, &main, [&] {
        if (about) about->hide();
    });
    QElapsedTimer clock;
    clock.start();
    frmAbout::open(about, main, desktop);
    QVERIFY(clock.elapsed() < 4000);
    QVERIFY(sawModal);
    QVERIFY(!QApplication::activeModalWidget());
    if (closeBox) {
        QTRY_VERIFY(about.isNull());
    } else {
        QTest::qWait(20);
        QVERIFY(about);
        QVERIFY(!about->isVisible());
    }
}

QTEST_MAIN(AboutTest)
#include "about.moc"
