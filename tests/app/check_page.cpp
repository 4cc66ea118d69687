// The Check page, alone and in the Build window, offscreen: points opened through the
// Desktop, pasted and dropped; the fit's quantities and the deviation map; the fit's options
// and the Build window's dish as the design; refused points named by their line, the last
// fit kept; its saves.

#include "FakeDesktop.h"

#include "app/build-window/CheckPage.h"
#include "app/build-window/PerformancePage.h"
#include "app/build-window/RadioPage.h"
#include "app/build-window/frmBuild.h"
#include "tables/BuildSettings.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDoubleSpinBox>
#include <QDropEvent>
#include <QFile>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <cmath>
#include <memory>

using namespace orvanta;

namespace {

// The depths below a straightedge across the rim of a dish D across and d deep, at radii
// 0, D/20, ..., D/2.
QByteArray depthProfile(double D, double depth)
{
    QByteArray t = "r depth\n";
    const double f = D * D / (16 * depth);
    for (int i = 0; i <= 10; ++i) {
        const double r = D / 2 * i / 10;
        t += QByteArray::number(r, 'g', 17) + ' ' + QByteArray::number(depth - r * r / (4 * f), 'g', 17)
             + '\n';
    }
    return t;
}

// A paraboloid of focal length f about an axis leaning toward +x by tiltDeg, on rings.
QByteArray tiltedCloud(double f, double tiltDeg)
{
    const double t = tiltDeg * M_PI / 180;
    QByteArray text;
    for (int i = 1; i <= 6; ++i)
        for (int k = 0; k < 6 * i; ++k) {
            const double a = 2 * M_PI * (k + 0.37 * i) / (6 * i), r = 10.0 * i;
            const double x = r * std::cos(a), y = r * std::sin(a), z = (x * x + y * y) / (4 * f);
            text += QByteArray::number(x * std::cos(t) + z * std::sin(t), 'g', 17) + ' '
                    + QByteArray::number(y, 'g', 17) + ' '
                    + QByteArray::number(-x * std::sin(t) + z * std::cos(t), 'g', 17) + '\n';
        }
    return text;
}

tables::BuildSettings Dish(double diameter, double depth)
{
    tables::BuildSettings s;
    s.diameter = diameter;
    s.depth = depth;
    return s;
}

// The value of a quantity row as the page's table holds it; NaN without the row.
double Row(const CheckPage& page, std::string_view key)
{
    const tables::Table& t = page.model()->table();
    for (std::size_t r = 0; r < t.rowCount(); ++r)
        if (t.cell(r, 0).text == key) return t.cell(r, 1).number.value_or(NAN);
    return NAN;
}

QString WriteFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return {};
    f.write(bytes);
    return path;
}

void Drop(QWidget* on, QMimeData* data)
{
    const QPoint at = on->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(on, &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(on, &drop);
}

}  // namespace

class CheckPageTest : public QObject {
    Q_OBJECT

private slots:
    void openThroughTheDesktop();
    void pasteAndDrop_data();
    void pasteAndDrop();
    void refusedPointsKeepTheLastFit();
    void optionsFitAgain();
    void savesTheMapAndThePoints();
    void inTheBuildWindowTheDishIsTheDesign();
    void movesTheReceiverToTheMeasuredFocus();
    void leavingThePageGivesTheTraceUp();
};

void CheckPageTest::openThroughTheDesktop()
{
    QTemporaryDir dir;
    const QString file = WriteFile(dir, "profile.txt", depthProfile(36, 9));
    test::FakeDesktop desktop;
    CheckPage page(desktop);
    page.setSettings(Dish(36, 9), ".");
    QSignalSpy fitted(&page, &CheckPage::fitted);
    desktop.openAnswers = {file};
    page.chkOption("depths")->setChecked(true);
    QTest::mouseClick(page.btnOpen(), Qt::LeftButton);
    QCOMPARE(desktop.opens.size(), 1);
    QVERIFY(desktop.opens[0].filter.contains("*.txt"));
    QCOMPARE(fitted.count(), 1);
    // 36 x 9 in: f = 36^2 / (16 * 9) = 9 in, measured and designed alike.
    QVERIFY(std::fabs(Row(page, "focal_length") - 9) < 1e-9);
    QVERIFY(std::fabs(Row(page, "design_focal_length") - 9) < 1e-12);
    QVERIFY(std::fabs(Row(page, "design_rms_deviation")) < 1e-9);
    QVERIFY(page.lblStatus()->text().startsWith("profile.txt: 11 points, focal length 9.000 in"));
    QVERIFY(page.picDeviation()->hasCheck());
    // A cancelled dialog changes nothing.
    QTest::mouseClick(page.btnOpen(), Qt::LeftButton);
    QCOMPARE(fitted.count(), 1);
    QCOMPARE(desktop.opens[1].proposedPath, dir.path());  // where the last file came from
}

