/*
 * Checks what ReadMeasuredPoints makes of a text: the points, their line numbers and ribs when it
 * is accepted, the line and exact message of the PointsFileError when it is refused. Short texts
 * come from two data tables, whose rows pass through read() and are compared by the slot that goes
 * with the table. Inputs too big to hold in memory come from GeneratedText, a stream buffer that
 * makes its lines block by block as the reader asks for them. Those tests look at when the reader
 * stops and at the limit on the number of points.
 */
#include <QtTest>

#include <cstdint>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "fit/MeasuredPoints.h"

using orvanta::fit::kMaxMeasuredPoints;
using orvanta::fit::MeasuredPoints;
using orvanta::fit::PointsFileError;
using orvanta::fit::PointsLayout;
using orvanta::fit::PointsReadOptions;
using orvanta::fit::ReadMeasuredPoints;

namespace {

// A point as a row expects it, with the line it stands on, counted from 1. A profile's two values
// go to x and z, so y is 0 there.
struct Expected {
    double x;
    double y;
    double z;
    std::uint32_t line;
    std::uint32_t rib;  // profile only
};

// The string is read by its length, so zero bytes in it reach the reader. A PointsFileError passes
// through to the caller.
MeasuredPoints read(const std::string& text, bool depths = false)
{
    std::istringstream in(text);
    PointsReadOptions options;
    options.depths = depths;
    return ReadMeasuredPoints(in, options);
}

// Lines made on demand: a head, then `count` copies of a line, then a tail; counts the
// characters handed out, so a reader that does not stop shows it.
class GeneratedText : public std::streambuf {
public:
    GeneratedText(std::string head, std::string line, std::uint64_t count, std::string tail = {})
        : m_head(std::move(head))
        , m_line(std::move(line))
        , m_count(count)
        , m_tail(std::move(tail))
    {
    }

    // Counts whole blocks at the moment they are served, so it can exceed what the reader has
    // consumed by up to a block.
    std::uint64_t handedOut() const { return m_handedOut; }

protected:
    // The stream calls this when the current block is used up, which is why m_block can be
    // overwritten here. The stage moves on before the head or tail is served, so the next call
    // goes on with the following part; an empty head or tail falls through to the next stage.
    int_type underflow() override
    {
        if (m_stage == 0) {
            m_stage = 1;
            if (!m_head.empty()) return serve(m_head);
        }
        if (m_stage == 1) {
            if (m_count == 0) {
                m_stage = 2;
            } else {
                // Many copies a block, so the stream is not slowed by one call a line.
                m_block.clear();
                // The copy that reaches 60000 ends the block, so lines stay whole: a line of 10
                // characters gives 6000 copies a block. The line must not be empty, or the block
                // would never grow.
                while (m_count > 0 && m_block.size() < 60000) {
                    m_block += m_line;
                    --m_count;
                }
                return serve(m_block);
            }
        }
        if (m_stage == 2) {
            m_stage = 3;
            if (!m_tail.empty()) return serve(m_tail);
        }
        return traits_type::eof();
    }

private:
    // The string must not be empty, as its first character is the result, and it must stay
    // unchanged while the stream reads from it, so the callers pass members. to_int_type keeps a
    // 0xff byte apart from the end of file.
    int_type serve(std::string& s)
    {
        setg(s.data(), s.data(), s.data() + s.size());
        m_handedOut += s.size();
        return traits_type::to_int_type(s[0]);
    }

    std::string m_head;
    std::string m_line;
    std::uint64_t m_count;
    std::string m_tail;
    std::string m_block;
    // The part to serve next: 0 the head, 1 the copies, 2 the tail, 3 nothing more.
    int m_stage = 0;
    std::uint64_t m_handedOut = 0;
};

}  // namespace

// Test columns travel as QVariant, so both types must be declared to the meta-type system, outside
// the namespace and before addColumn and QFETCH use them.
Q_DECLARE_METATYPE(std::vector<Expected>)
Q_DECLARE_METATYPE(PointsLayout)

class MeasuredPointsTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test pairs slots by name: reads_data() fills the table, then reads() runs once a row. The
    // same holds for refuses().
    void reads_data();
    void reads();
    void refuses_data();
    void refuses();
    void lineWithoutEndIsRefusedEarly();
    void pointLimit();
};

