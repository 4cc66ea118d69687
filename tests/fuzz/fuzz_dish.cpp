// Feeds arbitrary input through the core and the two command-line tools and aborts when an
// invariant breaks. The first byte picks the path:
//   0: dimension texts and a segment setting through the checks, the computation, the
//      listing (row by row as the window writes it, and whole) and the result messages;
//   1: a dish and build options through every build table and its formats;
//   2, 3: an argument list for orvanta-listing and orvanta-build.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "tables/BuildSettings.h"
#include "tables/BuildTables.h"
#include "tables/TableFormat.h"
#include "tables/TableModel.h"
#include "tools/orvanta-build/BuildTool.h"
#include "dish/CoordinateListing.h"
#include "dish/DishComputation.h"
#include "dish/InputChecks.h"
#include "dish/ListingWriter.h"
#include "dish/NumberFormat.h"
#include "dish/ResultMessages.h"
#include "base/RuntimeError.h"
#include "tools/orvanta-listing/ListingTool.h"

namespace {

void check(bool ok)
{
    if (!ok) std::abort();
}

std::vector<std::string_view> splitLines(std::string_view text)
{
    std::vector<std::string_view> lines;
    for (;;) {
        const std::size_t end = text.find("\r\n");
        lines.push_back(text.substr(0, end));
        if (end == std::string_view::npos) return lines;
        text.remove_prefix(end + 2);
    }
}

// The number a listing field holds, read back with "." for the separator.
double readField(std::string_view field, std::string_view sep)
{
    std::string plain;
    for (std::size_t i = 0; i < field.size();) {
        if (field.compare(i, sep.size(), sep) == 0) {
            plain += '.';
            i += sep.size();
        } else {
            plain += field[i++];
        }
    }
    return std::strtod(plain.c_str(), nullptr);
}

// Every row reads "x", blanks, the x text, "  y", blanks, the y text, within 0.005 of its
// sample: the texts are the samples rounded to the hundredth.
void checkRows(const std::vector<std::string_view>& lines, const orvanta::DishCalculation& calc,
               std::string_view sep)
{
    for (std::size_t k = 0; k < calc.SamplePoints.size(); ++k) {
        const std::string_view row = lines[5 + k];
        check(row.size() > 4 && row[0] == 'x');
        const std::size_t y = row.find("  y");
        check(y != std::string_view::npos);
        const double x = readField(row.substr(1, y - 1), sep);
        const double yv = readField(row.substr(y + 3), sep);
        const orvanta::XYPoint& p = calc.SamplePoints[k];
        const double sx = static_cast<float>(p.X);
        check(std::fabs(x - sx) <= 0.005 + 1e-9 * std::fabs(sx));
        check(std::fabs(yv - p.Y) <= 0.005 + 1e-9 * std::fabs(p.Y));
    }
}

void checkMessages(const orvanta::DishCalculation& calc, int segments, std::string_view sep)
{
    orvanta::RegressionObject& fit = *calc.Regression;
    const double a = fit.Coeff(2);
    const double b = fit.Coeff(1);
    const double c = fit.Coeff(0);
    const std::string coefficients = orvanta::CoefficientsMessage(a, b, c, sep);
    const std::vector<std::string_view> lines = splitLines(coefficients);
    check(lines.size() == 13);
    check(lines[6] == "\ta: " + orvanta::FormatGeneral(a, sep));
    check(lines[12]
          == "\ty = " + orvanta::FormatGeneral(a, sep) + "(x^2) + " + orvanta::FormatGeneral(b, sep)
                 + "(x) + " + orvanta::FormatGeneral(c, sep));
    // 15 significant digits read back within their rounding.
    const double readA = readField(orvanta::FormatGeneral(a, sep), sep);
    check(std::fabs(readA - a) <= 5e-15 * std::fabs(a));

    const std::string caption = std::to_string(2 * segments);
    const std::string length = orvanta::LengthMessage(caption, calc.TotalLength, sep);
    const std::vector<std::string_view> lengthLines = splitLines(length);
    check(lengthLines.size() == 6);
    const std::string total = orvanta::Format0_00(calc.TotalLength, sep);
    check(lengthLines[0] == "This Parabola is made up of " + caption + " straight-line segments.");
    check(lengthLines[2].find(" total " + total + " units") != std::string_view::npos);
    check(lengthLines[4].find("  " + total + "  ") != std::string_view::npos);
}

void fuzzDish(const std::uint8_t* data, std::size_t size)
{
    // 2 bytes N, 1 byte separator choice, then diameter and depth texts split at the first
    // 0 byte.
    if (size < 3) return;
    const int segments = 1 + ((data[0] << 8 | data[1]) % 500);
    const std::string_view sep = (data[2] & 1) ? "," : ".";
    const std::string_view rest(reinterpret_cast<const char*>(data + 3), size - 3);
    const std::size_t split = rest.find('\0');
    const std::string_view diameterText = rest.substr(0, split);
    const std::string_view depthText =
        split == std::string_view::npos ? std::string_view {} : rest.substr(split + 1);

    const bool numbers = orvanta::IsNumber(diameterText, sep) && orvanta::IsNumber(depthText, sep);
    orvanta::DimensionInput in;
    try {
        in = orvanta::ReadDimensions(diameterText, depthText, sep, orvanta::LowerLimit::AtLeastOne);
    } catch (const orvanta::RuntimeError& e) {
        // Only accepted texts are converted, and they can only overflow.
        check(numbers && e.number() == orvanta::err::Overflow);
        return;
    }
    check((in.verdict == orvanta::DimensionVerdict::NotNumbers) == !numbers);
    if (in.verdict != orvanta::DimensionVerdict::Accepted) {
        check(*orvanta::DimensionMessage(in.verdict) != '\0');
        return;
    }
    check(in.diameter >= 1 && in.diameter <= 32766 && in.depth >= 1 && in.depth <= 32766);

    // The window's order: header, each row as its sample is computed, the total in front.
    orvanta::DishCalculation calc;
    calc.Diameter = in.diameter;
    calc.Depth = in.depth;
    orvanta::CreateFit(calc);
    orvanta::ComputeMaxDimension(calc);
    orvanta::ComputeFocalLength(calc);
    orvanta::ListingWriter writer(calc, diameterText, depthText, sep);
    orvanta::ComputeXStep(calc, static_cast<std::int16_t>(segments));
    writer.reserveRows(2 * static_cast<std::size_t>(segments) + 2);
    bool tooNarrow = false;
    orvanta::SampleCurve(calc, [&](float x, double y) {
        try {
            if (!tooNarrow) writer.addRow(x, y);
        } catch (const orvanta::RuntimeError& e) {
            check(e.number() == orvanta::err::InvalidProcedureCall);
            tooNarrow = true;
        }
    });
    orvanta::SumSegmentLengths(calc);

    const std::int32_t n = calc.SampleCount;
    check(n == 2 * segments + 1 || (segments >= 497 && n == 2 * segments + 2));
    check(calc.SamplePoints.size() == static_cast<std::size_t>(n));
    for (std::size_t k = 1; k < calc.SamplePoints.size(); ++k)
        check(calc.SamplePoints[k].X > calc.SamplePoints[k - 1].X);
    checkMessages(calc, segments, sep);

    std::string listing;
    try {
        listing = orvanta::BuildCoordinateListing(calc, diameterText, depthText, sep);
    } catch (const orvanta::RuntimeError& e) {
        check(e.number() == orvanta::err::InvalidProcedureCall && tooNarrow);
        return;
    }
    check(!tooNarrow);
    writer.finish(calc.TotalLength);
    check(writer.text() == listing);
    const std::vector<std::string_view> lines = splitLines(listing);
    check(lines.size() == static_cast<std::size_t>(n) + 5);
    check(lines[4].empty());
    checkRows(lines, calc, sep);
}

bool finite(std::initializer_list<double> values)
{
    for (double v : values)
        if (!std::isfinite(v)) return false;
    return true;
}

void fuzzTables(const std::uint8_t* data, std::size_t size)
{
    if (size < 16) return;
    const auto u16 = [&](std::size_t i) { return data[i] << 8 | data[i + 1]; };
    using namespace orvanta::tables;
    BuildSettings s;
    s.diameter = 1 + u16(0) % 32766;
    s.depth = 1 + u16(2) % 32766;
    s.segments = 2 * (1 + u16(4) % 500);
    s.unit = kLengthUnits[data[6] % kLengthUnits.size()];
    s.ribs = 3 + data[7] % 358;
    s.pieces = 1 + data[8] % 64;
    s.petals = 3 + u16(9) % 358;
    s.stations = 2 + data[11] * 4;
    s.hole = s.radius() * (data[12] / 256.0);
    s.thickness = s.radius() * (data[13] / 256.0);
    s.irradiance = 2000 * (data[14] / 255.0);
    s.reflectance = data[15] / 255.0;
    check(!CheckSettings(s));

    const DishProperties p = ComputeProperties(s);
    check(finite({p.focalLength, p.fOverD, p.rimAngleDeg, p.apertureArea, p.surfaceArea, p.ribArcLength,
                  p.volume, p.focusToRim, p.powerW, p.spotParaxial, p.spotBall, p.concentrationBall}));
    check(p.rimAngleDeg > 0 && p.rimAngleDeg < 180);
    check(p.surfaceArea >= p.apertureArea * (1 - 1e-12));
    check(p.ribArcLength >= s.radius() * (1 - 1e-12));
    check(bool(p.spotFlat) == bool(p.concentrationFlat));
    check(!p.spotFlat || (std::isfinite(*p.spotFlat) && *p.spotFlat > 0));

    const int N = s.halfPieces();
    const std::vector<RibPiece> ribs = ComputeRibs(s);
    check(static_cast<int>(ribs.size()) == N);
    for (std::size_t j = 0; j < ribs.size(); ++j) {
        const RibPiece& r = ribs[j];
        check(finite({r.r1, r.y1, r.r2, r.y2, r.length, r.slopeDeg, r.innerJointDeg}));
        check(r.r1 < r.r2 && r.y1 <= r.y2 && r.length > 0);
        check(r.innerJointDeg > 0 && r.innerJointDeg <= 180);
        check(j == 0 || (r.r1 == ribs[j - 1].r2 && r.slopeDeg >= ribs[j - 1].slopeDeg));
    }
    const std::vector<Hoop> hoops = ComputeHoops(s);
    check(static_cast<int>(hoops.size()) == N);
    for (std::size_t j = 0; j < hoops.size(); ++j) {
        check(finite({hoops[j].radius, hoops[j].circumference, hoops[j].chord}));
        check(hoops[j].chord > 0 && hoops[j].chord < hoops[j].circumference);
        check(j == 0 || hoops[j].radius > hoops[j - 1].radius);
    }
    const std::vector<Ring> rings = ComputeRings(s);
    check(static_cast<int>(rings.size()) == N);
    for (std::size_t j = 0; j < rings.size(); ++j) {
        const Ring& g = rings[j];
        check(finite({g.slant, g.outerRadius, g.innerRadius, g.angleDeg, g.pieceAngleDeg}));
        check(g.angleDeg > 0 && g.angleDeg < 360 && g.pieceAngleDeg <= g.angleDeg);
        check(g.innerRadius >= 0 && g.innerRadius < g.outerRadius);
        check(j == 0 || g.r1 == rings[j - 1].r2);
    }
    const std::vector<PetalStation> petals = ComputePetals(s);
    check(static_cast<int>(petals.size()) == s.stations);
    for (std::size_t i = 0; i < petals.size(); ++i) {
        const PetalStation& st = petals[i];
        check(finite({st.s, st.r, st.y, st.halfWidth}));
        check(st.r >= s.hole && st.r <= s.radius() && st.halfWidth >= 0);
        check(i == 0 || (st.s > petals[i - 1].s && st.r >= petals[i - 1].r));
    }
    const std::vector<OffsetPoint> offset = ComputeOffset(s);
    check(offset.size() == 2 * static_cast<std::size_t>(N) + 1);
    for (std::size_t j = 0; j < offset.size(); ++j) {
        const OffsetPoint& o = offset[j];
        check(finite({o.x, o.y, o.xOffset, o.yOffset}));
        check(o.yOffset <= o.y);
        check(j == 0 || o.x > offset[j - 1].x);
    }

    // Every format describes every row; none is written as a number.
    const Table table = MakeTable(kTableKinds[data[5] % kTableKinds.size()], s);
    const std::string csv = FormatCsv(table);
    std::size_t lines = 0;
    for (std::size_t i = 0; (i = csv.find("\r\n", i)) != std::string::npos; i += 2) ++lines;
    check(lines == table.rowCount() + 1);
    const std::string json = FormatJson(table, s);
    check(json.find("nan") == std::string::npos && json.find("inf") == std::string::npos);
    check(!FormatText(table, s, ",").empty());
}

std::vector<std::string> splitArgs(const std::uint8_t* data, std::size_t size)
{
    std::vector<std::string> args;
    std::string current;
    for (std::size_t i = 0; i < size && args.size() < 12; ++i) {
        if (data[i] == 0) {
            args.push_back(current);
            current.clear();
        } else {
            current += static_cast<char>(data[i]);
        }
    }
    args.push_back(current);
    return args;
}

// Whatever the arguments: exit 0 with nothing on stderr, or 1 or 2 with nothing on stdout
// and one message on stderr.
void checkToolRun(int code, const std::string& out, const std::string& err, bool oneLine)
{
    check(code == 0 || code == 1 || code == 2);
    if (code == 0) {
        check(err.empty() && !out.empty());
        return;
    }
    check(out.empty() && !err.empty() && err.back() == '\n');
    if (oneLine) check(err.find('\n') == err.size() - 1);
}

void fuzzListingTool(const std::uint8_t* data, std::size_t size)
{
    const std::vector<std::string> args = splitArgs(data, size);
    std::ostringstream out;
    std::ostringstream err;
    const int code = orvanta::RunListingTool(args, ".", out, err);
    checkToolRun(code, out.str(), err.str(), false);
    const std::string text = out.str();
    if (code == 0 && text.compare(0, 6, "Usage:") != 0 && text.compare(0, 16, "orvanta-listing ") != 0)
        check(text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") == 0);
}

void fuzzBuildTool(const std::uint8_t* data, std::size_t size)
{
    std::vector<std::string> args = splitArgs(data, size);
    // Keep the runs short: the largest tables take long to format, not to check.
    for (const std::string& a : args)
        if (a.find("stations") != std::string::npos) return;
    std::ostringstream out;
    std::ostringstream err;
    const int code = orvanta::tools::RunBuildTool(args, ",", out, err);
    checkToolRun(code, out.str(), err.str(), true);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1) return 0;
    switch (data[0] % 4) {
    case 0:
        fuzzDish(data + 1, size - 1);
        break;
    case 1:
        fuzzTables(data + 1, size - 1);
        break;
    case 2:
        fuzzListingTool(data + 1, size - 1);
        break;
    case 3:
        fuzzBuildTool(data + 1, size - 1);
        break;
    }
    return 0;
}
