/*
 * Runs the build tool as a child process to write xlsx files, turns them into JSON through a
 * Python reader and compares the cells with the tool's own CSV or JSON output for the same
 * arguments. The helpers at the top run the tool, parse both outputs and return the first
 * difference as text, so that the test functions only have to check for an empty string. Files go
 * to one temporary directory shared by the tests. The later tests cover a locale with a decimal
 * comma, refused arguments and a conversion by LibreOffice.
 */
#include <QtTest>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cmath>

#include "ToolProcess.h"

// orvanta-build's workbooks read back by openpyxl (read_xlsx.py) and held against the same
// command's CSV, the numbers' reference.

namespace {

using orvanta::test::ToolResult;

// Handed to the tool on each run, so that two workbooks written at different moments can be equal
// byte for byte, as numbersStayNumbersInAGermanLocale requires.
const QStringList kEpoch = {QStringLiteral("SOURCE_DATE_EPOCH=1700000000")};

ToolResult RunTool(const QStringList& args, const QString& locale = QStringLiteral("C.UTF-8"))
{
    return orvanta::test::runTool(QStringLiteral(ORVANTA_BUILD_PATH), args, locale, {}, kEpoch);
}

// A file that cannot be opened reads as empty, so two missing files would compare equal; check the
// tool's exit code before comparing contents.
QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A row is an array of cells, and a cell is null when empty, a string for text, or an array for a
// number, with the value first and its number format second.
struct Sheet {
    QString name;
    QJsonArray rows;
};

// The sheets as openpyxl reads them; empty when it cannot.
std::vector<Sheet> ReadWorkbook(const QString& path, QString* error)
{
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(ORVANTA_XLSX_READER), path});
    // waitForFinished is also false when the process could not be started, so this one condition
    // covers a missing interpreter, a run over 60 seconds, a crash and a non-zero exit.
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        *error = QString::fromUtf8(p.readAllStandardError());
        return {};
    }
    std::vector<Sheet> sheets;
    // Output that is not JSON or has no "sheets" yields an empty array, hence an empty result with
    // the error left untouched.
    for (const QJsonValue s : QJsonDocument::fromJson(p.readAllStandardOutput())["sheets"].toArray())
        sheets.push_back({s["name"].toString(), s["rows"].toArray()});
    return sheets;
}

// CSV fields of a table without quoted commas, as the tool's tables are.
std::vector<QStringList> CsvRows(const QByteArray& csv)
{
    // Row 0 holds the column keys. Trimming takes off a carriage return but keeps empty fields, so
    // "12,," still splits into three and the columns stay aligned with the sheet.
    std::vector<QStringList> rows;
    for (const QByteArray& line : csv.split('\n'))
        if (!line.trimmed().isEmpty())
            rows.push_back(QString::fromUtf8(line.trimmed()).split(QLatin1Char(',')));
    return rows;
}

// A number stored as text arrives as a plain string and fails here, which is how the tests tell 36
// from "36".
bool IsNumber(const QJsonValue& cell)
{
    return cell.isArray() && cell.toArray()[0].isDouble();
}

// The tolerance is relative: near 900 it is about 9e-13. Zero matches nothing but zero, and that
// match needs the <= because the tolerance is then zero too.
bool SameNumber(double a, double b)
{
    // libxlsxwriter keeps 16 significant digits.
    return std::abs(a - b) <= 1e-15 * std::max(std::abs(a), std::abs(b));
}

// Every cell of the sheet against the CSV's: numbers as numbers of the same value, an empty
// field as an empty cell, the words as text. Empty when they agree, else the first difference.
QString CompareWithCsv(const Sheet& sheet, const std::vector<QStringList>& csv, bool quantityRows)
{
    if (sheet.rows.size() != static_cast<qsizetype>(csv.size()))
        return QStringLiteral("%1 rows, the CSV has %2").arg(sheet.rows.size()).arg(csv.size());
    // Starts at 1 because the head rows differ by design: the CSV has keys and the sheet has
    // readable heads, which tablesAreSheetsOfNumbers checks by itself.
    for (std::size_t r = 1; r < csv.size(); ++r) {
        const QJsonArray row = sheet.rows[static_cast<qsizetype>(r)].toArray();
        for (int c = 0; c < csv[r].size(); ++c) {
            const QString& field = csv[r][c];
            // A sheet row may end before the CSV's does; the cells it lacks count as empty and
            // pass only where the CSV field is empty as well.
            const QJsonValue cell = c < row.size() ? row[c] : QJsonValue();
            const QString where =
                QStringLiteral("%1 row %2 column %3 (%4)").arg(sheet.name).arg(r).arg(c).arg(field);
            bool numeric = false;
            const double v = field.toDouble(&numeric);
            // Must come first: in these tables the sheet's first column is a readable label such
            // as "Focal length", so it is checked for being text and not for matching the CSV's
            // wording.
            if (quantityRows && c == 0) {
                if (!cell.isString()) return where + QStringLiteral(": no label");
            } else if (field.isEmpty()) {
                // Needs its own branch, since toString() of a number cell is an empty string and
                // would equal an empty field in the text comparison below.
                if (!cell.isNull()) return where + QStringLiteral(": not empty");
            } else if (numeric) {
                if (!IsNumber(cell))
                    return where + QStringLiteral(": not a number but ") + cell.toVariant().toString();
                // Seventeen significant digits are enough to tell any two doubles apart, so the
                // message shows even a difference in the last place.
                if (!SameNumber(cell.toArray()[0].toDouble(), v))
                    return where + QStringLiteral(": %1").arg(cell.toArray()[0].toDouble(), 0, 'g', 17);
            } else if (cell.toString() != field) {
                return where + QStringLiteral(": %1").arg(cell.toString());
            }
        }
    }
    return {};
}

