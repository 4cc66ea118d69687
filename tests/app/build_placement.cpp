// Where the Build window opens: beside the main window when the screen has room, else
// below it or sized down, never over the main window's input panel where a place clear of
// it exists, never over the panel's buttons where one clear of them does; on a 1280 x 1024
// screen with the real windows.

#include "WindowDriver.h"

#include "app/build-window/BuildPlacement.h"
#include "app/build-window/frmBuild.h"
#include "app/toolkit/Frame.h"
#include "plot/DrawingSurface.h"

#include <QAction>
#include <QApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

using namespace orvanta;
using orvanta::test::WindowDriver;

namespace {

constexpr int kPanel = 180;  // px: the main window's input panel, 2700 twips at 96 dpi
const QSize kWanted(1000, 660);
const QSize kMinimum(720, 480);

// The panel of a main window of 752 x 352, its buttons in its lowest 113 px as the real
// window has them.
MainPanel panelOf(const QRect& mainFrame)
{
    return {QRect(mainFrame.left(), mainFrame.top(), kPanel, mainFrame.height()),
            QRect(mainFrame.left() + 2, mainFrame.top() + 235, 175, 113)};
}

long long overlapOf(const QRect& a, const QRect& b)
{
    const QRect both = a.intersected(b);
    return both.isEmpty() ? 0 : static_cast<long long>(both.width()) * both.height();
}

// How much of the panel's buttons, then of the rest of the panel, a place covers.
using Cover = std::pair<long long, long long>;

Cover coverOf(const QRect& at, const MainPanel& panel)
{
    return {overlapOf(at, panel.buttons), overlapOf(at, panel.whole)};
}

QString coverText(const QRect& at, const MainPanel& panel)
{
    const Cover c = coverOf(at, panel);
    return QStringLiteral("%1,%2 %3x%4 covers %5 px of the buttons, %6 of the panel")
        .arg(at.x())
        .arg(at.y())
        .arg(at.width())
        .arg(at.height())
        .arg(c.first)
        .arg(c.second);
}

// Of every place on the screen for a window of the given size, the least it covers of the
// buttons, and then of the panel: 0, 0 when some place leaves the panel whole.
Cover leastCovered(const QRect& room, const MainPanel& panel, QSize size)
{
    Cover least {-1, -1};
    for (int y = room.top(); y + size.height() <= room.bottom() + 1; ++y)
        for (int x = room.left(); x + size.width() <= room.right() + 1; ++x) {
            const Cover c = coverOf(QRect(QPoint(x, y), size), panel);
            if (least.first < 0 || c < least) least = c;
            if (least == Cover {0, 0}) return least;
        }
    return least;
}

// The real main window's panel: from its frame's left to the plot, and the buttons' frame.
MainPanel realPanel(const WindowDriver& driver)
{
    const QRect main = driver.window->frameGeometry();
    const QWidget* plot = driver.window->Picture1();
    const QWidget* buttons = driver.window->Frame2();
    return {QRect(main.topLeft(), QPoint(plot->mapToGlobal(QPoint()).x() - 1, main.bottom())),
            QRect(buttons->mapToGlobal(QPoint()), buttons->size())};
}

}  // namespace

class BuildPlacementTest : public QObject {
    Q_OBJECT
private slots:
    void placement_data();
    void placement();
    void everyScreenAndPosition_data();
    void everyScreenAndPosition();
    void realWindowsOnA1280By1024Screen();
    void realWindowsWithTheMainWindowAt530By300();
};

void BuildPlacementTest::placement_data()
{
    QTest::addColumn<QRect>("room");
    QTest::addColumn<QRect>("main");
    // right, left, below, above, sized right, over the plot, over the panel's top
    QTest::addColumn<QString>("where");
    const QSize mainSize(752, 352);
    QTest::newRow("wide screen: right")
        << QRect(0, 0, 1920, 1080) << QRect(QPoint(100, 100), mainSize) << "right";
    QTest::newRow("main at the right: left")
        << QRect(0, 0, 1920, 1080) << QRect(QPoint(1100, 100), mainSize) << "left";
    QTest::newRow("1280 x 1024, main at the top: below")
        << QRect(0, 0, 1280, 1024) << QRect(QPoint(0, 0), mainSize) << "below";
    QTest::newRow("1280 x 1024, main at the bottom: above")
        << QRect(0, 0, 1280, 1024) << QRect(QPoint(200, 1024 - 352), mainSize) << "above";
    QTest::newRow("1600 x 900, main at the left: sized down beside")
        << QRect(0, 0, 1600, 900) << QRect(QPoint(0, 300), mainSize) << "sized right";
    QTest::newRow("1280 x 1024, main centred: over the plot")
        << QRect(0, 0, 1280, 1024) << QRect(QPoint(264, 336), mainSize) << "over the plot";
    QTest::newRow("1024 x 768 with a panel at the top")
        << QRect(0, 28, 1024, 740) << QRect(QPoint(40, 236), mainSize) << "over the plot";
    // 570 px right of the panel, 530 left of it, 300 above and 372 below the main window:
    // no place of 720 x 480 leaves the panel whole, one at the screen's top leaves its
    // buttons clear.
    QTest::newRow("1280 x 1024, main at 530,300: over the panel's top")
        << QRect(0, 0, 1280, 1024) << QRect(QPoint(530, 300), mainSize) << "over the panel's top";
}