// The values of a row must follow the order and the types of the columns added here.
void MeasuredPointsTest::reads_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("depths");
    QTest::addColumn<PointsLayout>("layout");
    QTest::addColumn<int>("ribCount");
    QTest::addColumn<std::vector<Expected>>("points");

    const auto P = PointsLayout::Profile;
    const auto C = PointsLayout::Cloud;
    QTest::newRow("profile, spaces") << QByteArray("10 2\n20   8\n") << false << P << 1
                                     << std::vector<Expected> {{10, 0, 2, 1, 0}, {20, 0, 8, 2, 0}};
    QTest::newRow("cloud, comma CSV with a header")
        << QByteArray("x,y,z\n1,2,3\n4.5,-5,6e-1\n") << false << C << 0
        << std::vector<Expected> {{1, 2, 3, 2, 0}, {4.5, -5, 0.6, 3, 0}};
    QTest::newRow("semicolons, decimal commas")
        << QByteArray("r;z\n1,5;2,25\n") << false << P << 1 << std::vector<Expected> {{1.5, 0, 2.25, 2, 0}};
    // With spaces between the fields a comma is the decimal mark, while in "1,2" further down it
    // has nothing else to separate the values and splits them.
    QTest::newRow("spaces, decimal commas") << QByteArray("1,5 2,25\n3 4\n") << false << P << 1
                                            << std::vector<Expected> {{1.5, 0, 2.25, 1, 0}, {3, 0, 4, 2, 0}};
    QTest::newRow("tabs, decimal commas")
        << QByteArray("1,5\t2\t-3,5\n") << false << C << 0 << std::vector<Expected> {{1.5, 2, -3.5, 1, 0}};
    QTest::newRow("comma and space") << QByteArray("1.5, 2.5, 3\n") << false << C << 0
                                     << std::vector<Expected> {{1.5, 2.5, 3, 1, 0}};
    QTest::newRow("a comma alone is the separator")
        << QByteArray("1,2\n") << false << P << 1 << std::vector<Expected> {{1, 0, 2, 1, 0}};
    QTest::newRow("comments, CR LF, a last line without its end")
        << QByteArray("# measured 3 May\r\n1 2 # at the rim\r\n# more\r\n3 4") << false << P << 1
        << std::vector<Expected> {{1, 0, 2, 2, 0}, {3, 0, 4, 4, 0}};
    QTest::newRow("lone CR line ends") << QByteArray("1 2\r3 4\r") << false << P << 1
                                       << std::vector<Expected> {{1, 0, 2, 1, 0}, {3, 0, 4, 2, 0}};
    QTest::newRow("blank lines start ribs, comment lines do not")
        << QByteArray("0 0\n10 1\n\n \t\n0 0.1\n# rib 3 next\n10 1.1\n\n20 4\n") << false << P << 3
        << std::vector<Expected> {
               {0, 0, 0, 1, 0}, {10, 0, 1, 2, 0}, {0, 0, 0.1, 5, 1}, {10, 0, 1.1, 7, 1}, {20, 0, 4, 9, 2}};
    QTest::newRow("leading blank lines start no rib")
        << QByteArray("\n\n0 0\n10 1\n") << false << P << 1
        << std::vector<Expected> {{0, 0, 0, 3, 0}, {10, 0, 1, 4, 0}};
    // Labels become indices by first appearance: 3 is rib 0 and -7 is rib 1, and the later 3 goes
    // back to rib 0. The blank line starts nothing here.
    QTest::newRow("a rib column named in the header")
        << QByteArray("r z Rib\n0 0 3\n10 1 3\n\n0 0 -7\n20 4 3\n") << false << P << 2
        << std::vector<Expected> {{0, 0, 0, 2, 0}, {10, 0, 1, 3, 0}, {0, 0, 0, 5, 1}, {20, 0, 4, 6, 0}};
    QTest::newRow("depths: minus the depth, the third column a rib")
        << QByteArray("0 5 1\n10 0 2\n") << true << P << 2
        << std::vector<Expected> {{0, 0, -5, 1, 0}, {10, 0, 0, 2, 1}};
    QTest::newRow("depths, two columns") << QByteArray("0;5,5\n10;-0,5\n") << true << P << 1
                                         << std::vector<Expected> {{0, 0, -5.5, 1, 0}, {10, 0, 0.5, 2, 0}};
    QTest::newRow("a cloud ignores blank lines") << QByteArray("1 2 3\n\n4 5 6\n") << false << C << 0
                                                 << std::vector<Expected> {{1, 2, 3, 1, 0}, {4, 5, 6, 3, 0}};
    QTest::newRow("a header in another script")
        << QByteArray("r;H\xc3\xb6he\n1;2\n") << false << P << 1 << std::vector<Expected> {{1, 0, 2, 2, 0}};
    // Empty fields at the end of a line are dropped, leaving three values; an empty field between
    // values is refused, as a row of refuses_data() shows.
    QTest::newRow("quoted fields, trailing separators")
        << QByteArray("\"x\";\"y\";\"z\";;\n\"1\";\"2,5\";3;;\n") << false << C << 0
        << std::vector<Expected> {{1, 2.5, 3, 2, 0}};
    QTest::newRow("byte order mark, signs, exponents, bare points")
        << QByteArray("\xef\xbb\xbf+1e1 -2.5E-1 .5\n5. +0 -0\n") << false << C << 0
        << std::vector<Expected> {{10, -0.25, 0.5, 1, 0}, {5, 0, 0, 2, 0}};
}

