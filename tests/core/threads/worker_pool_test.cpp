#include "core/threads/worker_pool.h"

#include "core/threads/parallel_band_renderer.h"
#include "core/threads/usable_processors.h"

#include <gtest/gtest.h>

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <latch>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace potential {
namespace {

struct Meeting {
    explicit Meeting(int threads) : everyone(threads) {}
    std::latch everyone;
    std::atomic<int> arrivals{0};
    std::mutex mutex;
    std::set<std::thread::id> threads;
};

// Returns only when every thread of the pool is inside it at the same time.
void MeetEveryone(void* context)
{
    auto& meeting = *static_cast<Meeting*>(context);
    {
        const std::lock_guard lock(meeting.mutex);
        meeting.threads.insert(std::this_thread::get_id());
    }
    ++meeting.arrivals;
    meeting.everyone.arrive_and_wait();
}

TEST(WorkerPool, RunsEachTaskOnTheCallerAndEveryHelperAtOnce)
{
    for (int helpers : {0, 1, 3}) {
        WorkerPool pool(helpers);
        ASSERT_EQ(pool.ThreadCount(), helpers + 1);
        // Many tasks in a row: a helper must neither miss one nor run one twice.
        for (int task = 0; task < 200; ++task) {
            Meeting meeting(pool.ThreadCount());
            pool.RunOnAll(&MeetEveryone, &meeting);
            EXPECT_EQ(meeting.arrivals.load(), pool.ThreadCount());
            EXPECT_EQ(meeting.threads.size(), static_cast<std::size_t>(pool.ThreadCount()));
            EXPECT_EQ(meeting.threads.count(std::this_thread::get_id()), 1u);
        }
    }
}

// A band's buffers go away once RunOnAll returns, so no helper may start on a
// task after that, however late it wakes up.
TEST(WorkerPool, NeverRunsATaskAfterItsCallerReturned)
{
    struct Band {
        std::atomic<bool> open{false};
        std::atomic<int> lateRuns{0};
    };
    const auto work = [](void* context) {
        auto& band = *static_cast<Band*>(context);
        if (!band.open.load())
            ++band.lateRuns;
    };
    WorkerPool pool(3);
    Band band;
    for (int task = 0; task < 300; ++task) {
        band.open = true;
        pool.RunOnAll(work, &band);
        band.open = false;
        // Time for a helper that missed the task to wake up and misbehave.
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    EXPECT_EQ(band.lateRuns.load(), 0);
}

TEST(WorkerPool, EndsItsThreadsWhetherItWorkedOrNot)
{
    std::atomic<int> runs{0};
    const auto count = [](void* context) { ++*static_cast<std::atomic<int>*>(context); };
    for (int round = 0; round < 20; ++round) {
        WorkerPool idle(2);
        WorkerPool busy(2);
        busy.RunOnAll(count, &runs);
    }
    // The caller always runs the task; a helper only when it wakes in time.
    EXPECT_GE(runs.load(), 20);
    EXPECT_LE(runs.load(), 20 * 3);
}

// Each helper starts on a processor of its own, but may then run on any the
// caller may: none is left held to the one it started on. (Once all have
// met, every helper has been started and its mask widened; a helper may run
// for a moment before that.)
TEST(WorkerPool, HelpersMayRunOnEveryProcessorOfTheCaller)
{
    struct Masks {
        explicit Masks(int threads) : everyone(threads) {}
        std::latch everyone;
        std::mutex mutex;
        std::vector<cpu_set_t> seen;
    };
    const auto record = [](void* context) {
        auto& masks = *static_cast<Masks*>(context);
        cpu_set_t mask;
        CPU_ZERO(&mask);
        EXPECT_EQ(sched_getaffinity(0, sizeof mask, &mask), 0);
        {
            const std::lock_guard lock(masks.mutex);
            masks.seen.push_back(mask);
        }
        masks.everyone.arrive_and_wait();
    };
    cpu_set_t mine;
    ASSERT_EQ(sched_getaffinity(0, sizeof mine, &mine), 0);
    WorkerPool pool(4);
    Meeting meeting(pool.ThreadCount());
    pool.RunOnAll(&MeetEveryone, &meeting);
    Masks masks(pool.ThreadCount());
    pool.RunOnAll(record, &masks);
    ASSERT_EQ(masks.seen.size(), 5u);
    for (const cpu_set_t& seen : masks.seen)
        EXPECT_TRUE(CPU_EQUAL(&seen, &mine));
}

// A renderer made under taskset or a cpuset starts a thread for each
// processor it may use, not for each the machine has.
TEST(UsableProcessorCount, FollowsTheAffinityMask)
{
    const int all = UsableProcessorCount();
    EXPECT_GE(all, 1);
    EXPECT_LE(all, static_cast<int>(std::max(std::thread::hardware_concurrency(), 1u)));

    cpu_set_t mine;
    ASSERT_EQ(sched_getaffinity(0, sizeof mine, &mine), 0);
    int first = 0;
    while (!CPU_ISSET(first, &mine))
        ++first;
    int pinnedCount = 0;
    int pinnedThreads = 0;
    // A thread of its own, so the test's thread keeps its mask.
    std::thread([&] {
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(first, &one);
        if (sched_setaffinity(0, sizeof one, &one) != 0)
            return;
        pinnedCount = UsableProcessorCount();
        pinnedThreads = ParallelBandRenderer().ThreadCount();
    }).join();
    EXPECT_EQ(pinnedCount, 1);
    EXPECT_EQ(pinnedThreads, 1);
}

} // namespace
} // namespace potential
