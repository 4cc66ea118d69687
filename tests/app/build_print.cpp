// Printing from the Build window through its real print path, the print dialog answered
// by the recording desktop: true size only, the drawing's paper set before the dialog,
// another paper laid out again, and a page range as the PDF numbers its pages.

#include "SmallPages.h"
#include "WindowDriver.h"

#include "app/build-window/frmBuild.h"
#include "sheets/DrawingSet.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

using namespace orvanta;
using orvanta::test::WindowDriver;

namespace {

// Needs the pdfinfo program on the path. If it doesn't start or runs past 30 seconds the result is
// empty, so the checks on its text fail instead of hanging the test.
QString pdfInfo(const QString& pdf)
{
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {pdf});
    if (!info.waitForFinished(30000)) return {};
    return QString::fromUtf8(info.readAllStandardOutput());
}

// Gives -1 when pdfinfo printed no page count, for instance because the file was not written. A
// real document can't have that count, so a comparison with it fails.
int pageCountOf(const QString& pdf)
{
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)\\n")).match(pdfInfo(pdf));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

}  // namespace

// The tests talk to the window through the recording desktop: the print fields set beforehand are
// the user's answers in the print dialog, a click on the button runs the print, and the desktop's
// lists and counters then tell which dialogs and messages came up. The written PDF is judged from
// outside, with pdfinfo or as rendered pages.
class BuildPrintTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void refusedWhenItWouldScale_data();
    void refusedWhenItWouldScale();
    void opensOnTheDrawingsPaperWithItsPages();
    void anotherPaperIsLaidOutAgain();
    void aPageRangePrintsThosePages();

private:
    frmBuild* openTemplates();
    test::FakeDesktop& desktop() const { return *m_driver->desktop; }

    std::unique_ptr<WindowDriver> m_driver;
    std::unique_ptr<QTemporaryDir> m_temp;
};

void BuildPrintTest::init()
{
    // Set before the driver creates the windows, so the texts they show don't depend on the locale
    // of the machine.
    QLocale::setDefault(QLocale::c());
    m_driver = std::make_unique<WindowDriver>();
    QVERIFY(m_driver->show());
    m_temp = std::make_unique<QTemporaryDir>();
    QVERIFY(m_temp->isValid());
}

void BuildPrintTest::cleanup()
{
    // The windows go before the folder that holds the files they wrote.
    m_driver.reset();
    m_temp.reset();
}

frmBuild* BuildPrintTest::openTemplates()
{
    // The run comes first, because the Build menu items stay disabled until a dish has been
    // computed.
    m_driver->calculate(QStringLiteral("36"), QStringLiteral("9"));
    m_driver->window->mnuBuildTemplates()->trigger();
    frmBuild* build = m_driver->window->buildWindow();
    // Failure is reported as null, since QVERIFY returns without a value and can't be used in a
    // function that returns a pointer. The callers verify the result.
    if (!build || !QTest::qWaitForWindowExposed(build)) return nullptr;
    // Few pages: eight pieces a ring.
    qobject_cast<QSpinBox*>(build->field("pieces"))->setValue(8);
    return build;
}

void BuildPrintTest::refusedWhenItWouldScale_data()
{
    QTest::addColumn<int>("pagesPerSheet");
    QTest::addColumn<bool>("fitToPage");
    QTest::addColumn<QString>("named");
    // Each row has a single reason to scale: the first two leave fit to page off, and the last
    // keeps one page a sheet. The text in the last column must appear in the message, so the user
    // learns which setting to change.
    QTest::newRow("2 pages per sheet") << 2 << false << "2 pages per sheet";
    QTest::newRow("4 pages per sheet") << 4 << false << "4 pages per sheet";
    QTest::newRow("fit to page") << 1 << true << "fit to page";
}

