/*
 * Runs numbered tasks on a fixed set of threads, with the calling thread working as slot 0. run()
 * keeps its Job on its own stack and queues a pointer to it; workers join the front job, and every
 * thread inside draws task numbers from the atomic counter next. Before returning, run() takes the
 * job off the queue and waits for active to reach zero, so no worker still holds the pointer.
 * Where both mutexes are held, the pool's is locked first, then the job's.
 */
#include "optics/WorkerPool.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <exception>

namespace orvanta::optics {

struct WorkerPool::Job {
    std::uint64_t count = 0;
    int slots = 1;
    int taken = 1;  // slot 0 is the caller's; under the pool's mutex
    const Task* task = nullptr;
    std::atomic<std::uint64_t> next {0}, done {0};
    std::atomic<bool> stop {false};

    std::mutex mutex;  // guards active and error
    std::condition_variable changed;
    int active = 0;  // workers inside the job
    std::exception_ptr error;
};

WorkerPool::WorkerPool(int workers)
{
    m_threads.reserve(static_cast<std::size_t>(std::max(0, workers)));
    for (int w = 0; w < workers; ++w) m_threads.emplace_back([this] { work(); });
}

WorkerPool::~WorkerPool()
{
    {
        // Set under the mutex, so a worker between testing the condition and falling asleep cannot
        // miss the wake-up.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_quit = true;
    }
    m_wake.notify_all();
    for (auto& t : m_threads) t.join();
}

WorkerPool& WorkerPool::shared()
{
    // hardware_concurrency() may return 0 when unknown; that gives a pool without workers, and
    // callers run their tasks alone.
    static WorkerPool pool(static_cast<int>(std::max(1u, std::thread::hardware_concurrency())) - 1);
    return pool;
}

int WorkerPool::slotsFor(int slots) const
{
    const int most = workers() + 1;
    return slots <= 0 ? most : std::min(slots, most);
}

void WorkerPool::work()
{
    for (;;) {
        Job* job = nullptr;
        int slot = 0;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_wake.wait(lock, [this] { return m_quit || !m_jobs.empty(); });
            if (m_quit) return;
            job = m_jobs.front();
            slot = job->taken++;
            // With slots = 3, two workers get slots 1 and 2, and the second removes the job.
            if (job->taken == job->slots) m_jobs.pop_front();
            // Counted before the pool's lock is let go: a caller that has taken its job off
            // the queue then waits for exactly the workers already inside.
            std::lock_guard<std::mutex> jobLock(job->mutex);
            ++job->active;
        }
        runTasks(*job, slot, [job] {
            std::lock_guard<std::mutex> lock(job->mutex);
            job->changed.notify_all();
        });
        std::lock_guard<std::mutex> lock(job->mutex);
        // Counted down and notified under the lock: once it is released with active at 0, run()
        // may destroy the job.
        --job->active;
        job->changed.notify_all();
    }
}

void WorkerPool::runTasks(Job& job, int slot, const std::function<void()>& after)
{
    while (!job.stop.load(std::memory_order_relaxed)) {
        // Hands each number to one thread; the counter itself may run past count.
        const std::uint64_t i = job.next.fetch_add(1);
        if (i >= job.count) break;
        try {
            (*job.task)(i, slot);
        } catch (...) {
            std::lock_guard<std::mutex> lock(job.mutex);
            if (!job.error) job.error = std::current_exception();
            job.stop = true;
        }
        job.done.fetch_add(1);
        after();
    }
}

bool WorkerPool::run(std::uint64_t count, int slots, const Task& task, const Watch& watch)
{
    if (count == 0) return true;
    Job job;
    job.count = count;
    job.slots = static_cast<int>(std::min<std::uint64_t>(count, static_cast<std::uint64_t>(slotsFor(slots))));
    job.task = &task;
    if (job.slots > 1) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_jobs.push_back(&job);
        }
        for (int i = 1; i < job.slots; ++i) m_wake.notify_one();
    }

    bool stopped = false;
    const auto keepGoing = [&] {
        // A finished job is not offered to watch, so it cannot be reported as stopped.
        if (stopped || !watch) return;
        const std::uint64_t done = job.done.load();
        if (done < count && !watch(done)) {
            stopped = true;
            job.stop = true;
        }
    };
    // The caller's own share, watching between its tasks.
    runTasks(job, 0, keepGoing);
    if (job.slots > 1) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            const auto it = std::find(m_jobs.begin(), m_jobs.end(), &job);
            if (it != m_jobs.end()) m_jobs.erase(it);
        }
        std::unique_lock<std::mutex> lock(job.mutex);
        while (job.active > 0) {
            // The timeout keeps watch being called during long tasks.
            job.changed.wait_for(lock, std::chrono::milliseconds(50));
            lock.unlock();
            keepGoing();
            lock.lock();
        }
    }
    if (job.error) std::rethrow_exception(job.error);
    return !stopped;
}

}  // namespace orvanta::optics
