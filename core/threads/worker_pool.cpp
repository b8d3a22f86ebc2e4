#include "core/threads/worker_pool.h"

namespace potential {

WorkerPool::WorkerPool(int helperCount)
{
    m_helpers.reserve(static_cast<std::size_t>(helperCount > 0 ? helperCount : 0));
    try {
        for (int i = 0; i < helperCount; ++i)
            m_helpers.emplace_back([this] { HelperLoop(); });
    } catch (...) {
        // No thread left (RLIMIT_NPROC): the helpers already running must be
        // joined, or destroying them would end the program.
        StopHelpers();
        throw;
    }
}

WorkerPool::~WorkerPool()
{
    StopHelpers();
}

void WorkerPool::StopHelpers()
{
    {
        const std::lock_guard lock(m_mutex);
        m_quitting = true;
    }
    m_started.notify_all();
    for (std::thread& helper : m_helpers)
        helper.join();
}

void WorkerPool::RunOnAll(void (*task)(void*), void* context)
{
    if (m_helpers.empty()) {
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
