#include <QtTest>

#include <map>
#include <set>
#include <string>

#include "tables/BuildSettings.h"

using namespace orvanta::tables;

namespace {

BuildSettings dish(double diameter, double depth, LengthUnit unit = LengthUnit::Inch)
{
    BuildSettings s;
    s.diameter = diameter;
    s.depth = depth;
    s.unit = unit;
    return s;
}

QString q(const std::string& s)
{
    return QString::fromStdString(s);
}

}  // namespace

class SettingsTest : public QObject {
    Q_OBJECT

private slots:
    void defaultsAsABuilderKnowsThem();
    void optionsWriteTheirOwnField_data();
    void optionsWriteTheirOwnField();
    void optionTableIsComplete();
    void setOption_data();
    void setOption();
    void checkSettings_data();
    void checkSettings();
    void unitDependentDefaults_data();
    void unitDependentDefaults();
};

void SettingsTest::defaultsAsABuilderKnowsThem()
{
    // The defaults the manual and the window promise, read from the fields themselves.
    const BuildSettings s = dish(36, 9);
    QCOMPARE(s.segments, 16);
    QCOMPARE(s.unit, LengthUnit::Inch);
    QCOMPARE(s.ribs, 8);
    QCOMPARE(s.pieces, 1);
    QCOMPARE(s.petals, 12);
    QCOMPARE(s.stations, 21);
    QCOMPARE(s.hole, 0.0);
    QCOMPARE(s.thickness, 0.0);
    QCOMPARE(s.irradiance, 1000.0);
    QCOMPARE(s.reflectance, 0.85);
    QCOMPARE(s.sunAngle, 4.65);
    QCOMPARE(s.sunAngularRadius(), 0.00465);
    QCOMPARE(s.seam, 0.0);
    QVERIFY(!s.paper && !s.overlap);
    QCOMPARE(s.halfPieces(), 8);
    QVERIFY(!CheckSettings(s));
    for (const OptionInfo& o : BuildOptions()) QVERIFY2(IsDefault(s, o), o.key.data());
}

// Each option reaches its own field and no other: a value set through the table is read
// back from the named member, and every other option keeps its default.
void SettingsTest::optionsWriteTheirOwnField_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("value");
    QTest::newRow("segments") << "segments"
                              << "40" << 40.0;
    QTest::newRow("ribs") << "ribs"
                          << "13" << 13.0;
    QTest::newRow("pieces") << "pieces"
                            << "5" << 5.0;
    QTest::newRow("petals") << "petals"
                            << "17" << 17.0;
    QTest::newRow("stations") << "stations"
                              << "33" << 33.0;
    QTest::newRow("hole") << "hole"
                          << "1.25" << 1.25;
    QTest::newRow("thickness") << "thickness"
                               << "0.125" << 0.125;
    QTest::newRow("irradiance") << "irradiance"
                                << "850" << 850.0;
    QTest::newRow("reflectance") << "reflectance"
                                 << "0.5" << 0.5;
    QTest::newRow("sun-angle") << "sun-angle"
                               << "7.5" << 7.5;
    QTest::newRow("seam") << "seam"
                          << "0.375" << 0.375;
    QTest::newRow("overlap") << "overlap"
                             << "0.75" << 0.75;
}

void SettingsTest::optionsWriteTheirOwnField()
{
    QFETCH(QString, key);
    QFETCH(QString, text);
    QFETCH(double, value);
    const std::map<QString, double (*)(const BuildSettings&)> member = {
        {"segments", [](const BuildSettings& s) { return double(s.segments); }},
        {"ribs", [](const BuildSettings& s) { return double(s.ribs); }},
        {"pieces", [](const BuildSettings& s) { return double(s.pieces); }},
        {"petals", [](const BuildSettings& s) { return double(s.petals); }},
        {"stations", [](const BuildSettings& s) { return double(s.stations); }},
        {"hole", [](const BuildSettings& s) { return s.hole; }},
        {"thickness", [](const BuildSettings& s) { return s.thickness; }},
        {"irradiance", [](const BuildSettings& s) { return s.irradiance; }},
        {"reflectance", [](const BuildSettings& s) { return s.reflectance; }},
        {"sun-angle", [](const BuildSettings& s) { return s.sunAngle; }},
        {"seam", [](const BuildSettings& s) { return s.seam; }},
        {"overlap", [](const BuildSettings& s) { return s.overlap.value_or(-1); }},
    };
    const BuildSettings before = dish(36, 9);
    BuildSettings s = before;
    QVERIFY(!SetOption(s, *FindOption(key.toStdString()), text.toStdString()));
    QCOMPARE(member.at(key)(s), value);
    QVERIFY(!CheckSettings(s));
    for (const auto& [other, read] : member)
        if (other != key) QVERIFY2(read(s) == read(before), qPrintable(other));
    for (const OptionInfo& o : BuildOptions()) QCOMPARE(IsDefault(s, o), o.key != key.toStdString());
}

