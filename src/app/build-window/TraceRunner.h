#pragma once

// The Performance page's traces on the page's BackgroundJobs: a request is a list of traces
// run in order, each delivered with its catch curve; a new request takes the place of the
// one under way, which stops within a block of rays.

#include "BackgroundJobs.h"

#include "analysis/Reaim.h"
#include "optics/Optics.h"
#include "optics/Search.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace orvanta {

// Intercept against diameter, in metres: the share of the reflected light within each.
struct CatchCurveData {
    std::vector<double> diameters;
    std::vector<double> shares;
};

// One trace of a request: which surface it is to the caller, and how it is traced.
struct TraceOrder {
    int surface = 0;
    optics::TraceSettings settings;
};

// A trace of the current request, done: its order, its result and the catch curve of it.
struct TraceDelivery {
    TraceOrder order;
    std::shared_ptr<const optics::TraceResult> result;
    std::shared_ptr<const CatchCurveData> curve;
};

class TraceRunner : public QObject {
    Q_OBJECT
public:
    using TraceFunction =
        std::function<optics::TraceResult(const optics::TraceSettings&, const optics::TraceControl&)>;
    static constexpr int kCurvePoints = 101;

    // trace: what runs each order (optics::Trace unless given).
    explicit TraceRunner(TraceFunction trace = {}, QObject* parent = nullptr);

    // Runs the orders one after another in place of the request under way, if any.
    void start(std::vector<TraceOrder> orders);
    // Gives up the request under way; cancelled() follows once the worker has let go of it.
    void cancel() { m_jobs.cancel(); }

    // A request was started and has neither finished, failed, nor been given up.
    bool running() const { return m_jobs.running(); }
    // Of the running request: orders delivered, and the share done of the one under way.
    int ordersDone() const { return m_jobs.stepsDone(); }
    double share() const { return m_jobs.share(); }
    int orders() const { return m_jobs.steps(); }

signals:
    void delivered(const orvanta::TraceDelivery& delivery);
    // The running request delivered its every order; running() is false from here on.
    void finished();
    // The running request stopped on an exception, worded by the error ladder.
    void failed(const QString& message);
    // The worker let go of a request given up, by cancel() or by a newer start().
    void cancelled();

private:
    const TraceFunction m_trace;
    BackgroundJobs m_jobs;
};

// What the Performance page works out from many traces of one surface: the receiver's best
// height and how long the dish keeps the light, traced with `rays` each.
struct PageFigures {
    optics::BestHeight best;
    analysis::ReaimResult reaim;
    std::uint64_t rays = 0;
};

// The page's figures on BackgroundJobs of their own, beside TraceRunner's traces: a newer
// start takes the place of the one under way (the height's search and the re-aim sweep stop
// within a block of rays), and only the newest start's figures are told.
class FigureRunner : public QObject {
    Q_OBJECT
public:
    using Work = std::function<PageFigures(const optics::TraceSettings&, const std::atomic<bool>& stop)>;

    // work: what computes the figures (the best height, then the re-aim at 90 % kept).
    explicit FigureRunner(Work work = {}, QObject* parent = nullptr);

    void start(const optics::TraceSettings& settings);
    void cancel() { m_jobs.cancel(); }
    bool running() const { return m_jobs.running(); }

signals:
    void figured(const orvanta::PageFigures& figures);
    void failed(const QString& message);

private:
    const Work m_work;
    BackgroundJobs m_jobs;
};

}  // namespace orvanta
