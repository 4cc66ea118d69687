/*
 * Runs ray traces and the figures drawn from many traces as steps of BackgroundJobs, and turns
 * what the steps return into typed signals. Each step wraps its result in a shared_ptr<const
 * void>, and the handler connected in the same class's constructor casts it back, so the type made
 * in start() and the type cast to there must stay the same. TraceRunner makes one step for each
 * order, while FigureRunner makes a single step that runs two searches side by side.
 */
#include "TraceRunner.h"

#include "analysis/TraceMapping.h"
#include "base/ErrorReport.h"

#include <algorithm>
#include <cmath>
#include <future>

namespace orvanta {

namespace {

// Out to where the curve has flattened: past the receiver and the 90 % spot, within the dish.
CatchCurveData catchCurveOf(const optics::TraceSettings& settings, const optics::TraceResult& result)
{
    const double w = analysis::ReceiverSizeOf(settings);
    // With a receiver of 0.1 and a d90 of 0.2 the curve reaches max(0.15, 0.25) = 0.25, unless the
    // dish is smaller. A d90 that is not finite counts as 0, which leaves 0.15.
    double reach = std::max(1.5 * w, std::isfinite(result.d90) ? 1.25 * result.d90 : 0.0);
    reach = std::min(reach, settings.diameter);
    CatchCurveData curve;
    curve.diameters.resize(TraceRunner::kCurvePoints);
    // Dividing by one less than the number of points puts the first at 0 and the last at the full
    // reach.
    for (int i = 0; i < TraceRunner::kCurvePoints; ++i)
        curve.diameters[i] = reach * i / (TraceRunner::kCurvePoints - 1);
    curve.shares = optics::CatchCurve(result, curve.diameters);
    return curve;
}

// The keep share and the sun of the page's re-aim: 90 % of the aimed intercept, the sun on
// the equator (declination 0), where it moves fastest.
constexpr double kKeepShare = 0.9;
constexpr double kLongestMinutes = 240;  // the sweep's end, as the command's

// The re-aim sweep runs beside the height's search: neither needs the other.
PageFigures pageFigures(const optics::TraceSettings& settings, const std::atomic<bool>& stop)
{
    PageFigures f;
    f.rays = settings.rays;
    optics::TraceControl control;
    control.cancel = &stop;
    // The task holds references to settings and control, so it must end before this function does.
    // get() waits for it and rethrows its exception; if the height's search throws first, the
    // future's destructor waits instead, as futures from std::async do.
    std::future<analysis::ReaimResult> reaim = std::async(std::launch::async, [&settings, &control] {
        return analysis::Reaim(settings, kKeepShare, 0, kLongestMinutes, control);
    });
    f.best = optics::BestReceiverHeight(settings, control);
    f.reaim = reaim.get();
    return f;
}

}  // namespace

TraceRunner::TraceRunner(TraceFunction trace, QObject* parent)
    : QObject(parent)
    , m_trace(trace ? std::move(trace) : TraceFunction(optics::Trace))
{
    connect(&m_jobs, &BackgroundJobs::delivered, this,
            [this](int, const std::shared_ptr<const void>& result) {
                emit delivered(*std::static_pointer_cast<const TraceDelivery>(result));
            });
    connect(&m_jobs, &BackgroundJobs::finished, this, &TraceRunner::finished);
    connect(&m_jobs, &BackgroundJobs::failed, this, &TraceRunner::failed);
    connect(&m_jobs, &BackgroundJobs::cancelled, this, &TraceRunner::cancelled);
}

void TraceRunner::start(std::vector<TraceOrder> orders)
{
    std::vector<BackgroundJobs::Step> steps;
    steps.reserve(orders.size());
    // Each step owns its order, as the caller's list is gone by the time the steps run.
    for (TraceOrder& order : orders)
        steps.push_back([this, order = std::move(order)](const optics::TraceControl& control) {
            auto result = std::make_shared<const optics::TraceResult>(m_trace(order.settings, control));
            auto curve = std::make_shared<const CatchCurveData>(catchCurveOf(order.settings, *result));
            return std::shared_ptr<const void>(std::make_shared<const TraceDelivery>(
                TraceDelivery {order, std::move(result), std::move(curve)}));
        });
    m_jobs.start(std::move(steps));
}

FigureRunner::FigureRunner(Work work, QObject* parent)
    : QObject(parent)
    , m_work(work ? std::move(work) : Work(pageFigures))
{
    connect(&m_jobs, &BackgroundJobs::delivered, this,
            [this](int, const std::shared_ptr<const void>& figures) {
                emit figured(*std::static_pointer_cast<const PageFigures>(figures));
            });
    connect(&m_jobs, &BackgroundJobs::failed, this, &FigureRunner::failed);
}

void FigureRunner::start(const optics::TraceSettings& settings)
{
    // The settings are copied into the step. The control must carry a cancel flag here, because
    // the pointer is dereferenced to hand the flag to the work.
    m_jobs.start({[this, settings](const optics::TraceControl& control) {
        return std::shared_ptr<const void>(
            std::make_shared<const PageFigures>(m_work(settings, *control.cancel)));
    }});
}

}  // namespace orvanta