void MeasuredPointsTest::reads()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, depths);
    QFETCH(PointsLayout, layout);
    QFETCH(int, ribCount);
    QFETCH(std::vector<Expected>, points);

    const MeasuredPoints mp = read(text.toStdString(), depths);
    QCOMPARE(mp.layout, layout);
    QCOMPARE(mp.depths, depths);
    QCOMPARE(mp.ribCount, std::size_t(ribCount));
    // A failed QCOMPARE returns from the slot, so the size checks must come before the loop, which
    // indexes points, lines and ribs in parallel.
    QCOMPARE(mp.points.size(), points.size());
    QCOMPARE(mp.lines.size(), points.size());
    QCOMPARE(mp.ribs.size(), layout == PointsLayout::Profile ? points.size() : 0);
    for (std::size_t i = 0; i < points.size(); ++i) {
        // QCOMPARE allows doubles a tiny relative difference, but an expected 0 is met by zero
        // alone; -0 counts as equal to it.
        QCOMPARE(mp.points[i].x, points[i].x);
        QCOMPARE(mp.points[i].y, points[i].y);
        QCOMPARE(mp.points[i].z, points[i].z);
        QCOMPARE(mp.lines[i], points[i].line);
        if (layout == PointsLayout::Profile) QCOMPARE(mp.ribs[i], points[i].rib);
    }
}

void MeasuredPointsTest::refuses_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("depths");
    QTest::addColumn<int>("line");  // 0: the file as a whole
    QTest::addColumn<QString>("message");  // what follows "line N: "

    QTest::newRow("empty") << QByteArray() << false << 0 << "no points: the file is empty";
    QTest::newRow("comments only") << QByteArray("# nothing yet\n\n") << false << 0
                                   << "no points: only comments and blank lines";
    QTest::newRow("a header only") << QByteArray("\nx y z\n") << false << 0
                                   << "no points below the header (line 2)";
    QTest::newRow("one value") << QByteArray("# r z\n5\n") << false << 2
                               << "1 value; a point is 2 values (r z) or 3 (x y z, or r z rib)";
    QTest::newRow("four values") << QByteArray("1 2 3 4\n") << false << 1
                                 << "4 values; a point is 2 values (r z) or 3 (x y z, or r z rib)";
    QTest::newRow("a line of another count")
        << QByteArray("1 2\n3 4\n\n5 6 7\n") << false << 4 << "3 values where line 1 has 2";
    QTest::newRow("the header's count")
        << QByteArray("x y z\n1 2\n") << false << 2 << "2 values where the header (line 1) names 3";
    QTest::newRow("NaN") << QByteArray("1 2\nNaN 3\n") << false << 2 << "'NaN' is not a finite number";
    QTest::newRow("inf") << QByteArray("1 -inf\n") << false << 1 << "'-inf' is not a finite number";
    QTest::newRow("beyond double") << QByteArray("1 2\n1e400 3\n") << false << 2
                                   << "'1e400' is out of range (the limit is 1e12)";
    QTest::newRow("beyond the coordinate limit")
        << QByteArray("2e12 3\n") << false << 1 << "'2e12' is out of range (the limit is 1e12)";
    QTest::newRow("a word") << QByteArray("1 2\n3 abc\n") << false << 2 << "'abc' is not a number";
    // The 2 is a number, so the line is taken as data and not as a header.
    QTest::newRow("a word on the first line that is no header")
        << QByteArray("x 2\n") << false << 1 << "'x' is not a number";
    QTest::newRow("a second header") << QByteArray("r z\n1 2\nr z\n") << false << 3 << "'r' is not a number";
    QTest::newRow("two decimal marks") << QByteArray("1;2,5.5\n") << false << 1 << "'2,5.5' is not a number";
    // The message shows how the line was split: at the commas, which leaves '1 1' as the first
    // field.
    QTest::newRow("thousands separators")
        << QByteArray("1 1,000,5\n") << false << 1 << "'1 1' is not a number";
    QTest::newRow("binary junk") << QByteArray("1 2\n\x01\x02\x03 4\n") << false << 2
                                 << "binary data (byte 0x01), not a points file";
    // The size is given because QByteArray would otherwise stop at the zero byte and the row would
    // hold two good lines.
    QTest::newRow("a zero byte") << QByteArray("1 2\n3 4\0", 8) << false << 2
                                 << "binary data (byte 0x00), not a points file";
    // The literal is in pieces so that \xfe does not take in the digit 1, nor \0 the digit 2.
    QTest::newRow("UTF-16") << QByteArray("\xff\xfe"
                                          "1\0 \0"
                                          "2\0",
                                          8)
                            << false << 1 << "the file is UTF-16 text; save it as plain text (UTF-8)";
    // One question mark stands for each of the three bytes. They are escaped because two of them
    // before a quote could be read as a trigraph.
    QTest::newRow("bytes beyond ASCII are not echoed")
        << QByteArray("1 \xc3\xa9\xff\n") << false << 1 << "'\?\?\?' is not a number";
    QTest::newRow("an empty value") << QByteArray("1;;2\n") << false << 1 << "value 2 is empty";
    QTest::newRow("an over-long line") << QByteArray("1 2\n" + QByteArray(5000, '7') + "\n") << false << 2
                                       << "longer than 4096 characters: not a points file";
    // The values take 3 characters, but the line has 5 + 4093 = 4098 with its comment.
    QTest::newRow("a long comment counts") << QByteArray("1 2 #" + QByteArray(4093, 'c') + "\n") << false << 1
                                           << "longer than 4096 characters: not a points file";
    QTest::newRow("a rib that is no whole number")
        << QByteArray("r z rib\n1 2 1\n3 4 1.5\n") << false << 3 << "the rib '1.5' is not a whole number";
    // The first 24 characters are kept, a to x, and dots follow.
    QTest::newRow("a long field is cut short in the message")
        << QByteArray("1 abcdefghijklmnopqrstuvwxyz\n") << false << 1
        << "'abcdefghijklmnopqrstuvwx...' is not a number";
}

