/*
 * Pins down, character by character, how tables become text: single numbers, headings and cells
 * first, then whole tables as CSV, JSON and aligned plain text. Small hand-built tables go
 * straight to the formatters, so those checks don't depend on any dish calculation. The title test
 * takes the longer path, from option strings through SetOption and MakeTable to the finished
 * outputs. Tests with a matching _data slot run once per row it adds, and no test leaves state
 * behind for another.
 */
#include <QtTest>

#include <cmath>
#include <cstdlib>
#include <limits>

#include "tables/TableFormat.h"

using namespace orvanta::tables;

namespace {

// QCOMPARE needs both sides to have the same type, so results are converted before being compared
// with QString literals. The bytes are read as UTF-8, which the multi-byte separator row relies
// on.
QString q(const std::string& s)
{
    return QString::fromStdString(s);
}

// A small table with what the real ones never hold: texts that need quoting or escaping.
Table oddTable()
{
    Table t;
    t.kind = TableKind::Hoops;
    t.unit = LengthUnit::Millimetre;
    t.columns = {{"name", "Name", Quantity::Text},
                 {"area", "Area", Quantity::Area},
                 {"count", "Count", Quantity::Count}};
    // Cells lie row after row, three to a row to match the columns, so these six make two rows.
    // The first has both a text and a label: CSV and JSON write the text, the plain table shows
    // the label. A number cell without a value stands for a missing result.
    t.cells = {{std::nullopt, Quantity::Text, "a,\"b\"", "A, b"},
               {2.5, Quantity::Area, {}, {}},
               {3.0, Quantity::Count, {}, {}},
               {std::nullopt, Quantity::Text, "tab\there\n", {}},
               {std::nullopt, Quantity::Area, {}, {}},
               {-0.0, Quantity::Count, {}, {}}};
    return t;
}

// Segments, ribs and the rest stay at their defaults, which the expected strings spell out (16
// segments, 8 ribs), so changing a default in BuildSettings changes those strings too.
BuildSettings dish()
{
    BuildSettings s;
    s.diameter = 36;
    s.depth = 9;
    s.unit = LengthUnit::Millimetre;
    return s;
}

}  // namespace

class TableFormatTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test pairs a slot with its data by name: the _data slot must be called exactly like the
    // test plus that suffix, and is not run as a test itself.
    void threeDecimals_data();
    void threeDecimals();
    void exactNumberReadsBack_data();
    void exactNumberReadsBack();
    void headingsAndCells();
    void quotingAndEscaping();
    void columnsLineUp();
    void titlesNameWhatDiffers_data();
    void titlesNameWhatDiffers();
};

void TableFormatTest::threeDecimals_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("sep");
    QTest::addColumn<QString>("text");
    QTest::newRow("whole") << 9.0 << "."
                           << "9.000";
    // 0.0625 is exact in binary, so this is a true tie between 0.062 and 0.063, and the even last
    // digit wins.
    QTest::newRow("an exact half rounds to even") << 0.0625 << "."
                                                  << "0.062";
    QTest::newRow("2.2543") << 2.254390 << "."
                            << "2.254";
    QTest::newRow("comma") << 1240.741416 << ","
                           << "1240,741";
    // U+066B takes two bytes in UTF-8, so a separator can't be handled as a single char. The
    // escape ends after four hex digits; the 500 behind it is the decimals.
    QTest::newRow("multi-byte separator") << 0.5 << "\u066B"
                                          << "0\u066B500";
    QTest::newRow("negative") << -18.0 << "."
                              << "-18.000";
    // The sign has to be decided after rounding: -0.0004 is below zero, but its three decimals are
    // all 0.
    QTest::newRow("negative rounding to zero has no sign") << -0.0004 << "."
                                                           << "0.000";
    QTest::newRow("negative zero") << -0.0 << "."
                                   << "0.000";
    QTest::newRow("large") << 67100672.25 << "."
                           << "67100672.250";
}

void TableFormatTest::threeDecimals()
{
    QFETCH(double, value);
    QFETCH(QString, sep);
    QFETCH(QString, text);
    QCOMPARE(q(ThreeDecimals(value, sep.toStdString())), text);
}

void TableFormatTest::exactNumberReadsBack_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("one tenth") << 0.1 << "0.1";
    QTest::newRow("surface area") << 1240.7414161090187 << "1240.7414161090187";
    QTest::newRow("whole") << 36.0 << "36";
    // The sign is dropped here too, yet reading back still passes, because 0 and -0.0 compare
    // equal.
    QTest::newRow("negative zero") << -0.0 << "0";
    QTest::newRow("tiny") << 5e-324 << "5e-324";
    QTest::newRow("huge") << 1e300 << "1e+300";
}

