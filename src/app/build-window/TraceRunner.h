#pragma once

// The Performance page's traces on one worker thread that lives as long as the runner. A
// request is a list of traces run in order; a new request takes the place of the one under
// way, which stops within a block of rays. What the worker makes waits in an outbox under
// the runner's lock and is taken on the runner's own thread, where whatever belongs to a
// request given up is dropped: the state of the request (running, finished, failed,
// cancelled) is only ever changed on that thread.

#include "optics/Optics.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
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
    // Stops the request under way and waits for the worker to end.
    ~TraceRunner() override;

    // Runs the orders one after another in place of the request under way, if any.
    void start(std::vector<TraceOrder> orders);
    // Gives up the request under way; cancelled() follows once the worker has let go of it.
    void cancel();

    // A request was started and has neither finished, failed, nor been given up.
    bool running() const { return m_running; }
    // Of the running request: orders delivered, and the share done of the one under way.
    int ordersDone() const;
    double share() const;
    int orders() const { return m_orders; }

signals:
    void delivered(const orvanta::TraceDelivery& delivery);
    // The running request delivered its every order; running() is false from here on.
    void finished();
    // The running request stopped on an exception, worded by the error ladder.
    void failed(const QString& message);
    // The worker let go of a request given up, by cancel() or by a newer start().
    void cancelled();

private slots:
    void collect();

private:
    struct Progress;
    struct Request {
        std::uint64_t id = 0;
        std::vector<TraceOrder> orders;
        std::shared_ptr<Progress> progress;
    };
    struct Report {
        enum class Kind { Delivered, Finished, Failed, Cancelled } kind;
        std::uint64_t id = 0;
        TraceDelivery delivery;
        std::string error;
    };

    void work();  // the worker thread
    Report run(const Request& request);
    void post(Report report);  // under m_mutex

    const TraceFunction m_trace;

    // Shared with the worker, under m_mutex.
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::optional<Request> m_next;  // waiting for the worker
    std::deque<Report> m_outbox;
    bool m_quit = false;
    std::atomic<bool> m_stop {false};  // the request on the worker is given up

    // The runner's thread only.
    std::uint64_t m_lastId = 0;
    bool m_running = false;
    int m_orders = 0;
    std::shared_ptr<const Progress> m_progress;

    std::thread m_worker;  // last: it starts once everything above is made
};

}  // namespace orvanta