// What a CSV key says of its column's unit, as a head shows it: "r1_mm" -> "(mm)".
QString UnitOfKey(const QString& key, const QString& unit)
{
    // With unit "mm", a key ending in "_mm2" gives "(mm^2)" and one ending in "_deg" gives "(deg)"
    // whatever the unit. The underscore is part of the match, so a key that merely ends in the
    // same letters is not taken for a length. An empty result means that the head must show no
    // unit.
    for (const QString& suffix :
         {unit, unit + QLatin1Char('2'), unit + QLatin1Char('3'), QStringLiteral("deg")})
        if (key.endsWith(QLatin1Char('_') + suffix))
            return QStringLiteral("(%1)").arg(suffix.endsWith(QLatin1Char('2')) ? unit + QStringLiteral("^2")
                                              : suffix.endsWith(QLatin1Char('3'))
                                                  ? unit + QStringLiteral("^3")
                                                  : suffix);
    return {};
}

// Keeps the workbook's order, so comparing the names also checks the order of the sheets, and
// fails when the workbook could not be made.
QStringList Names(const std::vector<Sheet>& sheets)
{
    QStringList names;
    for (const Sheet& s : sheets) names << s.name;
    return names;
}

}  // namespace

class WorkbookCliTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function and data row, and a failure here keeps that
    // test from running.
    void init() { QVERIFY(m_dir.isValid()); }

    void tablesAreSheetsOfNumbers_data();
    void tablesAreSheetsOfNumbers();
    void settingsHaveTheirSheet();
    void templateHoldsEveryTable();
    void numbersStayNumbersInAGermanLocale();
    void tracesAreSheetsToo();
    void refusals_data();
    void refusals();
    void libreOfficeReadsNumbersInGerman();

private:
    QString path(const QString& name) const { return m_dir.filePath(name); }
    // The workbook of the arguments, read back; fails the test when it cannot be made.
    std::vector<Sheet> workbook(const QStringList& args, const QString& name = QStringLiteral("out.xlsx"));

    QTemporaryDir m_dir;
};

// On failure this warns and returns an empty list, so a caller must check the names or the count
// before indexing into the sheets. Calls that leave out the name overwrite the same out.xlsx.
std::vector<Sheet> WorkbookCliTest::workbook(const QStringList& args, const QString& name)
{
    const ToolResult r = RunTool(QStringList {"--format", "xlsx", "--output", path(name)} + args);
    if (r.exitCode != 0) {
        qWarning("%s", r.err.constData());
        return {};
    }
    QString error;
    std::vector<Sheet> sheets = ReadWorkbook(path(name), &error);
    if (!error.isEmpty()) qWarning("%s", qPrintable(error));
    return sheets;
}

void WorkbookCliTest::tablesAreSheetsOfNumbers_data()
{
    // Each row's arguments must end with the command and its two numbers, because the test finds
    // the command by counting from the end.
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("unit");
    // Properties hold empty values (no flat spot of a dish this shallow) and per-row units.
    QTest::newRow("properties") << QStringList {"properties", "36", "9"} << "in";
    QTest::newRow("ribs in mm") << QStringList {"--unit", "mm", "ribs", "900", "230"} << "mm";
    QTest::newRow("ribs with a sheet") << QStringList {"--thickness", "0.5", "ribs", "36", "9"} << "in";
    QTest::newRow("hoops in ft") << QStringList {"--unit", "ft", "--ribs", "12", "hoops", "7", "1.1"} << "ft";
    QTest::newRow("rings") << QStringList {"--pieces", "3", "rings", "40", "25"} << "in";
    QTest::newRow("petals") << QStringList {"--hole", "2", "petals", "36", "9"} << "in";
    QTest::newRow("offset in cm") << QStringList {"--unit", "cm", "--thickness", "1", "offset", "120", "30"}
                                  << "cm";
}

