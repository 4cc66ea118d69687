// The Build window's option controls as a user types into them: both decimal separators
// in both kinds of locale, lengths that keep their size when the unit changes, and values
// that do not fit shown beside their control.

#include "WindowDriver.h"

#include "app/build-window/frmBuild.h"
#include "tables/BuildSettings.h"

#include <QAction>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QSpinBox>
#include <QTest>

#include <cmath>

using namespace orvanta;
using orvanta::test::WindowDriver;
using Page = frmBuild::Page;

namespace {

// Replaces a box's text by typing, then leaves the box as Tab would.
void typeInto(QAbstractSpinBox* box, const QString& text)
{
    // The keys go in one at a time, so the box judges every intermediate text. The Tab at the end
    // moves the focus on, which finishes the edit.
    box->setFocus();
    box->selectAll();
    QTest::keyClicks(box, text);
    QTest::keyClick(box, Qt::Key_Tab);
}

// findText() gives -1 for an unknown name, which would leave the list with no unit chosen, so name
// must be spelled as the list shows it.
void chooseUnit(frmBuild& build, const QString& name)
{
    auto* list = qobject_cast<QComboBox*>(build.field("unit"));
    QVERIFY(list);
    list->setCurrentIndex(list->findText(name));
}

// Reads the value the window has taken, not the text in the box; the two differ while a value is
// refused. The key must name an existing option, since the result of FindOption is dereferenced
// directly.
double settingOf(const frmBuild& build, std::string_view key)
{
    return tables::OptionValue(build.settings(), *tables::FindOption(key));
}

}  // namespace

// Each test opens the window itself, since the locale and the dish have to be known before it is
// built.
class BuildFieldsTest : public QObject {
    Q_OBJECT
private slots:
    void cleanup();

    void bothSeparatorsAreDecimalPoints_data();
    void bothSeparatorsAreDecimalPoints();
    void unitChangeKeepsTheSizes_data();
    void unitChangeKeepsTheSizes();
    void valueOutOfRangeIsShownRefused();
    void smallerDishSaysWhatItChanged();
    void paperFollowingTheUnitIsSaid();

private:
    frmBuild* open(QLocale locale, const QString& diameter = QStringLiteral("36"),
                   const QString& depth = QStringLiteral("9"));
    // Owns the windows. A frmBuild pointer from open() is good until cleanup() or the next open().
    std::unique_ptr<WindowDriver> m_driver;
};

// Runs after every row, failed ones too. The default locale belongs to the whole process, so a
// German row would otherwise change how the next one reads numbers.
void BuildFieldsTest::cleanup()
{
    m_driver.reset();
    QLocale::setDefault(QLocale::c());
}

frmBuild* BuildFieldsTest::open(QLocale locale, const QString& diameter, const QString& depth)
{
    // Set before the driver exists, because a widget takes the default locale when it is created.
    QLocale::setDefault(locale);
    m_driver = std::make_unique<WindowDriver>();
    if (!m_driver->show()) return nullptr;
    // The dish is calculated first, then the Build menu's item opens the window on it. The result
    // is nullptr when a window does not appear, so callers check it before use.
    m_driver->calculate(diameter, depth);
    m_driver->window->mnuBuildProperties()->trigger();
    frmBuild* build = m_driver->window->buildWindow();
    if (build && !QTest::qWaitForWindowExposed(build)) return nullptr;
    return build;
}

// In de_DE the comma is the decimal sign and the point groups thousands; in C it is the other way
// round. Each locale gets five options with both signs plus four longer numbers, 14 rows, 28 in
// all.
void BuildFieldsTest::bothSeparatorsAreDecimalPoints_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<double>("value");
    const QLocale german(QLocale::German, QLocale::Germany);
    for (const auto& [name, locale] : {std::pair {"C", QLocale::c()}, std::pair {"de_DE", german}}) {
        for (const char* key : {"thickness", "hole", "seam", "overlap", "reflectance"}) {
            QTest::addRow("%s %s point", name, key) << locale << key << "0.5" << 0.5;
            QTest::addRow("%s %s comma", name, key) << locale << key << "0,5" << 0.5;
        }
        QTest::addRow("%s thickness 1.25", name) << locale << "thickness"
                                                 << "1.25" << 1.25;
        QTest::addRow("%s thickness 1,25", name) << locale << "thickness"
                                                 << "1,25" << 1.25;
        QTest::addRow("%s irradiance 812,5", name) << locale << "irradiance"
                                                   << "812,5" << 812.5;
        QTest::addRow("%s irradiance 812.5", name) << locale << "irradiance"
                                                   << "812.5" << 812.5;
    }
}

