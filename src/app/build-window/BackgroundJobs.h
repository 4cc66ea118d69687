#pragma once

// Slow work of a page on one worker thread that lives as long as the runner. A request is a
// list of steps run in order; a new request takes the place of the one under way, which
// stops at the step's next look at the control's cancel flag. What the worker makes waits
// in an outbox under the runner's lock and is taken on the runner's own thread, where
// whatever belongs to a request given up is dropped: the state of the request (running,
// finished, failed, cancelled) is only ever changed on that thread.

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

class BackgroundJobs : public QObject {
    Q_OBJECT
public:
    // One step: runs on the worker, reports its share done and looks at the cancel flag
    // through the control, and returns what it delivers (its type known to the caller).
    using Step = std::function<std::shared_ptr<const void>(const optics::TraceControl&)>;

    explicit BackgroundJobs(QObject* parent = nullptr);
    // Stops the request under way and waits for the worker to end.
    ~BackgroundJobs() override;

    // Runs the steps one after another in place of the request under way, if any.
    void start(std::vector<Step> steps);
    // Gives up the request under way; cancelled() follows once the worker has let go of it.
    void cancel();

    // A request was started and has neither finished, failed, nor been given up.
    bool running() const { return m_running; }
    // Of the running request: steps delivered, and the share done of the one under way.
    int stepsDone() const;
    double share() const;
    int steps() const { return m_steps; }

signals:
    void delivered(int step, const std::shared_ptr<const void>& result);
    // The running request delivered its every step; running() is false from here on.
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
        std::vector<Step> steps;
        std::shared_ptr<Progress> progress;
    };
    struct Report {
        enum class Kind { Delivered, Finished, Failed, Cancelled } kind;
        std::uint64_t id = 0;
        int step = 0;
        std::shared_ptr<const void> result;
        std::string error;
    };

    void work();  // the worker thread
    Report run(const Request& request);
    void post(Report report);  // under m_mutex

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
    int m_steps = 0;
    std::shared_ptr<const Progress> m_progress;

    std::thread m_worker;  // last: it starts once everything above is made
};

}  // namespace orvanta