void WorkbookCliTest::tablesAreSheetsOfNumbers()
{
    QFETCH(QStringList, args);
    QFETCH(QString, unit);
    // In {"--unit", "mm", "ribs", "900", "230"} the size is 5, so index 2 picks "ribs", which is
    // also the expected name of the first sheet.
    const QString command = args[args.size() - 3];
    const std::vector<Sheet> sheets = workbook(args);
    QCOMPARE(Names(sheets), (QStringList {command, "settings", "notes"}));
    const ToolResult csv = RunTool(QStringList {"--format", "csv"} + args);
    QCOMPARE(csv.exitCode, 0);
    const std::vector<QStringList> rows = CsvRows(csv.out);
    const bool quantityRows = command == QLatin1String("properties");
    const QString diff = CompareWithCsv(sheets[0], rows, quantityRows);
    QVERIFY2(diff.isEmpty(), qPrintable(diff));

    // Each head carries the unit its CSV key names; counts show no decimals, the rest three.
    const QJsonArray heads = sheets[0].rows[0].toArray();
    // CompareWithCsv walks the CSV's columns and would not notice an extra one in the sheet; this
    // count does.
    QCOMPARE(heads.size(), rows[0].size());
    for (int c = 0; c < heads.size(); ++c) {
        const QString head = heads[c].toString();
        const QString want = UnitOfKey(rows[0][c], unit);
        // For the key "r1_mm" the head must end in " (mm)"; for a key without a unit it must hold
        // no opening bracket at all.
        QVERIFY2(want.isEmpty() ? !head.contains(QLatin1Char('(')) : head.endsWith(QLatin1Char(' ') + want),
                 qPrintable(head + QStringLiteral(" for ") + rows[0][c]));
    }
    const QJsonArray first = sheets[0].rows[1].toArray();
    // The properties table has a label, a value and a unit in each row, so its number is in column
    // 1; the other tables begin with a count, formatted "0", followed by a measure, formatted
    // "0.000".
    if (quantityRows) {
        QCOMPARE(first[0].toString(), QStringLiteral("Focal length"));
        QCOMPARE(first[2].toString(), unit);
        QCOMPARE(first[1].toArray()[1].toString(), QStringLiteral("0.000"));
    } else {
        QCOMPARE(first[0].toArray()[1].toString(), QStringLiteral("0"));
        QCOMPARE(first[1].toArray()[1].toString(), QStringLiteral("0.000"));
    }
    QVERIFY(sheets[2].rows[1].toArray()[1].toString().contains(QStringLiteral("diameter")));
}

void WorkbookCliTest::settingsHaveTheirSheet()
{
    const QStringList args = {"--unit", "mm", "--ribs", "12",  "--paper", "a3",
                              "--seam", "5",  "hoops",  "900", "230"};
    const std::vector<Sheet> sheets = workbook(args);
    QCOMPARE(sheets.size(), std::size_t(3));
    const ToolResult json = RunTool(QStringList {"--format", "json"} + args);
    QCOMPARE(json.exitCode, 0);
    // The JSON output of the same arguments is the reference here, as it keeps text and numbers
    // apart where CSV would not.
    const QJsonObject want = QJsonDocument::fromJson(json.out)["settings"].toObject();
    const QJsonArray rows = sheets[1].rows;
    QCOMPARE(rows[0].toArray(), (QJsonArray {"Setting", "Value", "Unit"}));
    // The head row is taken off. Together with the lookup of each key below, the equal count
    // catches a setting that the sheet leaves out.
    QCOMPARE(rows.size() - 1, want.size());
    for (int r = 1; r < rows.size(); ++r) {
        const QJsonArray row = rows[r].toArray();
        const QString key = row[0].toString();
        QVERIFY2(want.contains(key), qPrintable(key));
        if (want[key].isString())
            QCOMPARE(row[1].toString(), want[key].toString());
        else
            QVERIFY2(IsNumber(row[1]) && SameNumber(row[1].toArray()[0].toDouble(), want[key].toDouble()),
                     qPrintable(key));
        // A key that names a unit has it beside its value.
        if (key.endsWith(QLatin1String("_mm"))) QCOMPARE(row[2].toString(), QStringLiteral("mm"));
    }
    // Ties the reference itself to the command line: the sheet and the JSON could agree with each
    // other and both have ignored the options.
    QCOMPARE(want["ribs"].toDouble(), 12.0);
    QCOMPARE(want["paper"].toString(), QStringLiteral("a3"));
}