// Three things must agree: the value taken, the text shown back and the absence of a refusal.
// Typing 0.5 under de_DE into a box of three decimals has to end as 0,500.
void BuildFieldsTest::bothSeparatorsAreDecimalPoints()
{
    QFETCH(QLocale, locale);
    QFETCH(QString, key);
    QFETCH(QString, typed);
    QFETCH(double, value);
    frmBuild* build = open(locale);
    QVERIFY(build);
    auto* box = qobject_cast<QDoubleSpinBox*>(build->field(key.toStdString()));
    QVERIFY(box);
    typeInto(box, typed);
    QCOMPARE(settingOf(*build, key.toStdString()), value);
    // Shown back with the user's own separator.
    QVERIFY2(box->text().contains(locale.toString(value, 'f', box->decimals())), qPrintable(box->text()));
    QVERIFY(build->refusalText(key.toStdString()).isEmpty());
}

// 5 / 25.4 is 0.19685, which a box of three decimals holds as 0.197. The other rows convert
// without a remainder, such as 0.5 in = 12.7 mm = 1.27 cm.
void BuildFieldsTest::unitChangeKeepsTheSizes_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("key");
    QTest::addColumn<double>("typed");
    QTest::addColumn<double>("converted");  // rounded to what the box shows in the new unit
    // 1 in is 25.4 mm exactly, 1 ft is 12 in.
    QTest::newRow("seam 5 mm in inches") << "millimetres"
                                         << "inches"
                                         << "seam" << 5.0 << 0.197;
    QTest::newRow("hole 2 in in millimetres") << "inches"
                                              << "millimetres"
                                              << "hole" << 2.0 << 50.8;
    QTest::newRow("thickness 0.5 in in centimetres") << "inches"
                                                     << "centimetres"
                                                     << "thickness" << 0.5 << 1.27;
    QTest::newRow("overlap 0.5 in in millimetres") << "inches"
                                                   << "millimetres"
                                                   << "overlap" << 0.5 << 12.7;
    QTest::newRow("hole 0.5 ft in inches") << "feet"
                                           << "inches"
                                           << "hole" << 0.5 << 6.0;
    QTest::newRow("seam 12.7 mm in inches") << "millimetres"
                                            << "inches"
                                            << "seam" << 12.7 << 0.5;
}

void BuildFieldsTest::unitChangeKeepsTheSizes()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QString, key);
    QFETCH(double, typed);
    QFETCH(double, converted);
    // A hole has to fit its dish, so the dish is much larger than the default 36 by 9: a hole of
    // 50.8 is small against 900.
    frmBuild* build = open(QLocale::c(), QStringLiteral("900"), QStringLiteral("200"));
    QVERIFY(build);
    // The starting unit comes first, so that the number typed next is meant in it.
    chooseUnit(*build, from);
    auto* box = qobject_cast<QDoubleSpinBox*>(build->field(key.toStdString()));
    QVERIFY(box);
    typeInto(box, QString::number(typed));
    QCOMPARE(settingOf(*build, key.toStdString()), typed);
    chooseUnit(*build, to);
    // The tolerance is far finer than the rounding: an unrounded 0.19685 would fail against 0.197.
    // The stored setting therefore has to be the rounded number that the box shows.
    QVERIFY2(std::abs(settingOf(*build, key.toStdString()) - converted) < 1e-9,
             qPrintable(QString::number(settingOf(*build, key.toStdString()))));
    QVERIFY(std::abs(box->value() - converted) < 1e-9);
    QVERIFY(build->refusalText(key.toStdString()).isEmpty());
    QVERIFY(!tables::CheckSettings(build->settings()));
}