void TableFormatTest::exactNumberReadsBack()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    const std::string t = ExactNumber(value);
    // The text is compared as well as the value read back, since QCOMPARE allows doubles a tiny
    // relative difference and would not notice a changed last digit.
    QCOMPARE(q(t), text);
    QCOMPARE(std::strtod(t.c_str(), nullptr), value);
}

void TableFormatTest::headingsAndCells()
{
    const Table t = oddTable();
    QCOMPARE(q(HeadingText(t.columns[0], t.unit)), QString("Name"));
    QCOMPARE(q(HeadingText(t.columns[1], t.unit)), QString("Area (mm^2)"));
    QCOMPARE(q(HeadingText(t.columns[2], t.unit)), QString("Count"));
    QCOMPARE(q(CellText(t.cell(0, 0), ",")), QString("A, b"));  // the label
    // Areas get three decimals with the caller's separator, while the count below is written
    // whole, without any.
    QCOMPARE(q(CellText(t.cell(0, 1), ",")), QString("2,500"));
    QCOMPARE(q(CellText(t.cell(0, 2), ",")), QString("3"));
    QCOMPARE(q(CellText(t.cell(1, 1), ",")), QString("none"));
    QCOMPARE(q(CellText(t.cell(1, 2), ",")), QString("0"));
    QCOMPARE(t.rowCount(), std::size_t {2});
}

void TableFormatTest::quotingAndEscaping()
{
    // CSV holds exact numbers (2.5, not 2.500) and leaves a missing one empty. Quotes inside a
    // text are doubled, and its own line feed stays within the quotes while records end in CR LF.
    const Table t = oddTable();
    // Keys of lengths and areas carry the unit; counts and texts keep theirs.
    QCOMPARE(q(FormatCsv(t)), QString("name,area_mm2,count\r\n"
                                      "\"a,\"\"b\"\"\",2.5,3\r\n"
                                      "\"tab\there\n\",,0\r\n"));
    QCOMPARE(
        q(FormatJson(t, dish())),
        QString("{\"table\":\"hoops\",\"unit\":\"mm\",\"diameter\":36,\"depth\":9,\"segments\":16,"
                // Every setting, defaults included: the paper and overlap as they take effect.
                "\"settings\":{\"diameter_mm\":36,\"depth_mm\":9,\"unit\":\"mm\",\"segments\":16,\"ribs\":8,"
                "\"pieces\":1,\"petals\":12,\"stations\":21,\"hole_mm\":0,\"thickness_mm\":0,"
                "\"irradiance_w_m2\":1000,\"reflectance\":0.85,\"sun_angle_mrad\":4.65,\"seam_mm\":0,"
                "\"paper\":\"a4\",\"overlap_mm\":10},\"rows\":[\n"
                "  {\"name\":\"a,\\\"b\\\"\",\"area_mm2\":2.5,\"count\":3},\n"
                "  {\"name\":\"tab\\u0009here\\u000a\",\"area_mm2\":null,\"count\":0}\n"
                "]}\n"));
    // Texts read from the left, numbers from the right; no blank ends a line.
    QCOMPARE(q(FormatText(t, dish(), ".")), QString("Hoops: diameter 36 mm, depth 9 mm, 16 segments\n"
                                                    "Name       Area (mm^2)  Count\n"
                                                    "A, b             2.500      3\n"
                                                    "tab\there\n         none      0\n"));
}

// Every cell padded to its column's width, numbers on the right, whatever the widths: short
// and long numbers, a heading far wider than its numbers, a negative zero and a missing one.
void TableFormatTest::columnsLineUp()
{
    Table t;
    t.kind = TableKind::Hoops;
    t.unit = LengthUnit::Millimetre;
    t.columns = {{"hoop", "Hoop", Quantity::Count},
                 {"a", "A heading far wider than its numbers", Quantity::Length},
                 {"b", "B", Quantity::Length}};
    // Doubles of this size are 1/64 apart, so 123456789012345.678 is stored as ...345.671875 and
    // prints as .672. The NaN only marks the missing value and becomes an empty cell below.
    const double values[][3] = {{1, 0.5, 123456789012345.678},
                                {2, -0.0004, -2.25},
                                {30, 1e15, std::numeric_limits<double>::quiet_NaN()}};
    for (const auto& row : values) {
        t.cells.push_back({row[0], Quantity::Count, {}, {}});
        t.cells.push_back({row[1], Quantity::Length, {}, {}});
        if (std::isnan(row[2]))
            t.cells.push_back({std::nullopt, Quantity::Length, {}, {}});
        else
            t.cells.push_back({row[2], Quantity::Length, {}, {}});
    }
    const QString a = "A heading far wider than its numbers (mm)";
    // Two blanks part the columns. The second is as wide as its heading, 41 characters against 20
    // for its longest number; the third is as wide as its longest number, 19 against 6 for "B
    // (mm)". A positive width in arg pads on the left.
    const QStringList expected = {
        "Hoops: diameter 36 mm, depth 9 mm, 16 segments",
        "Hoop  " + a + QString("  %1").arg("B (mm)", 19),
        QString("   1  %1  %2").arg("0.500", a.size()).arg("123456789012345.672", 19),
        QString("   2  %1  %2").arg("0.000", a.size()).arg("-2.250", 19),
        QString("  30  %1  %2").arg("1000000000000000.000", a.size()).arg("none", 19),
    };
    QCOMPARE(q(FormatText(t, dish(), ".")), expected.join('\n') + '\n');
}