void BuildPrintTest::refusedWhenItWouldScale()
{
    QFETCH(int, pagesPerSheet);
    QFETCH(bool, fitToPage);
    QFETCH(QString, named);
    frmBuild* build = openTemplates();
    QVERIFY(build);
    const QString printed = m_temp->filePath(QStringLiteral("printed.pdf"));
    desktop().printAccepts = true;
    desktop().printToFile = printed;
    desktop().printPagesPerSheet = pagesPerSheet;
    desktop().printFitToPage = fitToPage;
    QTest::mouseClick(build->btnPrint(), Qt::LeftButton);
    // The dialog did open: the refusal depends on what the user chose in it, so it can only come
    // afterwards.
    QCOMPARE(desktop().printDialogs, 1);
    QCOMPARE(desktop().messages.size(), 1);
    QVERIFY2(desktop().messages[0].text.contains(QLatin1String("was not printed")),
             qPrintable(desktop().messages[0].text));
    QVERIFY(desktop().messages[0].text.contains(named));
    QVERIFY(!QFile::exists(printed));
    QVERIFY(build->lblStatus()->text().startsWith(QLatin1String("Not printed")));

    // Asked again with one page a sheet, it prints.
    desktop().clear();
    // Just the two scaling answers change. The accepted dialog and the output path set above must
    // still stand after clear(), or no file would appear below.
    desktop().printPagesPerSheet = 1;
    desktop().printFitToPage = false;
    QTest::mouseClick(build->btnPrint(), Qt::LeftButton);
    QVERIFY(desktop().messages.isEmpty());
    QVERIFY(QFile::exists(printed));
    QVERIFY2(build->lblStatus()->text().contains(QLatin1String("at 100 %")),
             qPrintable(build->lblStatus()->text()));
}

void BuildPrintTest::opensOnTheDrawingsPaperWithItsPages()
{
    frmBuild* build = openTemplates();
    QVERIFY(build);
    // A3 comes first because the window starts on Letter; this way both turns really change the
    // paper.
    for (const QString& paper : {QStringLiteral("A3"), QStringLiteral("Letter")}) {
        auto* list = qobject_cast<QComboBox*>(build->field("paper"));
        list->setCurrentIndex(list->findText(paper));
        desktop().clear();
        QTest::mouseClick(build->btnPrint(), Qt::LeftButton);
        QCOMPARE(desktop().printOpened.size(), 1);
        const auto& opened = desktop().printOpened[0];
        const QSizeF mm = opened.pageSize.size(QPageSize::Millimeter);
        // Portrait sizes in millimetres; Letter is 8.5 x 11 inches, which is 215.9 x 279.4 mm.
        // Half a millimetre of tolerance covers sizes held in whole points, such as 1191 points
        // for A3's 420 mm, which come to 420.16 mm.
        const QSizeF want = paper == QLatin1String("A3") ? QSizeF(297, 420) : QSizeF(215.9, 279.4);
        QVERIFY2(std::abs(mm.width() - want.width()) < 0.5 && std::abs(mm.height() - want.height()) < 0.5,
                 qPrintable(paper));
        const sheets::PagedDocument document =
            sheets::MakeDocument(sheets::DrawingKind::Template, build->settings(), ".");
        QCOMPARE(opened.fromPage, 1);
        QCOMPARE(opened.toPage, int(document.pageCount));
        // The orientation of the drawing's first tile, the page after the summary.
        const int tile = document.summaryLayout.pages + 1;
        QCOMPARE(opened.orientation == QPageLayout::Landscape, document.isLandscape(tile));
    }
}

