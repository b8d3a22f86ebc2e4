#pragma once

#include <sched.h>

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace potential {

// A fixed set of helper threads, started once, that join the calling thread
// on one task at a time. Meant to be driven from a single thread.
class WorkerPool {
public:
    // Starts the first helper, which starts the others while the calling
    // thread goes on (see StartOthers); throws std::system_error when not
    // even the first can be started.
    explicit WorkerPool(int helperCount);
    ~WorkerPool();

    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // Runs task(context) on the calling thread and on every helper that wakes
    // up (or starts) while the caller is still running it, and returns once
    // all of them have finished; a helper that wakes up later leaves the
    // task alone. So the task must share its work out as it goes (the caller
    // alone may end up doing all of it) and must not throw. A busy machine
    // that keeps a helper waiting for a core then slows nothing down.
    void RunOnAll(void (*task)(void*), void* context);

    // The helpers asked for plus the calling thread.
    int ThreadCount() const { return m_helperCount + 1; }

    // Waits until every helper has been started, and returns why one could
    // not be, if one could not: a program that must have all its threads
    // asks before it keeps what they made.
    std::error_code StartFailure();

private:
    std::thread StartHelper(bool first);
    void StartOthers();
    void HelperLoop();

    std::mutex m_mutex;
    std::condition_variable m_started;
    std::condition_variable m_finished;
    void (*m_task)(void*) = nullptr;
    void* m_context = nullptr;
    std::uint64_t m_generation = 0; // counts the tasks handed out
    bool m_taskOpen = false;        // the caller is still running the task
    int m_helpersInTask = 0;
    bool m_quitting = false;
    const int m_helperCount;
    cpu_set_t m_processors{};          // those the calling thread may use
    std::vector<int> m_startingPlaces; // a processor for each helper to start on
    std::thread m_first;
    std::vector<std::thread> m_others; // started and joined by the first
    std::condition_variable m_othersStarted;
    bool m_startsDone = false; // every helper started, or one failed to
    std::error_code m_startFailure;
};

} // namespace potential
