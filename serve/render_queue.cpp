#include "serve/render_queue.h"

namespace potential::serve {

RenderQueue::RenderQueue(std::vector<std::unique_ptr<BandRenderer>> tileRenderers,
                         std::unique_ptr<BandRenderer> pictureRenderer, int tileQueueLength)
    : m_renderers(std::move(tileRenderers)),
      m_pictureRenderer(std::move(pictureRenderer)),
      m_tileQueueLength(tileQueueLength)
{
    try {
        for (const std::unique_ptr<BandRenderer>& renderer : m_renderers)
            m_threads.emplace_back([this, &renderer] { Loop(*renderer); });
    } catch (...) {
        // The threads already running must be joined, or destroying them
        // would end the program.
        StopThreads();
        throw;
    }
}

RenderQueue::RenderQueue(std::unique_ptr<BandRenderer> renderer, int tileQueueLength)
    : RenderQueue(
          [&] {
              std::vector<std::unique_ptr<BandRenderer>> renderers;
              renderers.push_back(std::move(renderer));
              return renderers;
          }(),
          nullptr, tileQueueLength)
{
}

RenderQueue::~RenderQueue()
{
    StopThreads();
}

void RenderQueue::StopThreads()
{
    {
        std::lock_guard lock(m_mutex);
        m_quitting = true;
    }
    m_wake.notify_all();
    for (std::thread& thread : m_threads) {
        if (thread.joinable())
            thread.join();
    }
}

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
    done.get();
    return true;
}

void RenderQueue::Run(Job job)
{
    if (m_pictureRenderer) {
        // The picture renderer's pool is driven by one thread at a time.
        const std::lock_guard lock(m_pictureMutex);
        job(*m_pictureRenderer);
        return;
    }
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

void RenderQueue::Loop(BandRenderer& renderer)
{
    for (;;) {
        Entry entry;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_quitting || !m_entries.empty(); });
            if (m_entries.empty())
                return;
            entry = std::move(m_entries.front());
            m_entries.pop_front();
            if (entry.tile)
                --m_waitingTiles;
        }
        try {
            entry.job(renderer);
            entry.done.set_value();
        } catch (...) {
            entry.done.set_exception(std::current_exception());
        }
    }
}

} // namespace potential::serve
