// The sun's drift against the angle between its two direction vectors, and the re-aim interval
// of a dish of 1 m at f/D 0.4, and a sweep given up.
#include <QtTest>

#include <atomic>
#include <cmath>

#include "analysis/Reaim.h"

using namespace orvanta;
using namespace orvanta::analysis;

// A slot with a partner ending in _data runs once for each row of it; Qt Test pairs them by name.
// Drift is compared with a formula worked out in the test, while re-aim intervals are compared
// with stated minutes and then confirmed by a separate trace.
class ReaimTest : public QObject {
    Q_OBJECT

private slots:
    void driftIsTheAngleBetweenTheSunsDirections_data()
    {
        QTest::addColumn<double>("minutes");
        QTest::addColumn<double>("declination");
        QTest::newRow("equinox, an hour") << 60.0 << 0.0;
        // Away from the equinox the sun covers less than its hour angle: 10 minutes are 2.5
        // degrees of hour angle but only about 2.29 degrees of drift.
        QTest::newRow("solstice, 10 minutes") << 10.0 << 23.44;
        QTest::newRow("winter, 3 hours") << 180.0 << -23.44;
    }
    void driftIsTheAngleBetweenTheSunsDirections()
    {
        QFETCH(double, minutes);
        QFETCH(double, declination);
        const double d = declination * 3.14159265358979323846 / 180;
        const double h = minutes / 4 * 3.14159265358979323846 / 180;  // 15 degrees an hour
        // Unit vectors at hour angles 0 and h, both at declination d.
        const double dot = std::cos(d) * std::cos(d) * std::cos(h) + std::sin(d) * std::sin(d);
        // The dot product of two unit vectors is the cosine of the angle between them. At
        // declination 0 it reduces to cos(h), so an hour gives 15 degrees.
        const double expected = std::acos(dot) * 180 / 3.14159265358979323846;
        QVERIFY2(std::abs(SunDriftDeg(minutes, declination) - expected) < 1e-6,
                 qPrintable(QString::number(SunDriftDeg(minutes, declination))));
        // The inverse is fed the angle worked out here, not the result of SunDriftDeg, so an error
        // shared by both functions would still show.
        QVERIFY(std::abs(MinutesForDrift(expected, declination) - minutes) < 1e-6);
    }

    void declinationThroughTheYear()
    {
        QVERIFY(std::abs(DeclinationDeg(172) - 23.45) < 0.05);  // 21 June
        QVERIFY(std::abs(DeclinationDeg(355) + 23.45) < 0.05);  // 21 December
        // The tolerance is wider than at the solstices because the declination changes by about
        // 0.4 degrees a day near the equinox and hardly at all near its extremes.
        QVERIFY(std::abs(DeclinationDeg(81)) < 0.5);  // 22 March
    }

    void datesAndDaysOfTheYear_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("day");  // 0: no date
        QTest::newRow("new year") << "2027-01-01" << 1;
        QTest::newRow("1 March") << "2027-03-01" << 60;
        // The leap day moves 1 March from 31 + 28 + 1 = 60 to 61.
        QTest::newRow("1 March, leap year") << "2028-03-01" << 61;
        QTest::newRow("last day, leap year") << "2000-12-31" << 366;
        QTest::newRow("29 February, leap year") << "2024-02-29" << 60;
        // 1900 divides by 100 but not by 400, so it has no 29 February, while 2000 is a leap year.
        QTest::newRow("29 February, century") << "1900-02-29" << 0;
        QTest::newRow("31 April") << "2027-04-31" << 0;
        QTest::newRow("month 13") << "2027-13-01" << 0;
        QTest::newRow("day 0") << "2027-05-00" << 0;
        QTest::newRow("short") << "2027-5-1" << 0;
        // The length and the hyphens match a proper date, so only a check of the digits themselves
        // can refuse it.
        QTest::newRow("signed") << "2027-+5-01" << 0;
        QTest::newRow("slashes") << "2027/05/01" << 0;
    }
    void datesAndDaysOfTheYear()
    {
        QFETCH(QString, text);
        QFETCH(int, day);
        const std::optional<CalendarDate> date = ReadDate(text.toStdString());
        QCOMPARE(date.has_value(), day != 0);
        if (date) QCOMPARE(DayOfYear(*date), day);
    }

    void reaimInterval_data()
    {
        QTest::addColumn<int>("receiver");
        QTest::addColumn<double>("size");
        QTest::addColumn<double>("keep");
        QTest::addColumn<double>("expectedMinutes");
        QTest::newRow("0.2 x 0.15 m pot, 99 %") << int(optics::Receiver::pot) << 0.2 << 0.99 << 40.0;
        QTest::newRow("8 cm disc, 90 %") << int(optics::Receiver::disc) << 0.08 << 0.9 << 6.0;
    }
    void reaimInterval()
    {
        QFETCH(int, receiver);
        QFETCH(double, size);
        QFETCH(double, keep);
        QFETCH(double, expectedMinutes);
        optics::TraceSettings s;
        s.diameter = 1;
        s.focalLength = 0.4;
        s.surface = optics::Surface::rings;  // 16 segments, as the tools build it by default
        s.receiver = optics::Receiver(receiver);
        s.receiverSize = size;
        if (s.receiver == optics::Receiver::pot) s.potHeight = 0.15;
        s.rays = 200000;
        s.fluxGrid = 0;
        const ReaimResult r = Reaim(s, keep, 0);
        QVERIFY(!r.beyondSweep);
        // A quarter either way accepts 30 to 50 minutes for the pot and 4.5 to 7.5 for the disc.
        QVERIFY2(std::abs(r.minutes - expectedMinutes) < 0.25 * expectedMinutes,
                 qPrintable(QString::number(r.minutes)));
        // Just past the interval the intercept has fallen below the share kept.
        optics::TraceSettings later = s;
        // At declination 0 the drift is one degree in four minutes, so an interval of 40 minutes
        // is tested at 42, or 10.5 degrees off.
        later.trackingErrorDeg = SunDriftDeg(r.minutes * 1.05, 0);
        // keep is a share of the aimed intercept, not of all the light: with 0.9 kept of an aimed
        // 0.8, the limit is 0.72.
        QVERIFY(optics::Trace(later).intercept < keep * r.aimedIntercept);
        QCOMPARE(r.curve.front().intercept, r.aimedIntercept);
    }

    // Given up, a sweep of a billion rays a trace ends at once and says so.
    void reaimGivenUp()
    {
        optics::TraceSettings s;
        s.receiver = optics::Receiver::pot;
        s.rays = 1000000000;
        s.fluxGrid = 0;
        // The flag is set before the sweep starts. control holds only its address, so it must
        // outlive the call.
        const std::atomic<bool> stop {true};
        optics::TraceControl control;
        control.cancel = &stop;
        const ReaimResult r = Reaim(s, 0.9, 0, 240, control);
        // A sweep given up also reports 0 minutes, so cancelled has to be read before the interval
        // is used.
        QVERIFY(r.cancelled);
        QVERIFY(r.curve.empty());
        QCOMPARE(r.minutes, 0.0);
    }
};

// No application object is created, as these tests use neither widgets nor an event loop.
QTEST_APPLESS_MAIN(ReaimTest)
#include "reaim.moc"