void WorkbookCliTest::templateHoldsEveryTable()
{
    // Holds no command, so the same dish can follow "template" and each table's name in turn.
    const QStringList dish = {"--thickness", "0.5", "36", "9"};
    const std::vector<Sheet> all = workbook(QStringList {"template"} + dish, QStringLiteral("all.xlsx"));
    const QStringList tables = {"properties", "ribs", "hoops", "rings", "petals", "offset"};
    QCOMPARE(Names(all), (tables + QStringList {"settings", "notes"}));
    // Each sheet as the table's own workbook has it, every notes line included.
    int notes = 1;
    for (int i = 0; i < tables.size(); ++i) {
        const std::vector<Sheet> one = workbook(QStringList {tables[i]} + dish);
        QVERIFY(!one.empty());
        // The cells carry their number formats, so this compares the formats as well as the
        // values, and the head row too.
        QVERIFY2(all[static_cast<std::size_t>(i)].rows == one[0].rows, qPrintable(tables[i]));
        // The count starts at 1 for the single head row of the joint sheet, and each table adds
        // its own lines without its head. Six notes sheets of 4 rows each would make 1 + 6 * 3 =
        // 19.
        notes += static_cast<int>(one[2].rows.size()) - 1;
    }
    QCOMPARE(static_cast<int>(all.back().rows.size()), notes);
}

