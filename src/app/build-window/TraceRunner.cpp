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
    double reach = std::max(1.5 * w, std::isfinite(result.d90) ? 1.25 * result.d90 : 0.0);
    reach = std::min(reach, settings.diameter);
    CatchCurveData curve;
    curve.diameters.resize(TraceRunner::kCurvePoints);
    for (int i = 0; i < TraceRunner::kCurvePoints; ++i)
        curve.diameters[i] = reach * i / (TraceRunner::kCurvePoints - 1);
    curve.shares = optics::CatchCurve(result, curve.diameters);
    return curve;
}

// The keep share and the sun of the page's re-aim: 90 % of the aimed intercept, the sun on
// the equator (declination 0), where it moves fastest.
constexpr double kKeepShare = 0.9;

// The re-aim sweep runs beside the height's search: neither needs the other.
PageFigures pageFigures(const optics::TraceSettings& settings, const std::atomic<bool>& stop)
{
    PageFigures f;
    f.rays = settings.rays;
    std::future<analysis::ReaimResult> reaim =
        std::async(std::launch::async, [&settings] { return analysis::Reaim(settings, kKeepShare, 0); });
    optics::TraceControl control;
    control.cancel = &stop;
    f.best = optics::BestReceiverHeight(settings, control);
    f.reaim = reaim.get();
    f.cancelled = f.best.cancelled || stop;
    return f;
}

}  // namespace

struct TraceRunner::Progress {
    std::atomic<int> done {0};
    std::atomic<double> share {0};
};

TraceRunner::TraceRunner(TraceFunction trace, QObject* parent)
    : QObject(parent)
    , m_trace(trace ? std::move(trace) : TraceFunction(optics::Trace))
    , m_worker([this] { work(); })
{
}

TraceRunner::~TraceRunner()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_quit = true;
        m_stop = true;
    }
    m_wake.notify_one();
    m_worker.join();
}

void TraceRunner::start(std::vector<TraceOrder> orders)
{
    Request request {++m_lastId, std::move(orders), std::make_shared<Progress>()};
    m_running = true;
    m_orders = static_cast<int>(request.orders.size());
    m_progress = request.progress;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // A request the worker never took is given up as it stands.
        if (m_next) post({Report::Kind::Cancelled, m_next->id, {}, {}});
        m_next = std::move(request);
        m_stop = true;
    }
    m_wake.notify_one();
}

void TraceRunner::cancel()
{
    m_running = false;
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_next) {
        post({Report::Kind::Cancelled, m_next->id, {}, {}});
        m_next.reset();
    }
    m_stop = true;
}

int TraceRunner::ordersDone() const
{
    return m_progress ? m_progress->done.load() : 0;
}

double TraceRunner::share() const
{
    return m_progress ? m_progress->share.load() : 0.0;
}

void TraceRunner::post(Report report)
{
    m_outbox.push_back(std::move(report));
    // Only the call crosses the threads; what it is about waits in the outbox under the lock.
    QMetaObject::invokeMethod(this, "collect", Qt::QueuedConnection);
}

void TraceRunner::collect()
{
    std::deque<Report> reports;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        reports.swap(m_outbox);
    }
    for (Report& report : reports) {
        const bool current = m_running && report.id == m_lastId;
        if (!current) {
            // Of a request given up: only its end is told, as a cancellation.
            if (report.kind != Report::Kind::Delivered) emit cancelled();
            continue;
        }
        switch (report.kind) {
        case Report::Kind::Delivered:
            emit delivered(report.delivery);
            break;
        case Report::Kind::Finished:
            m_running = false;
            emit finished();
            break;
        case Report::Kind::Failed:
            m_running = false;
            emit failed(QString::fromStdString(report.error));
            break;
        case Report::Kind::Cancelled:
            // The worker stops only a request given up, so this is not the running one's.
            m_running = false;
            emit cancelled();
            break;
        }
    }
}

void TraceRunner::work()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_quit || m_next; });
        if (m_quit) return;
        const Request request = std::move(*m_next);
        m_next.reset();
        m_stop = false;
        lock.unlock();
        Report end = run(request);
        lock.lock();
        post(std::move(end));
    }
}

TraceRunner::Report TraceRunner::run(const Request& request)
{
    Progress& progress = *request.progress;
    const optics::TraceControl control {[&progress](double share) {
                                            progress.share = share;
                                            return true;
                                        },
                                        &m_stop};
    try {
        for (const TraceOrder& order : request.orders) {
            if (m_stop) return {Report::Kind::Cancelled, request.id, {}, {}};
            progress.share = 0;
            auto result = std::make_shared<const optics::TraceResult>(m_trace(order.settings, control));
            if (result->cancelled) return {Report::Kind::Cancelled, request.id, {}, {}};
            auto curve = std::make_shared<const CatchCurveData>(catchCurveOf(order.settings, *result));
            ++progress.done;
            std::lock_guard<std::mutex> lock(m_mutex);
            post({Report::Kind::Delivered, request.id, {order, std::move(result), std::move(curve)}, {}});
        }
    } catch (...) {
        return {Report::Kind::Failed, request.id, {}, ReportException(std::current_exception()).text()};
    }
    return {Report::Kind::Finished, request.id, {}, {}};
}

FigureRunner::FigureRunner(Work work, QObject* parent)
    : QObject(parent)
    , m_work(work ? std::move(work) : Work(pageFigures))
    , m_worker([this] { this->work(); })
{
}

FigureRunner::~FigureRunner()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_quit = true;
        m_stop = true;
    }
    m_wake.notify_one();
    m_worker.join();
}

void FigureRunner::start(const optics::TraceSettings& settings)
{
    m_running = true;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_next.emplace(++m_lastId, settings);
        m_stop = true;
    }
    m_wake.notify_one();
}

void FigureRunner::cancel()
{
    m_running = false;
    ++m_lastId;  // whatever is under way is of no request now
    std::lock_guard<std::mutex> lock(m_mutex);
    m_next.reset();
    m_stop = true;
}

void FigureRunner::collect()
{
    std::deque<Report> reports;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        reports.swap(m_outbox);
    }
    for (Report& report : reports) {
        if (!m_running || report.id != m_lastId || report.figures.cancelled) continue;
        m_running = false;
        if (report.error.empty())
            emit figured(report.figures);
        else
            emit failed(QString::fromStdString(report.error));
    }
}

void FigureRunner::work()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_quit || m_next; });
        if (m_quit) return;
        const auto [id, settings] = std::move(*m_next);
        m_next.reset();
        m_stop = false;
        lock.unlock();
        Report report {id, {}, {}};
        try {
            report.figures = m_work(settings, m_stop);
        } catch (...) {
            report.error = ReportException(std::current_exception()).text();
        }
        lock.lock();
        m_outbox.push_back(std::move(report));
        QMetaObject::invokeMethod(this, "collect", Qt::QueuedConnection);
    }
}

}  // namespace orvanta