void BuildPrintTest::anotherPaperIsLaidOutAgain()
{
    frmBuild* build = openTemplates();
    QVERIFY(build);
    const QString printed = m_temp->filePath(QStringLiteral("a4.pdf"));
    desktop().printAccepts = true;
    desktop().printToFile = printed;
    desktop().printPaper = QPageSize(QPageSize::A4);
    QTest::mouseClick(build->btnPrint(), Qt::LeftButton);
    // The expected layout is the window's own settings with the paper alone replaced. The ring
    // pieces stay at the eight set in openTemplates, so both documents show the same pieces and
    // differ by paper.
    tables::BuildSettings onA4 = build->settings();
    onA4.paper = tables::Paper::A4;
    const sheets::PagedDocument a4 = sheets::MakeDocument(sheets::DrawingKind::Template, onA4, ".");
    const sheets::PagedDocument letter =
        sheets::MakeDocument(sheets::DrawingKind::Template, build->settings(), ".");
    QCOMPARE(pageCountOf(printed), int(a4.pageCount));
    const QString info = pdfInfo(printed);
    // A4 is 210 x 297 mm, about 595 x 842 points.
    QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Page size:\\s+595(\\.\\d+)? x 842"))),
             qPrintable(info));
    const QString status = build->lblStatus()->text();
    QVERIFY2(status.contains(QLatin1String("on A4 paper"))
                 && status.contains(QLatin1String("laid out again")),
             qPrintable(status));
    // The window's own paper is not changed by a print.
    QCOMPARE(build->settings().effectivePaper(), tables::Paper::Letter);

    // A paper that is none of the build's: printed on the drawing's paper, and said so.
    desktop().printPaper = QPageSize(QPageSize::Legal);
    QTest::mouseClick(build->btnPrint(), Qt::LeftButton);
    QCOMPARE(pageCountOf(printed), int(letter.pageCount));
    // Letter is 612 x 792 points (8.5 and 11 times 72). Either orientation will do, as the paper
    // is what matters here.
    QVERIFY2(pdfInfo(printed).contains(
                 QRegularExpression(QStringLiteral("Page size:\\s+612 x 792|Page size:\\s+792 x 612"))),
             qPrintable(pdfInfo(printed)));
    QVERIFY2(build->lblStatus()->text().contains(QLatin1String("on Letter paper")),
             qPrintable(build->lblStatus()->text()));
    QVERIFY(build->lblStatus()->text().contains(QLatin1String("not one the template can be laid out for")));
}

void BuildPrintTest::aPageRangePrintsThosePages()
{
    frmBuild* build = openTemplates();
    QVERIFY(build);
    const sheets::PagedDocument document =
        sheets::MakeDocument(sheets::DrawingKind::Template, build->settings(), ".");
    // With at least four pages, the range 2 to 3 leaves out a page at both ends, so a print that
    // ignored either limit would have the wrong count.
    QVERIFY(document.pageCount >= 4);
    const QString saved = m_temp->filePath(QStringLiteral("saved.pdf"));
    desktop().saveAnswers = {saved};
    QTest::mouseClick(build->btnSavePdf(), Qt::LeftButton);
    const QString printed = m_temp->filePath(QStringLiteral("range.pdf"));
    desktop().printAccepts = true;
    desktop().printToFile = printed;
    desktop().printFrom = 2;
    desktop().printTo = 3;
    QTest::mouseClick(build->btnPrint(), Qt::LeftButton);
    QCOMPARE(pageCountOf(printed), 2);
    QVERIFY2(
        build->lblStatus()->text().contains(QStringLiteral("pages 2 to 3 of %1").arg(document.pageCount)),
        qPrintable(build->lblStatus()->text()));
    // The same pages as pages 2 and 3 of the saved PDF.
    const QList<QImage> printedPages = test::RenderSmallPages(printed, m_temp->filePath(QStringLiteral("r")));
    // The saved file is rendered from page 2 to page 3, so index i in both lists stands for page i
    // + 2 of the drawing.
    const QList<QImage> savedPages =
        test::RenderSmallPages(saved, m_temp->filePath(QStringLiteral("s")), 2, 3);
    QCOMPARE(printedPages.size(), 2);
    QCOMPARE(savedPages.size(), 2);
    for (int i = 0; i < 2; ++i) {
        QCOMPARE(printedPages[i].size(), savedPages[i].size());
        // The pages come from two files written in different ways, so a small mean difference in
        // grey is accepted instead of equal pixels.
        QVERIFY2(test::MeanGreyDifference(printedPages[i], savedPages[i]) < 1.0,
                 qPrintable(QString::number(i + 2)));
    }
}

// Supplies main() with a QApplication, which the widgets need. The moc file is included below
// because the class with Q_OBJECT is declared in this source file and not in a header.
QTEST_MAIN(BuildPrintTest)
#include "build_print.moc"
