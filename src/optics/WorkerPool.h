#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace orvanta::optics {

// Worker threads made once and shared by every trace of the process. A job's tasks are
// numbered; each runs on one of the job's slots, slot 0 being the calling thread, which
// always works too: a job finishes even when every worker is busy with other jobs (or
// when the caller is itself a worker).
class WorkerPool {
public:
    explicit WorkerPool(int workers);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // The pool of the process: one worker fewer than the hardware threads, made on first
    // use.
    static WorkerPool& shared();

    int workers() const { return static_cast<int>(m_threads.size()); }

    // Runs task(i, slot) once for every i below count on at most `slots` slots (capped at
    // workers() + 1). Between its own tasks, and while it waits for the last ones, the
    // caller calls watch(tasks done); when watch returns false no further task starts.
    // Returns false when stopped so. An exception from a task stops the job and is
    // rethrown here once every slot has left it.
    using Task = std::function<void(std::uint64_t task, int slot)>;
    using Watch = std::function<bool(std::uint64_t done)>;
    bool run(std::uint64_t count, int slots, const Task& task, const Watch& watch = {});

    // The slots run() would use for a request of `slots` (0 = as many as there are).
    int slotsFor(int slots) const;

private:
    struct Job;
    void work();
    static void runTasks(Job& job, int slot, const std::function<void()>& after);

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Job*> m_jobs;  // jobs with slots still free
    bool m_quit = false;
    std::vector<std::thread> m_threads;
};

}  // namespace orvanta::optics