void BuildPlacementTest::placement()
{
    QFETCH(QRect, room);
    QFETCH(QRect, main);
    QFETCH(QString, where);
    const QRect at = PlaceBuildWindow(room, main, panelOf(main), kWanted, kMinimum);
    QVERIFY2(
        room.contains(at),
        qPrintable(QStringLiteral("%1,%2 %3x%4").arg(at.x()).arg(at.y()).arg(at.width()).arg(at.height())));
    QVERIFY(at.width() >= kMinimum.width() && at.height() >= kMinimum.height());
    QVERIFY(at.width() <= kWanted.width() && at.height() <= kWanted.height());
    const MainPanel panel = panelOf(main);
    if (where == QLatin1String("over the panel's top")) {
        QVERIFY2(!at.intersects(panel.buttons), qPrintable(coverText(at, panel)));
        QCOMPARE(at.top(), room.top());
        return;
    }
    QVERIFY(!at.intersects(panel.whole));
    if (where == QLatin1String("right")) {
        QCOMPARE(at.left(), main.right() + 1);
        QCOMPARE(at.size(), kWanted);
    } else if (where == QLatin1String("left")) {
        QCOMPARE(at.right(), main.left() - 1);
        QCOMPARE(at.size(), kWanted);
    } else if (where == QLatin1String("below")) {
        QCOMPARE(at.top(), main.bottom() + 1);
    } else if (where == QLatin1String("above")) {
        QCOMPARE(at.bottom(), main.top() - 1);
    } else if (where == QLatin1String("sized right")) {
        QCOMPARE(at.left(), main.right() + 1);
        QCOMPARE(at.right(), room.right());
        QVERIFY(!at.intersects(main));
    } else {
        QVERIFY(at.left() >= main.left() + kPanel);
    }
}

void BuildPlacementTest::everyScreenAndPosition_data()
{
    QTest::addColumn<QRect>("room");
    QTest::addColumn<QRect>("main");
    QTest::addColumn<QSize>("minimum");
    const QSize mainSize(752, 352);
    // The window's least size with the settings row in one line, and a narrower one.
    const QList<QSize> minimums = {QSize(760, 480), QSize(540, 480)};
    const QList<QRect> screens = {QRect(0, 0, 1280, 1024), QRect(0, 0, 1920, 1080),
                                  QRect(0, 0, 1366, 768),  QRect(0, 28, 1024, 740),
                                  QRect(0, 0, 800, 600),   QRect(1920, 0, 1600, 900)};
    for (const QRect& room : screens)
        for (const QSize& minimum : minimums) {
            // Corners, the centre, the edges' middles, 530,300 from the screen's corner, and
            // a main window half off the screen.
            const int w = room.width() - mainSize.width();
            const int h = room.height() - mainSize.height();
            const QList<QPoint> offsets = {{0, 0},         {w, 0},     {0, h},        {w, h},
                                           {w / 2, h / 2}, {w / 2, 0}, {0, h / 2},    {530, 300},
                                           {w, h / 2},     {w / 2, h}, {-300, h / 2}, {w + 300, 40}};
            for (const QPoint& o : offsets)
                QTest::addRow("%dx%d at %d,%d, least %dx%d", room.width(), room.height(), o.x(), o.y(),
                              minimum.width(), minimum.height())
                    << room << QRect(room.topLeft() + o, mainSize) << minimum;
        }
}

void BuildPlacementTest::everyScreenAndPosition()
{
    QFETCH(QRect, room);
    QFETCH(QRect, main);
    QFETCH(QSize, minimum);
    const MainPanel panel = panelOf(main);
    const QRect at = PlaceBuildWindow(room, main, panel, kWanted, minimum);
    const QString shown =
        QStringLiteral("%1,%2 %3x%4").arg(at.x()).arg(at.y()).arg(at.width()).arg(at.height());
    QVERIFY2(room.contains(at), qPrintable(shown));
    QVERIFY2(at.width() >= std::min(minimum.width(), room.width())
                 && at.height() >= std::min(minimum.height(), room.height()),
             qPrintable(shown));
    QVERIFY2(at.width() <= kWanted.width() && at.height() <= kWanted.height(), qPrintable(shown));
    // The panel whole wherever a window of the least size could leave it so; else the
    // buttons clear wherever they could be, and no more of the panel covered than the best
    // such place covers.
    const Cover best = leastCovered(room, panel, minimum.boundedTo(room.size()));
    QVERIFY2(coverOf(at, panel) <= best, qPrintable(QStringLiteral("%1; %2 and %3 were possible")
                                                        .arg(coverText(at, panel))
                                                        .arg(best.first)
                                                        .arg(best.second)));
}