void MeasuredPointsTest::refuses()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, depths);
    QFETCH(int, line);
    QFETCH(QString, message);

    try {
        read(text.toStdString(), depths);
        QFAIL("the file was read");
    } catch (const PointsFileError& e) {
        QCOMPARE(e.line(), std::uint64_t(line));
        const QString expected = line == 0 ? message : QString("line %1: %2").arg(line).arg(message);
        QCOMPARE(QString::fromStdString(e.what()), expected);
    }
}

// A file without line ends (a photo, a disc image) is refused at the length limit,
// having read little more than that.
void MeasuredPointsTest::lineWithoutEndIsRefusedEarly()
{
    // About 43 GB if read to the end, of which one block at a time is held.
    GeneratedText text("", "1234567890", std::uint64_t(1) << 32);
    std::istream in(&text);
    try {
        ReadMeasuredPoints(in);
        QFAIL("the file was read");
    } catch (const PointsFileError& e) {
        QCOMPARE(e.line(), std::uint64_t(1));
    }
    // The count moves in blocks of 60000, so up to 16 of them pass, which leaves room for
    // buffering in the reader.
    QVERIFY2(text.handedOut() < 1'000'000, qPrintable(QString::number(text.handedOut())));
}

// The limit's worth of points is read; one more is refused on its line.
void MeasuredPointsTest::pointLimit()
{
    {
        GeneratedText text("x y z\n", "1 2 3\n", kMaxMeasuredPoints - 1, "4 5 6\n");
        std::istream in(&text);
        const MeasuredPoints mp = ReadMeasuredPoints(in);
        QCOMPARE(mp.points.size(), kMaxMeasuredPoints);
        QCOMPARE(mp.lines.back(), std::uint32_t(kMaxMeasuredPoints + 1));
        QCOMPARE(mp.points.back().z, 6.0);
    }
    // No header here, so the copies alone fill the limit and the tail is the one point too many.
    GeneratedText text("", "1 2\n", kMaxMeasuredPoints, "3 4\n");
    std::istream in(&text);
    try {
        ReadMeasuredPoints(in);
        QFAIL("the file was read");
    } catch (const PointsFileError& e) {
        QCOMPARE(e.line(), std::uint64_t(kMaxMeasuredPoints + 1));
        QCOMPARE(QString::fromStdString(e.what()),
                 QString("line %1: more than %2 points, the most a file may hold")
                     .arg(kMaxMeasuredPoints + 1)
                     .arg(kMaxMeasuredPoints));
    }
}

// These tests need no application object. The moc output is included below because the Q_OBJECT
// class is defined in this source and not in a header.
QTEST_APPLESS_MAIN(MeasuredPointsTest)
#include "measured_points.moc"
