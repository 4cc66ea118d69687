/*
 * Checks the table of web links, the browser launcher and the author's mail link. The calls under
 * test get a FakeDesktop, which notes the links it is handed and answers as the test sets it, so
 * no browser or mail program starts. The link table is compared row by row with a second copy kept
 * here, and its addresses are checked for form and for duplicates. BrokenDesktop throws instead of
 * answering, which separates the two callers: Navigate must turn the failure into a RuntimeError,
 * while OpenUrlInBrowser must stay silent.
 */
#include "FakeDesktop.h"

#include "base/RuntimeError.h"
#include "services/AuthorContact.h"
#include "services/WebSites.h"

#include <QSet>
#include <QTest>
#include <QUrl>
#include <QUrlQuery>

#include <stdexcept>

using orvanta::test::FakeDesktop;

namespace {

// A desktop whose hand-offs fail outright instead of answering false.
class BrokenDesktop : public FakeDesktop {
public:
    bool openUrl(const QString& url) override
    {
        // The base class notes the link before the throw, so a test can still count the attempt:
        // navigateFailureRaises finds one entry in openedUrls although the call failed.
        FakeDesktop::openUrl(url);
        throw std::runtime_error("no browser");
    }
    bool openMailLink(const QString& mailLink) override
    {
        // Noted first and then thrown, in the same order as openUrl.
        FakeDesktop::openMailLink(mailLink);
        throw std::runtime_error("no shell");
    }
};

}  // namespace

class LinksAndMailTest : public QObject {
    Q_OBJECT

private slots:
    void webSiteTable_data();
    void webSiteTable();
    void addressesAreDistinctHttpsPages();
    void onlyLotsMoreSolarLinksIsRed();
    void everyClickOpensAnew_data();
    void everyClickOpensAnew();
    void mailLinkText();
    void navigateHandsTheLinkOver_data();
    void navigateHandsTheLinkOver();
    void navigateFailureRaises();
};

void LinksAndMailTest::webSiteTable_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("top");

    // Row order is the index into WebSites(), so a row moved here fails even if its text is right.
    // Titles are compared exactly, including the trailing blank that two of them carry.
    const struct {
        const char* title;
        int left;
        int top;
    } expected[] = {
        {"Parabola History and Examples", 270, 450},
        {"Parabola Math", 270, 750},
        {"Parabola Animation", 270, 1050},
        {"Parabola Focal Point Math", 270, 1350},
        {"Parabola Focal Point Animation", 270, 1650},
        {"Parabola Math and Examples", 270, 1950},
        {"Parabola History and Math", 270, 2250},
        {"Cook hotdogs with the Sun in minutes.", 2970, 450},
        {"Home Parabola project using mirrors", 2970, 750},
        {"A Parabolic Solar Cooker for Unattended Cooking", 2970, 1050},
        {"The Everest Parabolic Cooker", 7500, 1050},
        {"Parabolic Solar Collector Design Instructions", 2970, 1650},
        {"Parabola Design - Wood Model", 2970, 1950},
        {"Parabolic Troughs - Solar Hot Water Heaters", 2970, 2250},
        {"Examples of Available Solar Cooker Products", 2970, 2550},
        {"The Idea of Solar Cooking", 7500, 1650},
        {"Making a Parabolic Reflector Out of a Flat Sheet", 2970, 3150},
        {"Making a Parabolic Reflector from Trash", 2970, 3450},
        {"The Ninth International Conference on Solar Cooking", 2970, 3750},
        {"Reflective Solar Cooker Technical Discussion", 2970, 4050},
        {"Parabolic Cookers", 7500, 1350},
        {"Review of Solar Cooker Designs", 7500, 450},
        {"How to make and use Parvati Solar Cooker ", 2970, 1350},
        {"Designing and Building Home Made Focusing Solar Cookers", 2970, 4350},
        {"Solar Cooker Resources", 7500, 750},
        {"Lots More Solar Links", 270, 4050},
        {"Commercial Site Solar Cookers and Water Purification", 2970, 2850},
        {"Calculating the Energy from Sunlight", 7500, 1950},
        {"Earth's Energy Balance", 7500, 2250},
        {"How Sunphotometers Determine Optical Depth", 7500, 2550},
        {"Biosphere Activated: Solar Power", 7500, 2850},
        {"Alternative Energy Institute, Inc.", 7500, 3150},
        {"Solar Energy - From Sun to Earth", 7500, 3450},
        {"Solar Energy - World Distribution", 7500, 3750},
        {"Solar Radiation Resource Information", 7500, 4050},
        {"U.S. Solar Radiation Resource Maps", 7500, 4350},
        {"EcoWorld - Solar PV & Thermal Concentrators ", 7500, 4620},
        {"Purple Parabola Place", 270, 2550},
        {"Parabolas", 270, 2850},
        {"Parabolas in Life", 270, 3150},
        {"Parabola Application", 270, 3450},
        {"Why Are Satellite Dishes Parabolic?", 270, 3750},
    };
    // Stops the build when a site is added or removed without its row here. The loop below counts
    // to kWebSiteCount and would otherwise read past the end of a shorter table.
    static_assert(sizeof(expected) / sizeof(expected[0]) == orvanta::kWebSiteCount);
    // Each row is named by its index, so a failure report tells directly which entry of the table
    // differs.
    for (int i = 0; i < orvanta::kWebSiteCount; ++i)
        QTest::addRow("%d", i) << i << QString::fromUtf8(expected[i].title) << expected[i].left
                               << expected[i].top;
}