void SettingsTest::optionTableIsComplete()
{
    std::set<std::string> keys;
    for (const OptionInfo& o : BuildOptions()) {
        QVERIFY2(keys.insert(std::string(o.key)).second, o.key.data());
        QCOMPARE(FindOption(o.key), &o);
        QVERIFY(!o.help.empty() && !o.label.empty() && !o.valueName.empty());
    }
    for (const char* key : {"segments", "unit", "ribs", "pieces", "petals", "stations", "hole", "thickness",
                            "irradiance", "reflectance", "sun-angle", "seam", "paper", "overlap"})
        QVERIFY2(FindOption(key), key);
    QCOMPARE(FindOption("format"), nullptr);
}

void SettingsTest::setOption_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("sep");
    QTest::addColumn<double>("value");  // read back through OptionValue; NaN: refused
    QTest::addColumn<QString>("message");  // of the refusal, or of CheckSettings afterwards
    const double refused = std::nan("");
    QTest::newRow("segments") << "segments"
                              << "1000"
                              << "." << 1000.0 << "";
    QTest::newRow("segments odd") << "segments"
                                  << "7"
                                  << "." << 7.0 << "must be an even whole number from 2 to 1000, not \"7\"";
    QTest::newRow("segments too many")
        << "segments"
        << "1002"
        << "." << 1002.0 << "must be an even whole number from 2 to 1000, not \"1002\"";
    QTest::newRow("segments fraction")
        << "segments"
        << "16.0"
        << "." << refused << "must be an even whole number from 2 to 1000, not \"16.0\"";
    QTest::newRow("segments huge")
        << "segments"
        << "99999999999999999999"
        << "." << refused << "must be an even whole number from 2 to 1000, not \"99999999999999999999\"";
    QTest::newRow("ribs 2") << "ribs"
                            << "2"
                            << "." << 2.0 << "must be a whole number from 3 to 360, not \"2\"";
    QTest::newRow("ribs 360") << "ribs"
                              << "360"
                              << "." << 360.0 << "";
    QTest::newRow("ribs with blanks and sign") << "ribs"
                                               << " +12 "
                                               << "." << 12.0 << "";
    QTest::newRow("pieces 65") << "pieces"
                               << "65"
                               << "." << 65.0 << "must be a whole number from 1 to 64, not \"65\"";
    QTest::newRow("petals empty") << "petals"
                                  << ""
                                  << "." << refused << "must be a whole number from 3 to 360, not \"\"";
    QTest::newRow("stations 10000") << "stations"
                                    << "10000"
                                    << "." << 10000.0 << "";
    QTest::newRow("stations 1") << "stations"
                                << "1"
                                << "." << 1.0 << "must be a whole number from 2 to 10000, not \"1\"";
    QTest::newRow("hole below the radius") << "hole"
                                           << "17.5"
                                           << "." << 17.5 << "";
    QTest::newRow("hole at the radius")
        << "hole"
        << "18"
        << "." << 18.0 << "must be a number from 0 to less than 18 (the radius), not \"18\"";
    QTest::newRow("hole negative") << "hole"
                                   << "-1"
                                   << "." << -1.0
                                   << "must be a number from 0 to less than 18 (the radius), not \"-1\"";
    QTest::newRow("thickness comma") << "thickness"
                                     << "0,5"
                                     << "," << 0.5 << "";
    QTest::newRow("thickness dot with comma locale") << "thickness"
                                                     << "0.25"
                                                     << "," << 0.25 << "";
    QTest::newRow("irradiance nan") << "irradiance"
                                    << "nan"
                                    << "." << refused << "must be a number from 0 to 2000, not \"nan\"";
    QTest::newRow("irradiance inf") << "irradiance"
                                    << "inf"
                                    << "." << refused << "must be a number from 0 to 2000, not \"inf\"";
    QTest::newRow("irradiance exponent") << "irradiance"
                                         << "1e3"
                                         << "." << 1000.0 << "";
    QTest::newRow("irradiance exponent, separator") << "irradiance"
                                                    << "1,5E+3"
                                                    << "," << 1500.0 << "";
    QTest::newRow("irradiance blank before exponent")
        << "irradiance"
        << "1 e3"
        << "." << refused << "must be a number from 0 to 2000, not \"1 e3\"";
    QTest::newRow("irradiance 2000.5") << "irradiance"
                                       << "2000.5"
                                       << "." << 2000.5 << "must be a number from 0 to 2000, not \"2000.5\"";
    QTest::newRow("reflectance 1") << "reflectance"
                                   << "1"
                                   << "." << 1.0 << "";
    QTest::newRow("reflectance 1.01") << "reflectance"
                                      << "1.01"
                                      << "." << 1.01 << "must be a number from 0 to 1, not \"1.01\"";
    QTest::newRow("seam 50 mm in inches")
        << "seam"
        << "2"
        << "." << 2.0 << "must be a number from 0 to 1.9685 (50 mm), not \"2\"";
    QTest::newRow("overlap") << "overlap"
                             << "0.5"
                             << "." << 0.5 << "";
    QTest::newRow("unit") << "unit"
                          << "mm"
                          << "." << 0.0 << "";
    QTest::newRow("unit unknown") << "unit"
                                  << "yd"
                                  << "." << refused << "must be one of in mm cm m ft, not \"yd\"";
    QTest::newRow("paper") << "paper"
                           << "tabloid"
                           << "." << 0.0 << "";
    QTest::newRow("paper unknown") << "paper"
                                   << "A4"
                                   << "." << refused
                                   << "must be one of a4 letter a3 tabloid a2 a1 a0, not \"A4\"";
}

