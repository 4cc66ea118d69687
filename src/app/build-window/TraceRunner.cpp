#include "TraceRunner.h"

#include "analysis/TraceMapping.h"

#include <algorithm>
#include <cmath>

namespace orvanta {

namespace {

// Out to where the curve has flattened: past the receiver and the 90 % spot, within the dish.
CatchCurveData catchCurveOf(const optics::TraceSettings& settings, const optics::TraceResult& result)
{
    const double w = analysis::ReceiverSizeOf(settings);
    double reach = std::max(1.5 * w, std::isfinite(result.d90) ? 1.25 * result.d90 : 0.0);
    reach = std::min(reach, settings.diameter);
    CatchCurveData curve;
    curve.diameters.resize(TraceRunner::kCurvePoints);
    for (int i = 0; i < TraceRunner::kCurvePoints; ++i)
        curve.diameters[i] = reach * i / (TraceRunner::kCurvePoints - 1);
    curve.shares = optics::CatchCurve(result, curve.diameters);
    return curve;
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
    for (TraceOrder& order : orders)
        steps.push_back([this, order = std::move(order)](const optics::TraceControl& control) {
            auto result = std::make_shared<const optics::TraceResult>(m_trace(order.settings, control));
            auto curve = std::make_shared<const CatchCurveData>(catchCurveOf(order.settings, *result));
            return std::shared_ptr<const void>(std::make_shared<const TraceDelivery>(
                TraceDelivery {order, std::move(result), std::move(curve)}));
        });
    m_jobs.start(std::move(steps));
}

}  // namespace orvanta
