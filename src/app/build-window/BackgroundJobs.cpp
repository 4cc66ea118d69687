#include "BackgroundJobs.h"

#include "base/ErrorReport.h"

namespace orvanta {

struct BackgroundJobs::Progress {
    std::atomic<int> done {0};
    std::atomic<double> share {0};
};

BackgroundJobs::BackgroundJobs(QObject* parent)
    : QObject(parent)
    , m_worker([this] { work(); })
{
}

BackgroundJobs::~BackgroundJobs()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_quit = true;
        m_stop = true;
    }
    m_wake.notify_one();
    m_worker.join();
}

void BackgroundJobs::start(std::vector<Step> steps)
{
    Request request {++m_lastId, std::move(steps), std::make_shared<Progress>()};
    m_running = true;
    m_steps = static_cast<int>(request.steps.size());
    m_progress = request.progress;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // A request the worker never took is given up as it stands.
        if (m_next) post({Report::Kind::Cancelled, m_next->id, 0, {}, {}});
        m_next = std::move(request);
        m_stop = true;
    }
    m_wake.notify_one();
}

void BackgroundJobs::cancel()
{
    m_running = false;
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_next) {
        post({Report::Kind::Cancelled, m_next->id, 0, {}, {}});
        m_next.reset();
    }
    m_stop = true;
}

int BackgroundJobs::stepsDone() const
{
    return m_progress ? m_progress->done.load() : 0;
}

double BackgroundJobs::share() const
{
    return m_progress ? m_progress->share.load() : 0.0;
}

void BackgroundJobs::post(Report report)
{
    m_outbox.push_back(std::move(report));
    // Only the call crosses the threads; what it is about waits in the outbox under the lock.
    QMetaObject::invokeMethod(this, "collect", Qt::QueuedConnection);
}

void BackgroundJobs::collect()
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
            emit delivered(report.step, report.result);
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

void BackgroundJobs::work()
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

BackgroundJobs::Report BackgroundJobs::run(const Request& request)
{
    Progress& progress = *request.progress;
    const optics::TraceControl control {[&progress](double share) {
                                            progress.share = share;
                                            return true;
                                        },
                                        &m_stop};
    try {
        for (std::size_t i = 0; i < request.steps.size(); ++i) {
            if (m_stop) return {Report::Kind::Cancelled, request.id, 0, {}, {}};
            progress.share = 0;
            std::shared_ptr<const void> result = request.steps[i](control);
            // A step stopped part way has nothing whole to deliver.
            if (m_stop) return {Report::Kind::Cancelled, request.id, 0, {}, {}};
            ++progress.done;
            std::lock_guard<std::mutex> lock(m_mutex);
            post({Report::Kind::Delivered, request.id, static_cast<int>(i), std::move(result), {}});
        }
    } catch (...) {
        return {Report::Kind::Failed, request.id, 0, {}, ReportException(std::current_exception()).text()};
    }
    return {Report::Kind::Finished, request.id, 0, {}, {}};
}

}  // namespace orvanta