void CheckPageTest::pasteAndDrop_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("paste") << "paste";
    QTest::newRow("drop a file") << "file";
    QTest::newRow("drop text") << "text";
}

void CheckPageTest::pasteAndDrop()
{
    QFETCH(QString, how);
    QTemporaryDir dir;
    const QByteArray points = depthProfile(900, 168.75);  // f = 300 mm
    test::FakeDesktop desktop;
    CheckPage page(desktop);
    tables::BuildSettings mm = Dish(900, 200);
    mm.unit = tables::LengthUnit::Millimetre;
    page.setSettings(mm, ",");
    page.chkOption("depths")->setChecked(true);
    QSignalSpy fitted(&page, &CheckPage::fitted);
    if (how == "paste") {
        QApplication::clipboard()->setText(QString::fromUtf8(points));
        QTest::mouseClick(page.btnPaste(), Qt::LeftButton);
    } else {
        auto* data = new QMimeData;
        if (how == "file")
            data->setUrls({QUrl::fromLocalFile(WriteFile(dir, "dropped.csv", points))});
        else
            data->setText(QString::fromUtf8(points));
        Drop(&page, data);
        delete data;
    }
    QCOMPARE(fitted.count(), 1);
    QVERIFY(std::fabs(Row(page, "focal_length") - 300) < 1e-8);
    // The design of the window, 900 x 200 mm: f = 900^2 / 3200.
    QVERIFY(std::fabs(Row(page, "design_focal_length") - 253.125) < 1e-9);
    QVERIFY(Row(page, "design_rms_deviation") > 1);
    QVERIFY2(page.lblStatus()->text().contains("focal length 300,000 mm"),
             qPrintable(page.lblStatus()->text()));
    QCOMPARE(page.model()->table().unit, tables::LengthUnit::Millimetre);
}

void CheckPageTest::refusedPointsKeepTheLastFit()
{
    test::FakeDesktop desktop;
    CheckPage page(desktop);
    page.setSettings(Dish(36, 9), ".");
    page.loadPoints(tiltedCloud(20, 0), "cloud");
    QVERIFY(page.check());
    const double f = Row(page, "focal_length");
    QSignalSpy refused(&page, &CheckPage::refused);
    page.loadPoints("0 0 0\n1 0 1\nnan 2 3\n", "pasted text");
    QCOMPARE(refused.count(), 1);
    QCOMPARE(refused[0][0].toString(), QString("pasted text: line 3: 'nan' is not a finite number"));
    QCOMPARE(page.lblStatus()->text(), refused[0][0].toString());
    QCOMPARE(Row(page, "focal_length"), f);  // the table still shows the last fit
    page.loadPoints(QByteArray("\x01\x02junk\n", 7), "junk");
    QCOMPARE(refused.count(), 2);
    QVERIFY(refused[1][0].toString().startsWith("junk: line 1: binary"));
    // A file that is not there.
    QVERIFY(!page.openFile("/nonexistent/points.txt"));
    QCOMPARE(refused.count(), 3);
    QVERIFY(page.lblStatus()->text().startsWith("Cannot read points.txt"));
}