void WorkbookCliTest::numbersStayNumbersInAGermanLocale()
{
    const QString comma = orvanta::test::commaLocale();
    if (comma.isEmpty()) QSKIP("no locale with a decimal comma can be had here");
    const QStringList args = {"--format", "xlsx", "--output"};
    // The diameter is typed with a comma, as a user of that locale would; the second run gives the
    // same dish with a point under C.UTF-8.
    const QStringList dish = {"template", "36,5", "9"};
    QCOMPARE(RunTool(args + QStringList {path("de.xlsx")} + dish, comma).exitCode, 0);
    QCOMPARE(RunTool(args + QStringList {path("c.xlsx"), "template", "36.5", "9"}).exitCode, 0);
    // The same bytes as under C, the same numbers as the C locale's CSV.
    QVERIFY(ReadAll(path("de.xlsx")) == ReadAll(path("c.xlsx")));
    QString error;
    const std::vector<Sheet> sheets = ReadWorkbook(path("de.xlsx"), &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    const ToolResult csv = RunTool({"--format", "csv", "hoops", "36.5", "9"});
    // Sheet 2 of the template is hoops, after properties and ribs, so it is compared with the CSV
    // of that command.
    const QString diff = CompareWithCsv(sheets[2], CsvRows(csv.out), false);
    QVERIFY2(diff.isEmpty(), qPrintable(diff));
    // The first hoop's value is 36.5 / 16 = 2.28125. Had the comma cut the input to 36 it would be
    // 2.25, and read as 365 it would be 22.8125.
    QCOMPARE(sheets[2].rows[1].toArray()[1].toArray()[0].toDouble(), 36.5 / 16);
}

void WorkbookCliTest::tracesAreSheetsToo()
{
    const QStringList trace = {"--rays", "3000", "--grid", "5"};
    const std::vector<Sheet> performance = workbook(trace + QStringList {"performance", "36", "9"});
    QCOMPARE(Names(performance), (QStringList {"performance", "settings", "notes"}));
    const ToolResult csv =
        RunTool(QStringList {"--format", "csv"} + trace + QStringList {"performance", "36", "9"});
    // The CSV comes from a second trace, so the values agree only if the same ray and grid
    // settings give the same result on every run.
    QString diff = CompareWithCsv(performance[0], CsvRows(csv.out), true);
    QVERIFY2(diff.isEmpty(), qPrintable(diff));
    // The trace's own settings follow the build's.
    bool rays = false;
    for (const QJsonValue row : performance[1].rows)
        if (row.toArray()[0].toString() == QLatin1String("rays"))
            rays = IsNumber(row.toArray()[1]) && row.toArray()[1].toArray()[0].toDouble() == 3000;
    QVERIFY(rays);

    const std::vector<Sheet> flux = workbook(trace + QStringList {"--unit", "mm", "flux", "900", "230"});
    QCOMPARE(Names(flux), (QStringList {"flux", "settings", "notes"}));
    // The positions follow --unit, while the flux stays in kW/m^2 even when lengths are in mm.
    QCOMPARE(flux[0].rows[0].toArray(), (QJsonArray {"x (mm)", "y (mm)", "Flux (kW/m^2)"}));
    const ToolResult map =
        RunTool(QStringList {"--format", "csv"} + trace + QStringList {"--unit", "mm", "flux", "900", "230"});
    diff = CompareWithCsv(flux[0], CsvRows(map.out), false);
    QVERIFY2(diff.isEmpty(), qPrintable(diff));
    // A grid of 5 gives 5 * 5 = 25 cells, one row each, plus the head row.
    QCOMPARE(flux[0].rows.size(), 26);
}

void WorkbookCliTest::refusals_data()
{
    QTest::addColumn<QStringList>("args");
    // The whole of standard error, compared exactly, with the program's name and the final
    // newline.
    QTest::addColumn<QString>("message");
    QTest::newRow("no output") << QStringList {
        "--format", "xlsx", "ribs", "36",
        "9"} << "orvanta-build: --format xlsx needs --output FILE (or - for standard output)\n";
    // Refused before the trace: a map of 1024 x 1024 cells has a row more than a sheet.
    QTest::newRow("map beyond a sheet")
        << QStringList {"--format", "xlsx",      "--output", "OUT", "--grid", "1024",
                        "--rays",   "100000000", "flux",     "36",  "9"}
        << "orvanta-build: --format xlsx holds a flux map of at most 1023 cells on a side (a sheet's rows), "
           "not 1024\n";
    QTest::newRow("dxf version of a table")
        << QStringList {"--format", "xlsx", "--output", "OUT", "--dxf-version", "r12", "ribs", "36", "9"}
        << "orvanta-build: --dxf-version is for --format dxf, not \"xlsx\"\n";
}

void WorkbookCliTest::refusals()
{
    QFETCH(QStringList, args);
    QFETCH(QString, message);
    // The data rows write OUT because the directory's path is known only at run time. The
    // replacement is case-sensitive, so "--output" is left as it is.
    args.replaceInStrings(QStringLiteral("OUT"), path("refused.xlsx"));
    QElapsedTimer clock;
    clock.start();
    const ToolResult r = RunTool(args);
    // A refusal means exit code 2, the message alone on standard error, nothing on standard output
    // and no file left behind.
    QCOMPARE(r.exitCode, 2);
    QCOMPARE(QString::fromUtf8(r.err), message);
    QVERIFY(r.out.isEmpty());
    QVERIFY(!QFile::exists(path("refused.xlsx")));
    // The row with 100000000 rays gives this limit its meaning: the grid has to be refused before
    // tracing begins. A side of 1023 needs 1046529 rows and a head, within a sheet's 1048576,
    // while 1024 needs 1048577.
    QVERIFY2(clock.elapsed() < 20000, "refused after the work");
}

void WorkbookCliTest::libreOfficeReadsNumbersInGerman()
{
    const QString office = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (office.isEmpty()) QSKIP("LibreOffice is not installed");
    const QString comma = orvanta::test::commaLocale();
    if (comma.isEmpty()) QSKIP("no locale with a decimal comma can be had here");
    QCOMPARE(RunTool({"--format", "xlsx", "--output", path("hoops.xlsx"), "hoops", "36", "9"}).exitCode, 0);
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LC_ALL"), comma);
    // LibreOffice keeps its user profile under HOME, so the temporary directory spares the real
    // profile and its settings.
    env.insert(QStringLiteral("HOME"), m_dir.path());
    // Set only when the helper reports a directory of its own; glibc looks there for the locale
    // named in LC_ALL.
    if (!orvanta::test::madeLocalePath().isEmpty())
        env.insert(QStringLiteral("LOCPATH"), orvanta::test::madeLocalePath());
    p.setProcessEnvironment(env);
    p.start(office, {"--headless", "--convert-to", "csv", "--outdir", m_dir.path(), path("hoops.xlsx")});
    QVERIFY(p.waitForFinished(120000));
    // Shown as a German spreadsheet shows numbers: the decimal comma, the three decimals.
    const QByteArray csv = ReadAll(path("hoops.csv"));
    // The comma both separates fields and marks decimals here: the fields are 1, then 2,250 (36 /
    // 16), then 14,137 and 1,722. The count has no decimals, as its format "0" asks.
    QVERIFY2(csv.contains("1,2,250,14,137,1,722"), csv.constData());
}

// The guiless main creates a QCoreApplication, so the test needs no display. The moc file is
// included after it because the Q_OBJECT class is defined in this source and not in a header.
QTEST_GUILESS_MAIN(WorkbookCliTest)
#include "workbook_cli.moc"
