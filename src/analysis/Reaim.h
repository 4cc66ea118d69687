#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "optics/Optics.h"

// How long a dish aimed at the sun keeps the light on its receiver: the sun moves 15 degrees of
// hour angle an hour, and the angle between its directions dH apart is 2 asin(cos d sin(dH/2))
// at declination d. The intercept at each such angle is traced as a tracking error.

namespace orvanta::analysis {

// The angle (degrees) the sun moves from where the dish was aimed in the given minutes.
double SunDriftDeg(double minutes, double declinationDeg);
// Its inverse: the minutes the sun takes to move the given angle.
double MinutesForDrift(double driftDeg, double declinationDeg);
// The sun's declination on a day of the year (1 = 1 January), degrees, by Cooper's formula.
double DeclinationDeg(int dayOfYear);

// A day of the Gregorian calendar.
struct CalendarDate {
    int year;
    int month;  // 1 to 12
    int day;
};
// "2027-06-21"; none for text that is not such a day.
std::optional<CalendarDate> ReadDate(std::string_view text);
int DaysInMonth(const CalendarDate& date);
int DayOfYear(const CalendarDate& date);  // 1 January: 1

struct ReaimPoint {
    double minutes;
    double intercept;
};

struct ReaimResult {
    double aimedIntercept = 0;
    double keepShare = 0.9;  // of the aimed intercept, above 0 to 1
    double minutes = 0;  // the intercept stays at or above keepShare x aimed this long
    bool beyondSweep = false;  // still above at the end of the sweep (then minutes is that end)
    std::vector<ReaimPoint> curve;  // the intercept against minutes after aiming
    bool cancelled = false;  // given up through the control's cancel flag: nothing above holds
};

// settings: the dish aimed (its own tracking error is replaced by the sun's drift). Every trace
// uses the same seed, so the curve's steps are the dish's, not the noise's. The sweep ends at
// longestMinutes or where the drift reaches the tracer's largest tracking error, the sooner.
// control's cancel flag stops the sweep within a block of rays.
ReaimResult Reaim(const optics::TraceSettings& settings, double keepShare, double declinationDeg,
                  double longestMinutes = 240, const optics::TraceControl& control = {});

}  // namespace orvanta::analysis