// Each option fits again at once: the tilt finds the lean the points were made with, and
// leaving the design out leaves its rows out.
void CheckPageTest::optionsFitAgain()
{
    test::FakeDesktop desktop;
    CheckPage page(desktop);
    page.setSettings(Dish(120, 45), ".");
    page.loadPoints(tiltedCloud(20, 3), "cloud");
    QVERIFY(std::isnan(Row(page, "tilt_x_deg")));
    QVERIFY(Row(page, "rms_vertical") > 1e-3);  // a leaning dish fitted upright
    QSignalSpy fitted(&page, &CheckPage::fitted);
    page.chkOption("tilt")->setChecked(true);
    QCOMPARE(fitted.count(), 1);
    QVERIFY(std::fabs(Row(page, "tilt_x_deg") - 3) < 1e-6);
    QVERIFY(std::fabs(Row(page, "focal_length") - 20) < 1e-6);
    QVERIFY(!std::isnan(Row(page, "design_focal_length")));
    page.chkDesign()->setChecked(false);
    QVERIFY(std::isnan(Row(page, "design_focal_length")));
    // A label with its access key leads to every box.
    for (QCheckBox* box : page.findChildren<QCheckBox*>()) {
        bool labelled = false;
        for (QLabel* label : page.findChildren<QLabel*>())
            labelled = labelled || (label->buddy() == box && label->text().contains('&'));
        QVERIFY2(labelled, qPrintable(box->objectName()));
    }
}

void CheckPageTest::savesTheMapAndThePoints()
{
    test::FakeDesktop desktop;
    CheckPage page(desktop);
    page.setSettings(Dish(36, 9), ".");
    const std::vector<PageFile> none = page.pageFiles();
    QCOMPARE(none.size(), std::size_t(3));
    QVERIFY_THROWS_EXCEPTION(std::exception, none[0].bytes());  // nothing fitted yet
    page.loadPoints(tiltedCloud(20, 0), "cloud");
    const std::vector<PageFile> files = page.pageFiles();
    QVERIFY(files[0].bytes().startsWith("\x89PNG\r\n\x1a\n"));
    QCOMPARE(files[0].extension, QString("png"));
    QVERIFY(files[1].bytes().contains("<polyline id=\"rim\""));
    const QByteArray csv = files[2].bytes();
    QVERIFY(csv.startsWith("line,x_in,y_in,z_in,fitted_z_in,vertical_in,normal_in,half_path_in,outlier\r\n"));
    QCOMPARE(csv.count("\r\n"), 1 + 126);  // the header and every point
}

void CheckPageTest::inTheBuildWindowTheDishIsTheDesign()
{
    test::FakeDesktop desktop;
    frmBuild build(desktop);
    build.setDish(36, 9, 16);
    build.showPage(frmBuild::Page::Check);
    QCOMPARE(build.currentPage(), frmBuild::Page::Check);
    QCOMPARE(build.tabPages()->tabText(build.tabPages()->currentIndex()), QString("Check"));
    auto* page = build.findChild<CheckPage*>();
    QVERIFY(page);
    QVERIFY(page->isVisibleTo(&build));
    page->chkOption("depths")->setChecked(true);
    page->loadPoints(depthProfile(36, 9), "profile");
    QVERIFY(std::fabs(Row(*page, "design_focal_length") - 9) < 1e-12);
    // A new dish in the window is a new design at once.
    build.setDish(36, 12, 16);
    QVERIFY(std::fabs(Row(*page, "design_focal_length") - 36.0 * 36 / (16 * 12)) < 1e-12);
    QVERIFY(std::fabs(Row(*page, "focal_length") - 9) < 1e-9);
}

// The figure a "Move the receiver to 8.10 in" button names, and half its last decimal.
double Named(const QString& text, double& half)
{
    const QString figure = text.section(' ', -2, -2);
    const int point = figure.indexOf(QLocale().decimalPoint());
    half = point < 0 ? 0.5 : 0.5 * std::pow(10.0, -(figure.size() - point - 1));
    bool ok = false;
    const double v = QLocale().toDouble(figure, &ok);
    return ok ? v : NAN;
}

// The Build window of the 36 x 9 in design, shown on its Check page, depths ticked.
struct CheckWindow {
    test::FakeDesktop desktop;
    frmBuild build {desktop};
    CheckPage* page = nullptr;

    bool open()
    {
        build.setDish(36, 9, 16);
        build.show();
        if (!QTest::qWaitForWindowExposed(&build)) return false;
        build.showPage(frmBuild::Page::Check);
        page = build.findChild<CheckPage*>();
        if (page) page->chkOption("depths")->setChecked(true);
        return page != nullptr;
    }
};