void TableFormatTest::titlesNameWhatDiffers_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QStringList>("options");  // key=value
    QTest::addColumn<QString>("title");
    QTest::newRow("hoops, defaults") << "hoops" << QStringList {}
                                     << "Hoops: diameter 1.5 m, depth 0.2 m, 16 segments";
    // The two give different chords, so their titles differ; petals shape no hoop.
    QTest::newRow("hoops, 12 ribs") << "hoops" << QStringList {"ribs=12", "petals=5"}
                                    << "Hoops: diameter 1.5 m, depth 0.2 m, 16 segments, 12 ribs";
    QTest::newRow("hoops, ribs at the default")
        << "hoops" << QStringList {"ribs=8"} << "Hoops: diameter 1.5 m, depth 0.2 m, 16 segments";
    // The thickness is set but missing from the title, as it changes nothing in this table; the
    // same goes for the ribs in the petals row.
    QTest::newRow("properties, sun and sunlight")
        << "properties" << QStringList {"sun-angle=9.3", "irradiance=850.5", "thickness=0.01"}
        << "Dish properties: diameter 1.5 m, depth 0.2 m, 16 segments, irradiance 850.5 W/m^2, sun angle 9.3 "
           "mrad";
    QTest::newRow("ribs under a sheet")
        << "ribs" << QStringList {"thickness=0.002", "segments=4"}
        << "Rib pieces, vertex outwards: diameter 1.5 m, depth 0.2 m, 4 segments, "
           "thickness 0.002 m";
    QTest::newRow("petals")
        << "petals" << QStringList {"hole=0.1", "stations=5", "ribs=3"}
        << "Petal stations: diameter 1.5 m, depth 0.2 m, 16 segments, 5 stations, hole 0.1 m";
}

void TableFormatTest::titlesNameWhatDiffers()
{
    QFETCH(QString, table);
    QFETCH(QStringList, options);
    QFETCH(QString, title);
    // Settings start afresh for each row, so no option carries over to the next.
    BuildSettings s;
    s.diameter = 1.5;
    s.depth = 0.2;
    s.unit = LengthUnit::Metre;
    for (const QString& o : options) {
        const QStringList kv = o.split('=');
        // SetOption returns something that tests false on success. Keys in the rows must be known
        // to FindOption, whose result is dereferenced directly.
        QVERIFY(!SetOption(s, *FindOption(kv[0].toStdString()), kv[1].toStdString()));
    }
    const Table t = MakeTable(*ParseTableKind(table.toStdString()), s);
    QCOMPARE(q(TitleLine(t, s)), title);
    QVERIFY(q(FormatText(t, s, ".")).startsWith(title + "\n"));
    // Under a comma locale the title's numbers read as the cells do: one separator per output.
    const QString comma = q(FormatText(t, s, ","));
    // Only a point between two digits is replaced, so "1.5 m, depth" becomes "1,5 m, depth". The
    // replacement works on a copy because it changes the string in place.
    QVERIFY2(comma.startsWith(QString(title).replace(QRegularExpression("(\\d)\\.(\\d)"), "\\1,\\2") + "\n"),
             qPrintable(comma.section('\n', 0, 0)));
    QVERIFY(!comma.contains(QRegularExpression("\\d\\.\\d")));
    // JSON and the template's CSV carry every setting, changed or not.
    const QString json = q(FormatJson(t, s));
    for (const QString& o : options) {
        // Turns an option's name into its JSON key: sun-angle=9.3 is looked up as
        // "sun_angle_mrad":9.3. Lengths end in _m because the unit above is metres.
        QString key = o.section('=', 0, 0).replace('-', '_');
        if (key == "hole" || key == "thickness") key += "_m";
        if (key == "irradiance") key += "_w_m2";
        if (key == "sun_angle") key += "_mrad";
        QVERIFY2(json.contains("\"" + key + "\":" + o.section('=', 1)), qPrintable(key));
    }
    // FormatCsvAll is given no settings, so the table must carry them from MakeTable. The line
    // breaks on both sides make this match a whole record, also in rows that leave the ribs at
    // their default.
    QVERIFY(q(FormatCsvAll({t})).contains("\r\nsettings,,ribs," + QString::number(s.ribs) + ",\r\n"));
}

// No application object is needed for plain text. The moc output is included below because the
// Q_OBJECT class is defined in this source and not in a header.
QTEST_APPLESS_MAIN(TableFormatTest)
#include "table_format.moc"
