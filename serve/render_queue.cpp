/*
 * Runs render jobs one at a time, in order of arrival, on a single thread that alone uses the
 * renderer. TryRun and Run add an entry through Push and block on its future until Loop has run
 * the job. The mutex guards the entries, the tile count and the quit flag, and is not held while a
 * job runs.
 */
#include "serve/render_queue.h"

namespace potential::serve {

// The thread starts in the initializer list, so m_thread must stay the last member: Loop uses the
// others at once.
RenderQueue::RenderQueue(std::unique_ptr<BandRenderer> renderer, int tileQueueLength)
    : m_renderer(std::move(renderer)), m_tileQueueLength(tileQueueLength), m_thread([this] { Loop(); })
{
}

RenderQueue::~RenderQueue()
{
    {
        std::lock_guard lock(m_mutex);
        m_quitting = true;
    }
    m_wake.notify_one();
    m_thread.join();
}

// The caller must hold m_mutex.
std::future<void> RenderQueue::Push(Job job, bool tile)
{
    Entry entry{std::move(job), {}, tile};
    std::future<void> done = entry.done.get_future();
    m_entries.push_back(std::move(entry));
    if (tile)
        ++m_waitingTiles;
    m_wake.notify_one();
    return done;
}

bool RenderQueue::TryRun(Job job)
{
    std::future<void> done;
    {
        std::lock_guard lock(m_mutex);
        if (m_waitingTiles >= m_tileQueueLength)
            return false;
        done = Push(std::move(job), true);
    }
    // Waits after the lock is released, since Loop needs it to take the job. An exception thrown
    // by the job is rethrown here.
    done.get();
    return true;
}

void RenderQueue::Run(Job job)
{
    std::future<void> done;
    {
        std::lock_guard lock(m_mutex);
        done = Push(std::move(job), false);
    }
    done.get();
}

int RenderQueue::WaitingTiles()
{
    std::lock_guard lock(m_mutex);
    return m_waitingTiles;
}

void RenderQueue::Loop()
{
    for (;;) {
        Entry entry;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_quitting || !m_entries.empty(); });
            // Quitting ends the loop only when no entries are left, so jobs already queued still
            // run.
            if (m_entries.empty())
                return;
            entry = std::move(m_entries.front());
            m_entries.pop_front();
            if (entry.tile)
                --m_waitingTiles;
        }
        try {
            entry.job(*m_renderer);
            entry.done.set_value();
        } catch (...) {
            entry.done.set_exception(std::current_exception());
        }
    }
}

} // namespace potential::serve