// The design is 36 x 9 in (f = 9 in) but the dish came out 10 in deep (f = 8.1 in): the
// button names where the measured shape focuses, and moves the receiver of the Performance
// page and the feed of the Radio page there.
void CheckPageTest::movesTheReceiverToTheMeasuredFocus()
{
    CheckWindow w;
    QVERIFY(w.open());
    frmBuild& build = w.build;
    CheckPage* page = w.page;
    auto* performance = build.findChild<PerformancePage*>();
    auto* radio = build.findChild<RadioPage*>();
    QVERIFY(performance && radio);
    QVERIFY(!page->btnMoveReceiver()->isEnabled());
    QSignalSpy traced(page, &CheckPage::traced);
    page->loadPoints(depthProfile(36, 10), "profile");
    QVERIFY(page->tracing());
    QVERIFY(!page->btnMoveReceiver()->isEnabled());
    QVERIFY(traced.wait(120000));
    QVERIFY(page->btnMoveReceiver()->isEnabled());
    QVERIFY(!page->tracing());

    const double best = *page->bestReceiverAt();
    QVERIFY2(std::fabs(best - 8.1) < 0.3, qPrintable(QString::number(best)));
    QCOMPARE(Row(*page, "best_receiver_at"), best);
    double half = 0;
    const double shown = Named(page->btnMoveReceiver()->text(), half);
    QVERIFY2(page->btnMoveReceiver()->text().endsWith(" in"), qPrintable(page->btnMoveReceiver()->text()));
    QVERIFY2(std::fabs(shown - best) <= half * 1.0001, qPrintable(page->btnMoveReceiver()->text()));

    QTest::mouseClick(page->btnMoveReceiver(), Qt::LeftButton);
    QVERIFY2(std::fabs(performance->txtReceiverHeight()->value() - shown) <= half * 1.0001,
             qPrintable(QString::number(performance->txtReceiverHeight()->value())));
    QVERIFY2(std::fabs(radio->txtFeedAt()->value() - shown) <= half * 1.0001,
             qPrintable(QString::number(radio->txtFeedAt()->value())));
    QCOMPARE(radio->options().feedAt.has_value(), true);
    // The Performance page traces there once opened, not at the design's focus.
    build.showPage(frmBuild::Page::Performance);
    QVERIFY(std::fabs(performance->txtReceiverHeight()->value() - shown) <= half * 1.0001);
    const double tracedAt = *performance->traceSettings(optics::Surface::rings).receiverHeight;
    QVERIFY2(std::fabs(tracedAt / 0.0254 - shown) <= half * 1.0001,
             qPrintable(QString::number(tracedAt / 0.0254)));
    build.showPage(frmBuild::Page::Check);

    // A fit with no design traces nothing: the button waits for one.
    page->chkDesign()->setChecked(false);
    QVERIFY(!page->tracing());
    QVERIFY(!page->btnMoveReceiver()->isEnabled());
    QVERIFY(std::isnan(Row(*page, "best_receiver_at")));
}

// Leaving the page, or closing the window, gives the trace up; coming back starts it again.
void CheckPageTest::leavingThePageGivesTheTraceUp()
{
    CheckWindow w;
    QVERIFY(w.open());
    frmBuild& build = w.build;
    CheckPage* page = w.page;
    page->loadPoints(depthProfile(36, 9), "profile");
    QVERIFY(page->tracing());
    build.showPage(frmBuild::Page::Properties);
    QVERIFY(!page->tracing());
    QTest::qWait(50);
    QVERIFY(!page->btnMoveReceiver()->isEnabled());
    QVERIFY(!page->bestReceiverAt());
    build.showPage(frmBuild::Page::Check);
    QVERIFY(page->tracing());
    QTRY_VERIFY_WITH_TIMEOUT(page->btnMoveReceiver()->isEnabled(), 120000);
    QVERIFY(std::fabs(*page->bestReceiverAt() - 9) < 0.3);

    page->loadPoints(depthProfile(36, 10), "profile");
    QVERIFY(page->tracing());
    build.close();
    QVERIFY(!page->tracing());
}

QTEST_MAIN(CheckPageTest)
#include "check_page.moc"
