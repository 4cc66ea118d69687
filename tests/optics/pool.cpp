#include <QtTest>

#include <atomic>
#include <dirent.h>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "optics/Optics.h"
#include "optics/WorkerPool.h"

using namespace orvanta::optics;

namespace {

// A thread sanitizer keeps shadow memory and a thread of its own.
#if defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
// Beside the workers: this thread, QtTest's watchdog and the sanitizer's.
constexpr int kOtherThreads = kSanitized ? 3 : 2;

// Threads of this process, from the kernel's own list.
int threadCount()
{
    int n = 0;
    DIR* dir = opendir("/proc/self/task");
    if (!dir) return -1;
    while (const dirent* e = readdir(dir))
        if (e->d_name[0] != '.') ++n;
    closedir(dir);
    return n;
}

// Peak resident memory of this process, in kB.
long peakRssKb()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

TraceSettings smallTrace(int threads)
{
    TraceSettings s;
    s.diameter = 1;
    s.focalLength = 0.4;
    s.receiverSize = 0.05;
    s.rays = 3 * kRaysPerBlock + 5;
    s.threads = threads;
    s.fluxGrid = 21;
    return s;
}

}  // namespace

class PoolTest : public QObject {
    Q_OBJECT

private slots:
    // First: the peak memory is the process's.
    void manyThreadsStaySmall();
    void everyTaskOnce_data();
    void everyTaskOnce();
    void stopsWhenWatchSaysSo();
    void taskErrorReachesTheCaller();
    void concurrentCallers();
    void tracesReuseTheWorkers();
};

// Each task adds its number into its slot's sum: every slot's sums together are the sum of
// 0..n-1 whatever the number of slots, and no task runs twice.
void PoolTest::everyTaskOnce_data()
{
    QTest::addColumn<int>("workers");
    QTest::addColumn<int>("asked");
    QTest::newRow("no workers") << 0 << 8;
    QTest::newRow("one slot") << 4 << 1;
    QTest::newRow("3 workers, all slots") << 3 << 0;
    QTest::newRow("more slots asked than there are") << 2 << 50;
}

void PoolTest::everyTaskOnce()
{
    QFETCH(int, workers);
    QFETCH(int, asked);
    WorkerPool pool(workers);
    QCOMPARE(pool.workers(), workers);
    const int used = pool.slotsFor(asked);
    QVERIFY(used >= 1 && used <= workers + 1);
    const std::uint64_t n = 5000;
    std::vector<std::atomic<int>> runs(n);
    std::vector<std::uint64_t> sums(static_cast<std::size_t>(used), 0);
    std::uint64_t watched = 0;
    std::atomic<bool> slotsInRange {true};
    const bool finished = pool.run(
        n, asked,
        [&](std::uint64_t i, int slot) {
            if (slot < 0 || slot >= used) {
                slotsInRange = false;
                return;
            }
            ++runs[i];
            sums[static_cast<std::size_t>(slot)] += i;
        },
        [&](std::uint64_t done) {
            watched = std::max(watched, done);
            return true;
        });
    QVERIFY(finished);
    QVERIFY(slotsInRange);
    std::uint64_t total = 0;
    for (std::uint64_t s : sums) total += s;
    QCOMPARE(total, n * (n - 1) / 2);
    for (const auto& r : runs) QCOMPARE(r.load(), 1);
    QVERIFY(watched < n);  // never asked once everything is done
}

void PoolTest::stopsWhenWatchSaysSo()
{
    WorkerPool pool(3);
    std::atomic<std::uint64_t> ran {0};
    const bool finished = pool.run(
        100000, 0,
        [&](std::uint64_t, int) {
            ++ran;
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        },
        [&](std::uint64_t done) { return done < 10; });
    QVERIFY(!finished);
    // Each slot ends the task it is on, then takes no other: none runs after the return.
    const std::uint64_t atReturn = ran.load();
    QVERIFY2(atReturn < 10000, qPrintable(QString::number(atReturn)));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    QCOMPARE(ran.load(), atReturn);
    // The pool is free for the next job.
    std::atomic<int> again {0};
    QVERIFY(pool.run(40, 0, [&](std::uint64_t, int) { ++again; }));
    QCOMPARE(again.load(), 40);
}

void PoolTest::taskErrorReachesTheCaller()
{
    WorkerPool pool(2);
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, pool.run(1000, 0, [](std::uint64_t i, int) {
        if (i == 500) throw std::runtime_error("task 500");
    }));
    std::atomic<int> again {0};
    QVERIFY(pool.run(10, 0, [&](std::uint64_t, int) { ++again; }));
    QCOMPARE(again.load(), 10);
}

// Several threads tracing at once share the workers and still get the bits a lone trace
// gets.
void PoolTest::concurrentCallers()
{
    const TraceResult alone = Trace(smallTrace(1));
    std::vector<TraceResult> results(4);
    std::vector<std::thread> callers;
    for (std::size_t i = 0; i < results.size(); ++i)
        callers.emplace_back([&, i] { results[i] = Trace(smallTrace(0)); });
    for (auto& t : callers) t.join();
    for (const TraceResult& r : results) {
        QCOMPARE(r.onReceiver, alone.onReceiver);
        QVERIFY(r.spots.counts == alone.spots.counts);
        QVERIFY(r.flux.wPerM2 == alone.flux.wPerM2);
    }
}

void PoolTest::tracesReuseTheWorkers()
{
    Trace(smallTrace(0));
    const int before = threadCount();
    QVERIFY(before >= 1);
    QVERIFY(before <= WorkerPool::shared().workers() + kOtherThreads);
    for (int i = 0; i < 30; ++i) Trace(smallTrace(i % 3 == 0 ? 0 : 7));
    QCOMPARE(threadCount(), before);
}

// A tally per slot, and no more slots than the hardware threads, whatever is asked: a
// thousand blocks on a thousand threads once held a thousand spot histograms.
void PoolTest::manyThreadsStaySmall()
{
    TraceSettings s = smallTrace(1000);
    s.rays = 1000 * kRaysPerBlock;
    s.fluxGrid = 101;
    const TraceResult r = Trace(s);
    QCOMPARE(r.rays, s.rays);
    const long peak = peakRssKb();
    QVERIFY(peak > 0);
    if (!kSanitized) QVERIFY2(peak < 64 * 1024, qPrintable(QString("%1 kB").arg(peak)));
    QVERIFY(threadCount() <= WorkerPool::shared().workers() + kOtherThreads);
}

QTEST_APPLESS_MAIN(PoolTest)
#include "pool.moc"
