/*
 * Turns a build's checked settings and the trace options into the inputs of an optical trace, and
 * into the records that say what was traced. TraceSettingsFor converts the lengths to metres and
 * refuses options that conflict; FindBestHeight can then move the receiver in both the trace and
 * the options, and PotFor takes its pot from the finished trace. The record functions read the
 * options in the build's unit instead, so they belong after FindBestHeight if the height it found
 * is to be recorded.
 */
#include "analysis/TraceMapping.h"

#include <cstdio>
#include <stdexcept>

#include "base/Angles.h"
#include "optics/MeasuredSurface.h"

namespace orvanta::analysis {

namespace {

// An explicit choice wins, even one that does not fit the aperture; TraceSettingsFor refuses that
// pair afterwards.
optics::Surface surfaceOf(const TraceOptions& o)
{
    const bool square = o.aperture == optics::Aperture::square;
    return o.surface.value_or(square ? optics::Surface::smooth : optics::Surface::rings);
}

}  // namespace

double MetresPerUnit(tables::LengthUnit unit)
{
    // A unit of 10 mm gives 0.01, so a length of 120 in that unit is 1.2 m.
    return tables::MillimetresPerUnit(unit) / 1000;
}

optics::TraceSettings TraceSettingsFor(const tables::CheckedSettings& checked, const TraceOptions& o)
{
    const tables::BuildSettings& b = *checked;
    const optics::Surface surface = surfaceOf(o);
    // Tests the resolved surface rather than o.surface, so a square aperture given alone passes:
    // surfaceOf has already made it smooth.
    if (o.aperture == optics::Aperture::square && surface != optics::Surface::smooth)
        throw std::invalid_argument("--aperture square is for --surface smooth only");
    if (o.segmentsFor && o.petalsFor)
        throw std::invalid_argument("give one of --segments-for and --petals-for");
    const double m = MetresPerUnit(b.unit);
    optics::TraceSettings s;
    s.diameter = b.diameter * m;
    s.focalLength = checked.focalLength() * m;
    s.surface = surface;
    s.segments = b.segments;
    s.petals = b.petals;
    s.aperture = o.aperture;
    s.sunAngle = o.parallelSun ? 0.0 : b.sunAngularRadius();  // the properties table's sun
    s.trackingErrorDeg = o.trackingErrorDeg;
    s.slopeErrorMrad = o.slopeErrorMrad;
    s.receiver = o.receiver;
    // The defaults are taken of the lengths in metres, as the tracer takes its own.
    s.receiverHeight = o.receiverAt ? *o.receiverAt * m : s.focalLength;
    s.receiverSize = o.receiverSize ? *o.receiverSize * m : DefaultReceiverSize(s.diameter);
    // Needs the receiver size set on the line before, since the default height follows from it.
    // With the defaults the option table names (D/6 and 0.75 W), a 1.2 m dish gets a 0.2 m
    // receiver and a 0.15 m pot.
    s.potHeight = o.potHeight ? *o.potHeight * m : DefaultPotHeight(*s.receiverSize);
    s.irradiance = b.irradiance;
    s.reflectance = b.reflectance;
    s.rays = o.rays;
    s.seed = o.seed;
    s.threads = o.threads;
    s.fluxGrid = o.grid;
    if (o.extent) s.fluxExtent = *o.extent * m;
    if (o.measured) {
        // Looks at the option itself, because the resolved surface has a value even when the user
        // named none.
        if (o.surface)
            throw std::invalid_argument("--surface is for the design; --measured traces the points");
        // The first check let a square aperture through with the smooth surface, so it has to be
        // refused again here.
        if (o.aperture == optics::Aperture::square)
            throw std::invalid_argument("--aperture square is not for --measured");
        if (o.segmentsFor || o.petalsFor)
            throw std::invalid_argument(std::string(o.segmentsFor ? "--segments-for" : "--petals-for")
                                        + " searches the design's pieces, not --measured");
        if (!o.measuredShape) throw std::invalid_argument("--measured: the points were not read");
        // The receiver stays where the design puts it, of the design's size: the dish as it
        // stands under the receiver as built.
        s.surface = optics::Surface::measured;
        s.measured = o.measuredShape;
        // Must come after the receiver's lengths are worked out: they are taken from s.diameter
        // while it still holds the design's diameter.
        s.diameter = 2 * o.measuredShape->radius();
    } else if (o.terms != 0) {
        // Zero is the table's default and cannot be told from an option left out, so only other
        // values are refused.
        throw std::invalid_argument("--terms is for --measured");
    }
    return s;
}

optics::BestHeight FindBestHeight(const tables::CheckedSettings& settings, TraceOptions& options,
                                  optics::TraceSettings& trace, const optics::TraceControl& control)
{
    // The search runs whether or not the best height was asked for; receiverAtBest only decides if
    // the result is adopted. A cancelled search leaves trace and options as they were.
    const optics::BestHeight best = optics::BestReceiverHeight(trace, control);
    if (options.receiverAtBest && !best.cancelled) {
        trace.receiverHeight = best.height;
        // The trace is in metres and the options in the build's unit: 0.45 m with a 10 mm unit is
        // stored as 45.
        options.receiverAt = best.height / MetresPerUnit(settings->unit);
    }
    return best;
}

PotOfWater PotFor(const optics::TraceSettings& trace, const TraceOptions& o)
{
    // Written as a negated "less than" so that equal temperatures are refused, and a NaN as well.
    if (!(o.startC < o.boilC))
        throw std::invalid_argument("--start-temperature must be below --boil ("
                                    + tables::PlainNumber(o.boilC) + " C), not "
                                    + tables::PlainNumber(o.startC));
    PotOfWater pot;
    pot.diameterM = ReceiverSizeOf(trace);
    pot.heightM = trace.potHeight.value_or(DefaultPotHeight(pot.diameterM));
    // Cylinder volume in cubic metres, times 1000 for litres. A pot 0.2 m wide and 0.15 m high
    // holds pi * 0.04 / 4 * 0.15 * 1000 = 4.71 L, so 5 L is refused; a pot filled exactly to the
    // brim is accepted.
    const double holds = kPi * pot.diameterM * pot.diameterM / 4 * pot.heightM * 1000;
    if (o.waterLitres > holds) {
        char text[200];
        std::snprintf(text, sizeof text,
                      "--water must be at most the %.3g L the pot holds (--receiver-size, --pot-height), "
                      "not %s",
                      holds, tables::PlainNumber(o.waterLitres).c_str());
        throw std::invalid_argument(text);
    }
    pot.litres = o.waterLitres;
    pot.absorptance = o.absorptance;
    pot.emissivity = o.emissivity;
    pot.windMs = o.windMs;
    pot.startC = o.startC;
    pot.ambientC = o.ambientC;
    pot.boilC = o.boilC;
    return pot;
}

double DeclinationFor(const TraceOptions& o)
{
    return o.date ? DeclinationDeg(DayOfYear(*o.date)) : 0;
}

double ReceiverSizeOf(const optics::TraceSettings& trace)
{
    // TraceSettingsFor has already set the size from the design's diameter, so the default here
    // only serves traces set up in another way.
    return trace.receiverSize.value_or(DefaultReceiverSize(trace.diameter));
}

std::vector<tables::SettingRecord> TraceRecords(const tables::CheckedSettings& checked, const TraceOptions& o)
{
    const tables::BuildSettings& b = *checked;
    const std::string unit(tables::UnitKey(b.unit));
    // The three helpers fill a record's number or its text and leave the other empty; length also
    // puts the unit into the key.
    const auto length = [&](const char* key, double value) {
        return tables::SettingRecord {
            tables::KeyWithUnit(key, tables::Quantity::Length, b.unit), value, {}, unit};
    };
    const auto text = [](const char* key, std::string_view value) {
        return tables::SettingRecord {key, std::nullopt, std::string(value), {}};
    };
    const auto number = [](const char* key, double value, const char* symbol = "") {
        return tables::SettingRecord {key, value, {}, symbol};
    };
    // Taken from the design's diameter even with measured points, as TraceSettingsFor does, so
    // record and trace agree.
    const double size = o.receiverSize.value_or(DefaultReceiverSize(b.diameter));
    // An unset receiver height is recorded as the focal length. With "best" it stays unset until
    // FindBestHeight has stored the height found.
    std::vector<tables::SettingRecord> records = {
        text("surface", o.measured ? "measured" : SurfaceKey(surfaceOf(o))),
        text("aperture", ApertureKey(o.aperture)),
        text("receiver", ReceiverKey(o.receiver)),
        length("receiver_size", size),
        length("receiver_at", o.receiverAt.value_or(checked.focalLength())),
    };
    if (o.receiver == optics::Receiver::pot)
        records.push_back(length("pot_height", o.potHeight.value_or(DefaultPotHeight(size))));
    records.push_back(number("tracking_error_deg", o.trackingErrorDeg, "deg"));
    records.push_back(number("slope_error_mrad", o.slopeErrorMrad, "mrad"));
    records.push_back(number("sun_angle_mrad", o.parallelSun ? 0.0 : b.sunAngle, "mrad"));
    records.push_back(number("rays", static_cast<double>(o.rays)));
    records.push_back(number("seed", static_cast<double>(o.seed)));
    records.push_back(number("threads", o.threads));
    records.push_back(number("grid", o.grid));
    // From here on a record appears only when its option was given or differs from the default, so
    // a missing key means the default applied.
    if (o.extent) records.push_back(length("extent", *o.extent));
    if (o.scale != FluxScale::automatic) records.push_back(text("colour_scale", ScaleKey(o.scale)));
    if (o.segmentsFor) records.push_back(number("segments_for", *o.segmentsFor, "%"));
    if (o.petalsFor) records.push_back(number("petals_for", *o.petalsFor, "%"));
    const std::vector<tables::SettingRecord> points = MeasuredRecords(checked, o);
    records.insert(records.end(), points.begin(), points.end());
    return records;
}

std::vector<tables::SettingRecord> MeasuredRecords(const tables::CheckedSettings& checked,
                                                   const TraceOptions& o)
{
    std::vector<tables::SettingRecord> records;
    if (!o.measured) return records;
    const tables::LengthUnit unit = checked->unit;
    records.push_back({"measured", std::nullopt, *o.measured, {}});
    // Without a shape that has been read, only the file's name can be recorded.
    if (o.measuredShape) {
        // The shape's radius is in metres, so it is doubled and taken back to the build's unit:
        // 0.6 m with a 10 mm unit gives 120.
        records.push_back({tables::KeyWithUnit("measured_diameter", tables::Quantity::Length, unit),
                           2 * o.measuredShape->radius() / MetresPerUnit(unit),
                           {},
                           std::string(tables::UnitKey(unit))});
        // Records the shape's own count and not o.terms, where 0 only means that the count is to
        // be chosen.
        if (o.measuredShape->terms() > 0)
            records.push_back({"terms", double(o.measuredShape->terms()), {}, ""});
    }
    return records;
}

std::vector<tables::SettingRecord> CookRecords(const TraceOptions& o)
{
    return {{"absorptance", o.absorptance, {}, ""},
            {"emissivity", o.emissivity, {}, ""},
            {"wind_m_s", o.windMs, {}, "m/s"},
            {"water_l", o.waterLitres, {}, "L"},
            {"start_temperature_c", o.startC, {}, "C"},
            {"ambient_c", o.ambientC, {}, "C"},
            {"boil_c", o.boilC, {}, "C"}};
}

std::vector<tables::SettingRecord> ReaimRecords(const TraceOptions& o)
{
    std::vector<tables::SettingRecord> records = {{"keep_percent", o.keepPercent, {}, "%"}};
    if (o.date) {
        char text[16];
        // Zero-padded, so 5 March 2024 reads 2024-03-05: ten characters and the terminator.
        std::snprintf(text, sizeof text, "%04d-%02d-%02d", o.date->year, o.date->month, o.date->day);
        records.push_back({"date", std::nullopt, text, {}});
    }
    // Recorded without a date too, as 0, so that the value behind the interval can be seen.
    records.push_back({"declination_deg", DeclinationFor(o), {}, "deg"});
    return records;
}

}  // namespace orvanta::analysis