void BuildPlacementTest::realWindowsOnA1280By1024Screen()
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    QCOMPARE(screen.size(), QSize(1280, 1024));
    WindowDriver driver;
    QVERIFY(driver.show());
    driver.calculate(QStringLiteral("36"), QStringLiteral("9"));
    driver.window->mnuBuildTemplates()->trigger();
    frmBuild* build = driver.window->buildWindow();
    QVERIFY(build);
    QVERIFY(QTest::qWaitForWindowExposed(build));
    const QRect main = driver.window->frameGeometry();
    const QRect placed = build->frameGeometry();
    // The input panel of the main window: the boxes and bars to the left of the plot.
    // The input panel of the main window: from its left edge to the end of the diameter's bar.
    QWidget* bar = driver.window->hscDiameter();
    const int panelRight = bar->mapToGlobal(QPoint(bar->width() - 1, 0)).x();
    const QRect panel(QPoint(main.left(), main.top()), QPoint(panelRight, main.bottom()));
    QVERIFY2(!placed.intersects(panel), qPrintable(QStringLiteral("Build %1,%2 %3x%4 over the panel to x %5")
                                                       .arg(placed.x())
                                                       .arg(placed.y())
                                                       .arg(placed.width())
                                                       .arg(placed.height())
                                                       .arg(panel.right())));
    QVERIFY(screen.contains(placed));
    QVERIFY(build->width() >= build->minimumWidth());
    // Both in view: the boxes of the main window and the whole Build window.
    for (QWidget* box : {static_cast<QWidget*>(driver.window->txtDiameter()),
                         static_cast<QWidget*>(driver.window->txtDepth()),
                         static_cast<QWidget*>(driver.window->hscDiameter()),
                         static_cast<QWidget*>(driver.window->hscDepth())}) {
        const QRect onScreen(box->mapToGlobal(QPoint()), box->size());
        QVERIFY2(!onScreen.intersects(build->geometry()), qPrintable(box->objectName()));
    }
}

void BuildPlacementTest::realWindowsWithTheMainWindowAt530By300()
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    WindowDriver driver;
    QVERIFY(driver.show());
    driver.window->move(530, 300);
    QTRY_COMPARE(driver.window->frameGeometry().topLeft(), QPoint(530, 300));
    driver.calculate(QStringLiteral("36"), QStringLiteral("9"));
    driver.window->mnuBuildTemplates()->trigger();
    frmBuild* build = driver.window->buildWindow();
    QVERIFY(build);
    QVERIFY(QTest::qWaitForWindowExposed(build));
    const QRect placed = build->frameGeometry();
    QVERIFY(screen.contains(placed));
    // Right of the panel there are 1280 - 710 = 570 columns, left of it 530: the window's
    // least width decides whether it fits beside the panel. If not, it covers none of the
    // buttons where a place leaves them clear, and of the panel no more than the best such
    // place covers.
    const MainPanel panel = realPanel(driver);
    const QSize framed = build->minimumSize() + build->frameGeometry().size() - build->geometry().size();
    const Cover best = leastCovered(screen, panel, framed.boundedTo(screen.size()));
    QVERIFY2(coverOf(placed, panel) <= best, qPrintable(QStringLiteral("%1; %2 and %3 were possible")
                                                            .arg(coverText(placed, panel))
                                                            .arg(best.first)
                                                            .arg(best.second)));
    if (framed.width() <= screen.right() - panel.whole.right()) QVERIFY(!placed.intersects(panel.whole));
    // Above them is room for the window's least height: the buttons stay clear.
    QVERIFY(panel.buttons.top() - screen.top() >= framed.height());
    QVERIFY2(!placed.intersects(panel.buttons), qPrintable(coverText(placed, panel)));
    for (QWidget* button :
         {static_cast<QWidget*>(driver.window->btnCalculate()),
          static_cast<QWidget*>(driver.window->btnSave()), static_cast<QWidget*>(driver.window->btnExit())})
        QVERIFY2(!QRect(button->mapToGlobal(QPoint()), button->size()).intersects(placed),
                 qPrintable(button->objectName()));
}

int main(int argc, char** argv)
{
    // A screen of 1280 x 1024 for the offscreen platform.
    QTemporaryDir dir;
    const QString config = dir.filePath(QStringLiteral("screen.json"));
    {
        QFile f(config);
        if (!f.open(QIODevice::WriteOnly)) return 1;
        f.write(R"({"screens": [{"name": "1280x1024", "x": 0, "y": 0, "width": 1280, "height": 1024,
                     "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
    }
    qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config).toUtf8());
    QApplication app(argc, argv);
    BuildPlacementTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "build_placement.moc"