void LinksAndMailTest::webSiteTable()
{
    QFETCH(int, index);
    QFETCH(QString, title);
    QFETCH(int, left);
    QFETCH(int, top);

    const orvanta::WebSite& site = orvanta::WebSites()[index];
    QCOMPARE(QString::fromUtf8(site.title), title);
    QCOMPARE(site.left, left);
    QCOMPARE(site.top, top);
}

void LinksAndMailTest::addressesAreDistinctHttpsPages()
{
    QSet<QString> seen;
    for (const orvanta::WebSite& site : orvanta::WebSites()) {
        const QString address = QString::fromUtf8(site.address);
        // Strict mode rejects a malformed address, where the default tolerant mode would try to
        // repair it and hide the mistake.
        const QUrl url(address, QUrl::StrictMode);
        // The host is tested separately because a URL can be valid and have the right scheme
        // without naming one.
        QVERIFY2(url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty(),
                 site.title);
        // Looked up before the insert below; the other way round, each address would find itself.
        QVERIFY2(!seen.contains(address), site.title);
        seen.insert(address);
    }
}

void LinksAndMailTest::onlyLotsMoreSolarLinksIsRed()
{
    // Compares the flag in both directions: entry 25 must be set, and any other entry that is set
    // fails too. An entry inserted before number 25 shifts it and has to be followed here.
    for (int i = 0; i < orvanta::kWebSiteCount; ++i) QCOMPARE(orvanta::WebSites()[i].highlighted, i == 25);
}

void LinksAndMailTest::everyClickOpensAnew_data()
{
    QTest::addColumn<bool>("browserAnswers");
    QTest::newRow("browser opens") << true;
    QTest::newRow("no browser") << false;
}

void LinksAndMailTest::everyClickOpensAnew()
{
    QFETCH(bool, browserAnswers);
    FakeDesktop desktop;
    // Set before the calls, since it decides what the fake answers to them.
    desktop.openSucceeds = browserAnswers;
    const QString address = QString::fromUtf8(orvanta::WebSites()[7].address);

    // The same address goes out twice on purpose. A launcher that remembered opened pages, or gave
    // up after a refusal, would leave one entry in openedUrls instead of two.
    orvanta::OpenUrlInBrowser(desktop, address);
    orvanta::OpenUrlInBrowser(desktop, address);

    QCOMPARE(desktop.openedUrls, (QStringList {address, address}));
    // Holds for the "no browser" row as well: a refused link brings up no message.
    QVERIFY(desktop.messages.isEmpty());
}

void LinksAndMailTest::mailLinkText()
{
    // The link text itself carries plain blanks, not %20; the encoding is left to QUrl, as the
    // second half of this test shows.
    QCOMPARE(orvanta::MailLink(),
             QStringLiteral("mailto:") + QString::fromUtf8(orvanta::kAuthorContactAddress)
                 + QStringLiteral("?subject=Orvanta Program Feedback&body=Comments on the Program"));

    // What the mail program receives once the URL layer has encoded the blanks.
    const QUrl url(orvanta::MailLink());
    QCOMPARE(url.scheme(), QStringLiteral("mailto"));
    QCOMPARE(url.path(), QString::fromUtf8(orvanta::kAuthorContactAddress));
    // Splits subject and body at the ampersand. FullyDecoded then turns the encoded blanks back,
    // so the values compare with the plain words.
    const QUrlQuery query(url);
    QCOMPARE(query.queryItemValue(QStringLiteral("subject"), QUrl::FullyDecoded),
             QStringLiteral("Orvanta Program Feedback"));
    QCOMPARE(query.queryItemValue(QStringLiteral("body"), QUrl::FullyDecoded),
             QStringLiteral("Comments on the Program"));
}

void LinksAndMailTest::navigateHandsTheLinkOver_data()
{
    QTest::addColumn<bool>("shellAnswers");
    QTest::newRow("mail program opens") << true;
    QTest::newRow("no mail program") << false;
}

void LinksAndMailTest::navigateHandsTheLinkOver()
{
    QFETCH(bool, shellAnswers);
    FakeDesktop desktop;
    // False means that the shell answers no, not that it throws. Navigate must take that quietly,
    // since an exception leaving it would fail the test.
    desktop.openSucceeds = shellAnswers;

    orvanta::Navigate(desktop, orvanta::MailLink());

    QCOMPARE(desktop.mailLinks, QStringList {orvanta::MailLink()});
    // The mail link must go through openMailLink alone; an entry here would mean that it was also
    // sent to the browser.
    QVERIFY(desktop.openedUrls.isEmpty());
    QVERIFY(desktop.messages.isEmpty());
}

void LinksAndMailTest::navigateFailureRaises()
{
    BrokenDesktop desktop;
    // Without this flag the test would pass when Navigate throws nothing, because the checks in
    // the handler would never run.
    bool raised = false;
    try {
        orvanta::Navigate(desktop, orvanta::MailLink());
    } catch (const orvanta::RuntimeError& error) {
        raised = true;
        // The std::runtime_error thrown by the desktop must arrive as a RuntimeError with a usable
        // number and text, not as a blank one.
        QVERIFY(error.number() != 0);
        QVERIFY(!error.description().empty());
    }
    QVERIFY(raised);

    // The browser launcher swallows the same kind of failure.
    orvanta::OpenUrlInBrowser(desktop, QStringLiteral("https://example.org/"));
    // Reaching this line shows that the exception was swallowed, and the count shows that the
    // attempt was really made.
    QCOMPARE(desktop.openedUrls.size(), 1);
}

// The class has Q_OBJECT in a source file, so the generated .moc has to be included at the end,
// after the class is declared.
QTEST_MAIN(LinksAndMailTest)
#include "links_and_mail.moc"
