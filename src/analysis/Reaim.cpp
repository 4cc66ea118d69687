#include "analysis/Reaim.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <stdexcept>

#include "base/Angles.h"

namespace orvanta::analysis {

namespace {

constexpr double kHourAngleDegPerMinute = 15.0 / 60;
constexpr int kCurvePoints = 25;
constexpr int kBisections = 12;

// The intercept with the sun the given minutes past the aim; once a trace is given up, every
// later one returns 0 untraced, so the sweep runs out at once.
double InterceptAt(optics::TraceSettings settings, double minutes, double declinationDeg,
                   const optics::TraceControl& control, bool& cancelled)
{
    if (cancelled) return 0;
    settings.trackingErrorDeg = SunDriftDeg(minutes, declinationDeg);
    const optics::TraceResult r = optics::Trace(settings, {nullptr, control.cancel});
    cancelled = r.cancelled;
    return r.intercept;
}

}  // namespace

double SunDriftDeg(double minutes, double declinationDeg)
{
    const double halfHour = Radians(minutes * kHourAngleDegPerMinute) / 2;
    return Degrees(2 * std::asin(std::min(1.0, std::cos(Radians(declinationDeg)) * std::sin(halfHour))));
}

double MinutesForDrift(double driftDeg, double declinationDeg)
{
    const double s = std::sin(Radians(driftDeg) / 2) / std::cos(Radians(declinationDeg));
    if (s >= 1) return 720;  // half a day: the sun never gets that far from the aim
    return Degrees(2 * std::asin(s)) / kHourAngleDegPerMinute;
}

std::optional<CalendarDate> ReadDate(std::string_view text)
{
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
    const auto field = [&](std::size_t at, std::size_t n) -> std::optional<int> {
        int v = 0;
        const char* end = text.data() + at + n;
        const auto r = std::from_chars(text.data() + at, end, v);
        if (r.ec != std::errc() || r.ptr != end || text[at] == '+' || text[at] == '-') return std::nullopt;
        return v;
    };
    const auto year = field(0, 4), month = field(5, 2), day = field(8, 2);
    if (!year || !month || !day || *year < 1 || *month < 1 || *month > 12 || *day < 1) return std::nullopt;
    const CalendarDate date {*year, *month, *day};
    if (*day > DaysInMonth(date)) return std::nullopt;
    return date;
}

int DaysInMonth(const CalendarDate& date)
{
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (date.year % 4 == 0 && date.year % 100 != 0) || date.year % 400 == 0;
    return kDays[date.month - 1] + (date.month == 2 && leap ? 1 : 0);
}

int DayOfYear(const CalendarDate& date)
{
    int day = date.day;
    for (int m = 1; m < date.month; ++m) day += DaysInMonth({date.year, m, 1});
    return day;
}

double DeclinationDeg(int dayOfYear)
{
    return 23.45 * std::sin(Radians(360.0 * (284 + dayOfYear) / 365));
}

ReaimResult Reaim(const optics::TraceSettings& settings, double keepShare, double declinationDeg,
                  double longestMinutes, const optics::TraceControl& control)
{
    if (!(keepShare > 0 && keepShare <= 1))
        throw std::invalid_argument("the share kept must be above 0, at most 1");
    if (!(std::abs(declinationDeg) <= 23.5))
        throw std::invalid_argument("the declination is at most 23.5 degrees");
    if (!(longestMinutes > 0)) throw std::invalid_argument("the sweep must last some minutes");
    // The tracer takes the drift no further than its largest tracking error.
    longestMinutes = std::min(longestMinutes, MinutesForDrift(optics::kMaxTrackingErrorDeg, declinationDeg));
    ReaimResult r;
    r.keepShare = keepShare;
    const auto at = [&](double minutes) {
        return InterceptAt(settings, minutes, declinationDeg, control, r.cancelled);
    };
    r.aimedIntercept = at(0);
    const double floor = keepShare * r.aimedIntercept;

    // Double the time until the intercept falls below the share kept, then halve the bracket.
    double lo = 0, hi = 1;
    while (hi < longestMinutes && at(hi) >= floor) {
        lo = hi;
        hi *= 2;
    }
    if (hi >= longestMinutes) {
        hi = longestMinutes;
        if (at(hi) >= floor) r.beyondSweep = true;
    }
    if (r.beyondSweep) {
        r.minutes = hi;
    } else {
        for (int i = 0; i < kBisections; ++i) {
            const double mid = (lo + hi) / 2;
            (at(mid) >= floor ? lo : hi) = mid;
        }
        r.minutes = lo;
    }
    // The curve out to twice the interval, so a reader sees the fall past it.
    const double span = std::min(longestMinutes, std::max(2 * r.minutes, 1.0));
    for (int i = 0; i < kCurvePoints; ++i) {
        const double m = span * i / (kCurvePoints - 1);
        r.curve.push_back({m, i == 0 ? r.aimedIntercept : at(m)});
    }
    if (r.cancelled) {
        r = ReaimResult();
        r.cancelled = true;
    }
    return r;
}

}  // namespace orvanta::analysis
