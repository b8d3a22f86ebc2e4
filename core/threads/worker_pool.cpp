#include "core/threads/worker_pool.h"

#include <pthread.h>

#include <algorithm>
#include <system_error>

namespace potential {

namespace {

// Where each helper starts: a processor of the mask each, other than the
// one the calling thread is on, in turn.
std::vector<int> StartingPlaces(const cpu_set_t& processors, int helperCount)
{
    const int caller = sched_getcpu();
    std::vector<int> others;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (CPU_ISSET(cpu, &processors) && cpu != caller)
            others.push_back(cpu);
    }
    std::vector<int> places;
    for (int i = 0; i < helperCount && !others.empty(); ++i)
        places.push_back(others[static_cast<std::size_t>(i) % others.size()]);
    return places;
}

} // namespace

WorkerPool::WorkerPool(int helperCount) : m_helperCount(std::max(helperCount, 0))
{
    if (m_helperCount == 0)
        return;
    CPU_ZERO(&m_processors);
    if (sched_getaffinity(0, sizeof m_processors, &m_processors) == 0)
        m_startingPlaces = StartingPlaces(m_processors, m_helperCount);
    m_first = StartHelper(true);
}

WorkerPool::~WorkerPool()
{
    {
        const std::lock_guard lock(m_mutex);
        m_quitting = true;
    }
    m_started.notify_all();
    if (m_first.joinable())
        m_first.join();
}

// The system put a new thread on the processor of the thread that made it,
// behind that thread, and several in a row on one processor, where they
// waited up to a few milliseconds (until the next balancing of the load)
// while the picture was being computed without them. So each helper is
// moved to a processor of its own as soon as it exists, before it first
// runs, and may then run on any of the mask's again: widening the mask
// leaves a waiting thread where it is.
std::thread WorkerPool::StartHelper(bool first)
{
    const std::size_t index = first ? 0 : m_others.size() + 1;
    std::thread helper([this, first] {
        if (first) {
            StartOthers();
            HelperLoop();
            for (std::thread& other : m_others)
                other.join();
        } else {
            HelperLoop();
        }
    });
    if (index < m_startingPlaces.size()) {
        cpu_set_t place;
        CPU_ZERO(&place);
        CPU_SET(m_startingPlaces[index], &place);
        if (pthread_setaffinity_np(helper.native_handle(), sizeof place, &place) == 0)
            pthread_setaffinity_np(helper.native_handle(), sizeof m_processors, &m_processors);
    }
    return helper;
}

// The first helper starts the others while the calling thread goes on with
// its own work: starting a thread took 30 to 45 microseconds here, so 14
// started by the caller kept it half a millisecond from every picture. A
// helper that cannot be started (RLIMIT_NPROC) leaves the pool with fewer:
// every task is shared out among whichever threads come, so the work is
// done all the same, and StartFailure tells why.
void WorkerPool::StartOthers()
{
    std::error_code failure;
    m_others.reserve(static_cast<std::size_t>(m_helperCount - 1));
    try {
        for (int i = 1; i < m_helperCount; ++i)
            m_others.push_back(StartHelper(false));
    } catch (const std::system_error& error) {
        failure = error.code();
    }
    {
        const std::lock_guard lock(m_mutex);
        m_startsDone = true;
        m_startFailure = failure;
    }
    m_othersStarted.notify_all();
}

std::error_code WorkerPool::StartFailure()
{
    if (m_helperCount <= 1)
        return {};
    std::unique_lock lock(m_mutex);
    m_othersStarted.wait(lock, [this] { return m_startsDone; });
    return m_startFailure;
}

void WorkerPool::RunOnAll(void (*task)(void*), void* context)
{
    if (m_helperCount == 0) {
        task(context);
        return;
    }
    {
        const std::lock_guard lock(m_mutex);
        m_task = task;
        m_context = context;
        m_taskOpen = true;
        ++m_generation;
    }
    m_started.notify_all();
    task(context);
    std::unique_lock lock(m_mutex);
    m_taskOpen = false;
    m_finished.wait(lock, [this] { return m_helpersInTask == 0; });
}

void WorkerPool::HelperLoop()
{
    // A helper started while a task is open joins it, as one woken for it.
    std::uint64_t seen = 0;
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_started.wait(lock, [&] { return m_quitting || m_generation != seen; });
        if (m_quitting)
            return;
        seen = m_generation;
        if (!m_taskOpen)
            continue; // woke up too late: the caller has finished it alone
        ++m_helpersInTask;
        void (*task)(void*) = m_task;
        void* context = m_context;
        lock.unlock();
        task(context);
        lock.lock();
        if (--m_helpersInTask == 0)
            m_finished.notify_one();
    }
}

} // namespace potential