// Text that is no value of the kind is refused at once; a value out of range is stored and
// refused by CheckSettings, since its range can hang on other settings.
void SettingsTest::setOption()
{
    QFETCH(QString, key);
    QFETCH(QString, text);
    QFETCH(QString, sep);
    QFETCH(double, value);
    QFETCH(QString, message);
    BuildSettings s = dish(36, 9);
    const OptionInfo* o = FindOption(key.toStdString());
    QVERIFY(o);
    const std::optional<Refusal> r = SetOption(s, *o, text.toStdString(), sep.toStdString());
    if (std::isnan(value)) {
        QVERIFY(r);
        QCOMPARE(q(r->key), key);
        QCOMPARE(q(r->message), message);
        QCOMPARE(OptionValue(s, *o), OptionValue(dish(36, 9), *o));
        return;
    }
    QVERIFY(!r);
    if (o->kind != OptionKind::Unit && o->kind != OptionKind::Paper) QCOMPARE(OptionValue(s, *o), value);
    const std::optional<Refusal> check = CheckSettings(s);
    QCOMPARE(check ? q(check->message) : QString(""), message);
    if (check) QCOMPARE(q(check->key), key);
}

void SettingsTest::checkSettings_data()
{
    QTest::addColumn<double>("diameter");
    QTest::addColumn<double>("depth");
    QTest::addColumn<QString>("key");  // empty: accepted
    QTest::newRow("36x9") << 36.0 << 9.0 << "";
    QTest::newRow("decimals") << 1.5 << 0.2 << "";
    QTest::newRow("past the window's 32766") << 32767.0 << 32767.0 << "";
    QTest::newRow("largest") << 1e6 << 1e6 << "";
    QTest::newRow("smallest above 0") << 1e-3 << 1e-3 << "";
    QTest::newRow("diameter 0") << 0.0 << 9.0 << "diameter";
    QTest::newRow("depth negative") << 36.0 << -9.0 << "depth";
    QTest::newRow("depth past 1e6") << 36.0 << 1000000.5 << "depth";
    QTest::newRow("diameter nan") << std::nan("") << 9.0 << "diameter";
    QTest::newRow("depth infinite") << 36.0 << HUGE_VAL << "depth";
    // Both in range, but the focal length D^2/(16 d) underflows.
    QTest::newRow("focal length below the doubles") << 1e-160 << 1e6 << "depth";
}

void SettingsTest::checkSettings()
{
    QFETCH(double, diameter);
    QFETCH(double, depth);
    QFETCH(QString, key);
    const std::optional<Refusal> r = CheckSettings(dish(diameter, depth));
    QCOMPARE(r ? q(r->key) : QString(""), key);
    if (r && QString(QTest::currentDataTag()) != "focal length below the doubles") {
        QVERIFY2(q(r->message).startsWith("must be a number above 0 to 1000000, not "), r->message.c_str());
        QCOMPARE(q(r->allowed), QString("a number above 0 to 1000000"));
    }
}

void SettingsTest::unitDependentDefaults_data()
{
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QString>("paper");
    QTest::addColumn<double>("overlap");
    QTest::newRow("in") << "in"
                        << "letter" << 10 / 25.4;
    QTest::newRow("ft") << "ft"
                        << "letter" << 10 / 304.8;
    QTest::newRow("mm") << "mm"
                        << "a4" << 10.0;
    QTest::newRow("cm") << "cm"
                        << "a4" << 1.0;
    QTest::newRow("m") << "m"
                       << "a4" << 0.01;
}

void SettingsTest::unitDependentDefaults()
{
    QFETCH(QString, unit);
    QFETCH(QString, paper);
    QFETCH(double, overlap);
    BuildSettings s = dish(36, 9, *ParseUnit(unit.toStdString()));
    QCOMPARE(q(std::string(PaperKey(s.effectivePaper()))), paper);
    QVERIFY(std::fabs(s.effectiveOverlap() - overlap) <= 1e-15 * overlap);
    // A chosen paper and overlap stay whatever the unit.
    s.paper = Paper::A0;
    s.overlap = 3;
    QCOMPARE(s.effectivePaper(), Paper::A0);
    QCOMPARE(s.effectiveOverlap(), 3.0);
    // The seam and overlap bounds follow the unit: 50 mm.
    const Range r = ResolveRange(*FindOption("overlap"), s);
    QVERIFY(std::fabs(r.max * MillimetresPerUnit(s.unit) - 50) <= 1e-12);
    const PaperSize a4 = PaperSizeMm(Paper::A4);
    QCOMPARE(a4.widthMm, 210.0);
    QCOMPARE(a4.heightMm, 297.0);
}

QTEST_APPLESS_MAIN(SettingsTest)
#include "settings.moc"
