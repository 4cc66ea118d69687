/*
 * Checks a measured dish against a fitted surface and lays the outcome out as tables.
 * CheckMeasured reads the points and runs the fit; the MeasuredCheck it returns holds points,
 * result and design, and goes on to CheckTable for the fitted figures or to CheckPointsTable for
 * one row per point. Both begin with checkTableBase, so title and settings agree. The same flags
 * must be passed to the check and to its table, because the title takes the tilt from the flags
 * and not from the result. OffsetFocusTable stands apart: it needs three tape measures and no
 * points.
 */
#include "analysis/MeasuredCheck.h"

#include <cmath>
#include <stdexcept>

#include "fit/MeasuredPoints.h"
#include "tables/BuildSettings.h"

namespace orvanta::analysis {

namespace {

using tables::Quantity;
using tables::QuantityRow;

// Each row ties an option's key and help text to the CheckFlags member it sets, so a new option
// needs a row here and its use in CheckMeasured or the tables. Keys carry no leading dashes. The
// notes in CheckTable spell out --points and --drop-outliers as plain text, so a renamed key must
// be changed there as well.
const std::vector<CheckOptionInfo> kOptions = {
    {"depths",
     "a profile's second column is the depth below a straightedge laid across the rim, positive down",
     &CheckFlags::depths},
    {"tilt", "a cloud's axis may lean: fit its direction too (6 parameters instead of 4)", &CheckFlags::tilt},
    {"drop-outliers", "fit again without the points beyond 3.5 robust sigma, and report that fit",
     &CheckFlags::dropOutliers},
    {"points", "the point table instead of the fit: each point, its fitted z, residuals, outlier flag",
     &CheckFlags::points},
};

// Marks a figure that is absent although its group of rows is shown; no finite result can be equal
// to it.
constexpr double kNone = HUGE_VAL;

// Its title and what it was made from: the unit, the file, the fit's choices, the design.
tables::Table checkTableBase(tables::TableKind kind, const MeasuredCheck& c, tables::LengthUnit unit,
                             std::string_view source, const CheckFlags& flags)
{
    const fit::CheckResult& r = c.result;
    const bool profile = r.layout == fit::PointsLayout::Profile;
    const std::string u(tables::UnitKey(unit));
    tables::Table t;
    t.kind = kind;
    t.unit = unit;
    t.dish = false;
    t.settings.unit = unit;
    // The title names only what departs from the plain case, for example "rim.csv, profile of 24
    // points on 3 ribs, depths, outliers dropped" after the table's own name. A single rib,
    // heights, an upright fit and kept outliers go unmentioned.
    t.title = std::string(tables::TableTitle(kind)) + ": " + std::string(source) + ", "
              + (profile ? "profile" : "cloud") + " of " + std::to_string(r.points) + " points";
    if (profile && r.ribs > 1) t.title += " on " + std::to_string(r.ribs) + " ribs";
    if (c.points.depths) t.title += ", depths";
    if (flags.tilt) t.title += ", tilted fit";
    if (r.outliersDropped) t.title += ", outliers dropped";
    if (c.design)
        t.title += ", design diameter " + tables::PlainNumber(c.design->diameter) + " " + u + ", depth "
                   + tables::PlainNumber(c.design->depth) + " " + u;
    // Unlike the title, the settings spell out both sides of each choice, so "kept" or "axis_z" is
    // written too. An entry holds either a number or a text: here the number is nullopt and the
    // text follows.
    t.moreSettings = {
        {"unit", std::nullopt, u, {}},
        {"file", std::nullopt, std::string(source), {}},
        {"layout", std::nullopt, profile ? "profile" : "cloud", {}},
        {"column_z", std::nullopt, c.points.depths ? "depth" : "height", {}},
        {"fit", std::nullopt, flags.tilt ? "tilted" : "axis_z", {}},
        {"outliers", std::nullopt, r.outliersDropped ? "dropped" : "kept", {}},
    };
    // The design dimensions are the numeric kind: the value is set, the text stays empty, and the
    // unit appears both in the key and in the last field.
    if (c.design) {
        t.moreSettings.push_back(
            {tables::KeyWithUnit("design_diameter", Quantity::Length, unit), c.design->diameter, {}, u});
        t.moreSettings.push_back(
            {tables::KeyWithUnit("design_depth", Quantity::Length, unit), c.design->depth, {}, u});
    }
    return t;
}

// Lets a group of rows be gated by one optional without dereferencing an empty companion.
double orNone(const std::optional<double>& v)
{
    return v ? *v : kNone;
}

}  // namespace

const std::vector<CheckOptionInfo>& CheckOptionTable()
{
    return kOptions;
}

// Exact match on the key, nullptr when there is none. The pointer leads into the constant table
// above, so it stays valid and the caller does not own it.
const CheckOptionInfo* FindCheckOption(std::string_view key)
{
    for (const CheckOptionInfo& o : kOptions)
        if (o.key == key) return &o;
    return nullptr;
}

// No unit is passed in: the lengths keep the unit of the file, and the unit given later to the
// tables has to be that one. The points flag plays no part here, since the fit is the same for
// either table.
MeasuredCheck CheckMeasured(std::istream& in, std::string_view source, const CheckFlags& flags,
                            const std::optional<fit::DesignDish>& design)
{
    MeasuredCheck c;
    // Kept beside the result because the tables print the design's diameter and depth, while the
    // fit gets its own copy through the options.
    c.design = design;
    try {
        c.points = fit::ReadMeasuredPoints(in, {flags.depths});
        fit::CheckOptions options;
        options.tilt = flags.tilt;
        options.dropOutliers = flags.dropOutliers;
        options.design = design;
        c.result = fit::CheckMeasuredDish(c.points, options);
    } catch (const std::invalid_argument& e) {
        // Reader and fit do not know where the stream came from, so the source is put in front of
        // their message, as in "rim.csv: ...". Only std::invalid_argument is caught; other
        // exceptions pass through unchanged.
        throw std::invalid_argument(std::string(source) + ": " + e.what());
    }
    return c;
}

// Gathers the rows in reading order and adds them to the table at the end. Rows that depend on the
// layout, the tilt, the ellipse or the design appear only when the result carries them, so a
// consumer should look rows up by key and not by position.
tables::Table CheckTable(const MeasuredCheck& c, tables::LengthUnit unit, std::string_view source,
                         const CheckFlags& flags)
{
    const fit::CheckResult& r = c.result;
    const bool profile = r.layout == fit::PointsLayout::Profile;
    const std::string_view u = tables::UnitKey(unit);
    tables::Table t = checkTableBase(tables::TableKind::Check, c, unit, source, flags);
    // The counts that may pass 10^5 are numbers of no decimals, so that people read their
    // digits, not 1e+06.
    std::vector<QuantityRow> rows = {
        {"points", "Points", double(r.points), "", 0},
    };
    if (profile) rows.push_back({"ribs", "Ribs", double(r.ribs), "", 0, Quantity::Count});
    // The key stays vertex_x in both layouts; only the label changes, since a profile's x is a
    // radius.
    rows.insert(rows.end(), {
                                {"focal_length", "Focal length", r.focalLength, u},
                                {"focal_length_error", "Focal length, standard error", r.focalLengthError, u},
                                {"vertex_x", profile ? "Vertex, radius" : "Vertex x", r.vertexX, u},
                            });
    if (r.vertexY) rows.push_back({"vertex_y", "Vertex y", *r.vertexY, u});
    rows.push_back({"vertex_z", "Vertex z", r.vertexZ, u});
    // The x tilt alone decides whether the group appears. The other three go through orNone, so a
    // missing correlation leaves a marked row instead of reading an empty optional.
    if (r.tiltXDeg) {
        rows.insert(rows.end(), {
                                    {"tilt_x_deg", "Axis tilt toward x", *r.tiltXDeg, "deg", 4},
                                    {"tilt_y_deg", "Axis tilt toward y", orNone(r.tiltYDeg), "deg", 4},
                                    {"tilt_shift_correlation_x", "Tilt and shift correlation, x",
                                     orNone(r.tiltShiftCorrelationX), ""},
                                    {"tilt_shift_correlation_y", "Tilt and shift correlation, y",
                                     orNone(r.tiltShiftCorrelationY), ""},
                                });
    }
    rows.insert(rows.end(), {
                                {"rms_vertical", "Rms residual, vertical", r.rmsVertical, u, 4},
                                {"rms_normal", "Rms residual, normal", r.rmsNormal, u, 4},
                                {"rms_half_path", "Rms residual, half path", r.rmsHalfPath, u, 4},
                                {"peak_high", "Highest above the fit", r.peakHigh, u, 4},
                                {"peak_low", "Lowest below the fit", r.peakLow, u, 4},
                                {"outliers", "Outliers", double(r.outliers), "", 0},
                                {"robust_sigma", "Robust sigma, vertical", r.robustSigma, u, 4},
                            });
    if (r.focalLengthMajor) {
        rows.insert(rows.end(),
                    {
                        {"focal_length_major", "Focal length, flattest", *r.focalLengthMajor, u},
                        {"focal_length_minor", "Focal length, steepest", orNone(r.focalLengthMinor), u},
                        {"ellipse_axis_deg", "Flattest direction from x", orNone(r.ellipseAxisDeg), "deg", 1},
                    });
    }
    // Tested apart from the two focal lengths above, so either part can appear without the other.
    if (r.rmsVerticalElliptical)
        rows.push_back({"rms_vertical_elliptical", "Rms residual of the elliptical fit",
                        *r.rmsVerticalElliptical, u, 4});
    // Design rows follow the same pattern: the focal length opens the group and the deviations may
    // be absent.
    if (r.designFocalLength) {
        rows.insert(rows.end(), {
                                    {"design_focal_length", "Design focal length", *r.designFocalLength, u},
                                    {"design_rms_deviation", "Rms deviation from the design",
                                     orNone(r.designRmsDeviation), u, 4},
                                    {"design_peak_deviation", "Peak deviation from the design",
                                     orNone(r.designPeakDeviation), u, 4},
                                });
    }
    // CheckMeasured does not set this value, so the row appears only once a caller has filled it
    // in.
    if (c.bestReceiverAt) rows.push_back({"best_receiver_at", "Best receiver height", *c.bestReceiverAt, u});
    tables::AddQuantityRows(t, rows);

    t.notes.emplace_back("Residuals of the fitted points: vertical along the axis (positive above the "
                         "surface), normal to it, and half the change of a reflected ray's path.");
    // One outlier, kept: "1 point lies beyond 3.5 robust sigma of the fit (--points lists it);
    // --drop-outliers fits without it." Three, dropped: "3 points lie ... (--points lists them);
    // the fit leaves them out." The 3.5 is plain text here and in the option's help, so it has to
    // follow the threshold the fit uses.
    if (r.outliers > 0) {
        const bool one = r.outliers == 1;
        const std::string them = one ? "it" : "them";
        t.notes.push_back(std::to_string(r.outliers) + (one ? " point lies" : " points lie")
                          + " beyond 3.5 robust sigma of the fit (--points lists " + them + "); "
                          + (r.outliersDropped ? "the fit leaves " + them + " out."
                                               : "--drop-outliers fits without " + them + "."));
    }
    if (r.tiltXDeg)
        t.notes.emplace_back(
            "A lean of the axis and a sideways shift of the vertex trade off on noisy points: "
            "a tilt and shift correlation near -1 or 1 says the points cannot tell them apart.");
    return t;
}

// The cells form one flat list, row after row, with nothing but their order to tie them to a
// column. The add calls in the loop must therefore match the columns declared here in number and
// order, in both layouts.
tables::Table CheckPointsTable(const MeasuredCheck& c, tables::LengthUnit unit, std::string_view source,
                               const CheckFlags& flags)
{
    const bool profile = c.result.layout == fit::PointsLayout::Profile;
    tables::Table t = checkTableBase(tables::TableKind::CheckPoints, c, unit, source, flags);
    // A line number is shown like the point count in CheckTable, as a number of no decimals,
    // because it can grow as large.
    t.columns.push_back({"line", "Line", Quantity::Ratio});
    if (profile) {
        t.columns.insert(t.columns.end(), {{"rib", "Rib", Quantity::Count}, {"r", "r", Quantity::Length}});
    } else {
        t.columns.insert(t.columns.end(), {{"x", "x", Quantity::Length}, {"y", "y", Quantity::Length}});
    }
    t.columns.insert(t.columns.end(), {
                                          {"z", "z", Quantity::Length},
                                          {"fitted_z", "Fitted z", Quantity::Length},
                                          {"vertical", "Vertical", Quantity::Length},
                                          {"normal", "Normal", Quantity::Length},
                                          {"half_path", "Half path", Quantity::Length},
                                          {"outlier", "Outlier", Quantity::Count},
                                      });
    const std::vector<fit::MeasuredPoint>& pts = c.points.points;
    // Both layouts come to nine columns, so 100 points reserve 900 cells.
    t.cells.reserve(pts.size() * t.columns.size());
    const auto add = [&](double v, Quantity q, int decimals = 3) {
        tables::Cell cell;
        cell.number = v;
        cell.quantity = q;
        cell.decimals = decimals;
        t.cells.push_back(cell);
    };
    for (std::size_t i = 0; i < pts.size(); ++i) {
        const fit::MeasuredPoint& p = pts[i];
        // Residuals are worked out afresh from the final surface for every point read, so points
        // left out of the fit still get a row and show how far off they lie.
        const fit::PointResidual res = fit::ResidualOf(c.result.surface, p);
        // The lines run parallel to the points and share their index; so do the ribs, which are
        // read for a profile only.
        add(c.points.lines[i], Quantity::Ratio, 0);
        if (profile) {
            add(c.points.ribs[i], Quantity::Count);
            add(p.x, Quantity::Length);
        } else {
            add(p.x, Quantity::Length);
            add(p.y, Quantity::Length);
        }
        add(p.z, Quantity::Length);
        add(res.fittedZ, Quantity::Length);
        add(res.vertical, Quantity::Length, 4);
        add(res.normal, Quantity::Length, 4);
        add(res.halfPath, Quantity::Length, 4);
        // An empty outlier list means no flags at all and gives 0 in each row; otherwise it must
        // hold one entry per point.
        add(c.result.outlier.empty() ? 0 : c.result.outlier[i], Quantity::Count);
    }
    return t;
}

// Turns the three tape measures of an offset dish into its focus and feed figures. All three must
// be in the given unit, which only labels the numbers here. An exception from the calculation
// reaches the caller as it is, without a source name in front.
tables::Table OffsetFocusTable(double width, double length, double depth, tables::LengthUnit unit)
{
    const fit::OffsetFocus o = fit::OffsetFocusFromTapes(width, length, depth);
    const std::string_view u = tables::UnitKey(unit);
    const std::string us(u);
    tables::Table t;
    t.kind = tables::TableKind::OffsetFocus;
    t.unit = unit;
    t.dish = false;
    t.settings.unit = unit;
    t.title = std::string(tables::TableTitle(t.kind)) + ": width " + tables::PlainNumber(width) + " " + us
              + ", length " + tables::PlainNumber(length) + " " + us + ", depth " + tables::PlainNumber(depth)
              + " " + us;
    // The measures are stored as numbers with their unit in the key, so the input can be read back
    // from the table without parsing the title.
    t.moreSettings = {
        {"unit", std::nullopt, us, {}},
        {tables::KeyWithUnit("width", Quantity::Length, unit), width, {}, us},
        {tables::KeyWithUnit("length", Quantity::Length, unit), length, {}, us},
        {tables::KeyWithUnit("depth", Quantity::Length, unit), depth, {}, us},
    };
    // Lengths carry the table's unit and angles are in degrees with two decimals; the equivalent
    // f/D is a ratio, hence the empty unit.
    tables::AddQuantityRows(
        t, {
               {"focal_length", "Focal length", o.focalLength, u},
               {"rim_tilt_deg", "Rim plane against the aperture", o.rimTiltDeg, "deg", 2},
               {"lower_rim_from_axis", "Lower rim from the axis", o.lowerRimFromAxis, u},
               {"focus_to_lower_rim", "Focus to the lower rim", o.focusToLowerRim, u},
               {"focus_to_upper_rim", "Focus to the upper rim", o.focusToUpperRim, u},
               {"focus_above_rim_plane", "Focus above the rim plane", o.focusAboveRimPlane, u},
               {"focus_along_rim", "Focus along the rim, from the lower rim", o.focusAlongRim, u},
               {"feed_aim_deg", "Feed aim from the axis", o.feedAimDeg, "deg", 2},
               {"feed_aim_from_rim_normal_deg", "Feed aim from the rim's normal", o.feedAimFromRimNormalDeg,
                "deg", 2},
               {"feed_half_angle_deg", "Feed half angle", o.feedHalfAngleDeg, "deg", 2},
               {"f_over_d_equivalent", "Equivalent f/D", o.fOverDEquivalent, ""},
           });
    t.notes.emplace_back("The rim points lie on the long axis: the lower one nearer the paraboloid's axis. "
                         "The feed sits where the distances from both rim points meet, aimed at the middle "
                         "of the angle the rim spans.");
    return t;
}

}  // namespace orvanta::analysis