void BuildFieldsTest::valueOutOfRangeIsShownRefused()
{
    frmBuild* build = open(QLocale::c());
    QVERIFY(build);
    auto* seam = qobject_cast<QDoubleSpinBox*>(build->field("seam"));
    QVERIFY(seam);
    typeInto(seam, QStringLiteral("0.25"));
    QCOMPARE(build->settings().seam, 0.25);
    // 3 in is more than the 50 mm a seam may have: kept out, and said beside the box.
    seam->setFocus();
    seam->selectAll();
    // No Tab yet: the refusal has to appear while the user is still typing.
    QTest::keyClicks(seam, QStringLiteral("3"));
    QVERIFY(seam->text().startsWith(QLatin1String("3")));
    const QString refusal = build->refusalText("seam");
    QVERIFY2(refusal.contains(QLatin1String("3 is not taken")), qPrintable(refusal));
    // 50 / 25.4 is 1.9685. The limit is cut to 1.968, not rounded to 1.969, which would itself be
    // too large.
    QVERIFY2(refusal.contains(QLatin1String("1.968 in")), qPrintable(refusal));
    auto* label = build->findChild<QLabel*>(QStringLiteral("lblSeamRefused"));
    QVERIFY(label && label->isVisible());
    QCOMPARE(build->settings().seam, 0.25);
    QTest::keyClick(seam, Qt::Key_Tab);
    // Leaving the box does not slip the value in: the last good 0.25 stays, and so does the
    // refusal.
    QCOMPARE(build->settings().seam, 0.25);
    QVERIFY(!build->refusalText("seam").isEmpty());
    // A value that fits is taken and the refusal goes.
    typeInto(seam, QStringLiteral("1"));
    QCOMPARE(build->settings().seam, 1.0);
    QVERIFY(build->refusalText("seam").isEmpty());
    QVERIFY(!label->isVisible());

    // Whole numbers too: more petals than allowed are shown refused, not clamped.
    auto* petals = qobject_cast<QSpinBox*>(build->field("petals"));
    QVERIFY(petals);
    petals->setFocus();
    petals->selectAll();
    QTest::keyClicks(petals, QString::number(petals->maximum() + 1));
    QVERIFY(!build->refusalText("petals").isEmpty());
    // The box follows the keys as they come; the number past the limit is not taken.
    QVERIFY(build->settings().petals <= petals->maximum());

    // The ring pieces say that auto is a value too.
    auto* pieces = qobject_cast<QSpinBox*>(build->field("pieces"));
    QVERIFY(pieces);
    pieces->setFocus();
    pieces->selectAll();
    // The 6 alone is within 1 to 64, so the refusal comes with the 5.
    QTest::keyClicks(pieces, QStringLiteral("65"));
    QCOMPARE(build->refusalText("pieces"),
             QStringLiteral("65 is not taken: auto or a whole number from 1 to 64"));
}

void BuildFieldsTest::smallerDishSaysWhatItChanged()
{
    frmBuild* build = open(QLocale::c());
    QVERIFY(build);
    auto* hole = qobject_cast<QDoubleSpinBox*>(build->field("hole"));
    typeInto(hole, QStringLiteral("15"));
    QCOMPARE(build->settings().hole, 15.0);
    // The dish shrinks from 36 to 20 under the open window. A hole of 15 no longer fits, and the
    // new one must be below 10, the dish's radius.
    m_driver->calculate(QStringLiteral("20"), QStringLiteral("5"));
    QVERIFY(build->settings().hole < 10.0);
    const QString refusal = build->refusalText("hole");
    QVERIFY2(refusal.contains(QLatin1String("15.000 in does not fit")), qPrintable(refusal));
    // The message names the value put in place as well as the 15.000 in that was dropped.
    QVERIFY(refusal.contains(hole->text()));
}

void BuildFieldsTest::paperFollowingTheUnitIsSaid()
{
    frmBuild* build = open(QLocale::c());
    QVERIFY(build);
    auto* status = build->findChild<QLabel*>(QStringLiteral("lblStatus"));
    QVERIFY(status);
    // Letter for inches; millimetres take A4, and the pages change with it.
    chooseUnit(*build, QStringLiteral("millimetres"));
    QCOMPARE(build->settings().effectivePaper(), tables::Paper::A4);
    QVERIFY2(status->text().contains(QLatin1String("A4")) && status->text().contains(QLatin1String("Letter")),
             qPrintable(status->text()));
    // A paper the user chose stays, and nothing is said.
    auto* paper = qobject_cast<QComboBox*>(build->field("paper"));
    // From here the paper is the user's own choice. Without it, going back to inches would bring
    // Letter back.
    paper->setCurrentIndex(paper->findText(QStringLiteral("A3")));
    chooseUnit(*build, QStringLiteral("inches"));
    QCOMPARE(build->settings().effectivePaper(), tables::Paper::A3);
    // Empty also means that the message about A4 from the first change has been cleared.
    QVERIFY2(status->text().isEmpty(), qPrintable(status->text()));
}

QTEST_MAIN(BuildFieldsTest)
#include "build_fields.moc"
