/*
 * Turns a fitted set of measured points into a surface the tracer can follow, and finds the
 * receiver height that suits it. Text from a named file or standard input goes through
 * CheckMeasured for the fit, then through MeasuredShapeOf, which moves the kept points into the
 * fit's frame and scales them. The loaders leave the shape in the trace options, while
 * MeasuredReceiverAt starts from a finished check and reads nothing.
 */
#include "analysis/MeasuredTrace.h"

#include <cmath>
#include <fstream>
#include <iostream>
#include <stdexcept>

#include "analysis/TraceMapping.h"
#include "optics/Search.h"

namespace orvanta::analysis {

std::shared_ptr<const optics::MeasuredShape> MeasuredShapeOf(const MeasuredCheck& check, double m, int terms)
{
    const fit::CheckResult& r = check.result;
    const fit::FittedParaboloid& s = r.surface;
    const auto& pts = check.points.points;
    // Outliers that were marked but not dropped stay in, and an empty mark list keeps every point,
    // so it must be tested before indexing.
    const auto kept = [&](std::size_t i) { return !r.outliersDropped || r.outlier.empty() || !r.outlier[i]; };
    const auto local = [&](const fit::MeasuredPoint& p) {
        const double d[3] = {p.x - s.vertex[0], p.y - s.vertex[1], p.z - s.vertex[2]};
        std::array<double, 3> q {};
        // Each row of toLocal is one local axis: its dot product with the offset from the vertex
        // gives that coordinate, so 250 along an axis with m = 0.001 becomes 0.25.
        for (int k = 0; k < 3; ++k)
            q[k] = m * (s.toLocal[k][0] * d[0] + s.toLocal[k][1] * d[1] + s.toLocal[k][2] * d[2]);
        return q;
    };
    if (check.points.layout == fit::PointsLayout::Profile) {
        std::vector<optics::ProfileRib> ribs(std::max<std::size_t>(1, check.points.ribCount));
        for (std::size_t i = 0; i < pts.size(); ++i) {
            if (!kept(i)) continue;
            const std::array<double, 3> q = local(pts[i]);
            // Without rib numbers all points go to rib 0, which is why at least one rib is
            // allocated.
            optics::ProfileRib& rib = ribs[check.points.ribs.empty() ? 0 : check.points.ribs[i]];
            rib.r.push_back(std::hypot(q[0], q[1]));
            rib.z.push_back(q[2]);
        }
        return optics::MeasuredShape::FromProfile(ribs);
    }
    std::vector<std::array<double, 3>> cloud;
    cloud.reserve(pts.size());
    for (std::size_t i = 0; i < pts.size(); ++i)
        if (kept(i)) cloud.push_back(local(pts[i]));
    return optics::MeasuredShape::FromCloud(cloud, r.focalLength * m, terms);
}

void LoadMeasured(TraceOptions& o, std::istream& in, std::string_view source, const CheckFlags& flags,
                  tables::LengthUnit unit)
{
    const MeasuredCheck check = CheckMeasured(in, source, flags, std::nullopt);
    // Only the shape's errors get the source put in front; those of CheckMeasured already begin
    // with it, so that call stays outside the try.
    try {
        o.measuredShape = MeasuredShapeOf(check, MetresPerUnit(unit), o.terms);
    } catch (const std::invalid_argument& e) {
        throw std::invalid_argument(std::string(source) + ": " + e.what());
    }
}

void LoadMeasured(TraceOptions& o, const CheckFlags& flags, tables::LengthUnit unit)
{
    if (!o.measured) return;
    const std::string& path = *o.measured;
    if (path == "-") return LoadMeasured(o, std::cin, "standard input", flags, unit);
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        const TraceOptionInfo& row = *FindTraceOption("measured");
        throw std::invalid_argument("--measured must be " + AllowedText(row) + ", not \"" + path + "\"");
    }
    LoadMeasured(o, in, path, flags, unit);
}

double MeasuredReceiverAt(const MeasuredCheck& check, const tables::CheckedSettings& design,
                          const optics::TraceControl& control)
{
    // One factor serves both the points and the design, so the points must be in the design's
    // unit.
    const double m = MetresPerUnit(design->unit);
    TraceOptions o;
    o.measured = "points";
    o.measuredShape = MeasuredShapeOf(check, m, 0);
    o.receiverSize = design->diameter / 60;
    o.rays = 20000;
    o.grid = 0;
    return optics::BestReceiverHeight(TraceSettingsFor(design, o), control).height / m;
}

}  // namespace orvanta::analysis
