#include "serve/render_queue.h"

#include "serve/tile_address.h"

#include <algorithm>
#include <exception>

namespace potential::serve {

namespace {

// Parts of a band for each thread, so that the threads end a band together
// although rows near the set take longer than others: with four, a deep
// picture on two cores took a third longer than with a picture renderer of
// its own, with sixteen as long.
constexpr int PartsPerThread = 16;
// Below this a part's handing out would cost more than its pixels.
constexpr int SmallestPartPixels = 2048;
constexpr int TilePixels = TileSide * TileSide;

// Rows of a picture's band in one part: a few parts for every thread, none
// of fewer than SmallestPartPixels, and none of more pixels than a tile
// where a row allows it, so a tile that comes finds a thread free soon.
int PartRows(int width, int rowCount, int threads)
{
    const int shared = (rowCount + PartsPerThread * threads - 1) / (PartsPerThread * threads);
    const int fewest = (SmallestPartPixels + width - 1) / width;
    const int most = std::max(1, TilePixels / width);
    return std::min(std::max(shared, fewest), most);
}

} // namespace

RenderQueue::RenderQueue(std::vector<std::unique_ptr<BandRenderer>> renderers, int tileQueueLength)
    : m_renderers(std::move(renderers)), m_tileQueueLength(tileQueueLength)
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
          tileQueueLength)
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

bool RenderQueue::TryRun(Job job)
{
    std::future<void> done;
    {
        std::lock_guard lock(m_mutex);
        if (static_cast<int>(m_tiles.size()) >= m_tileQueueLength)
            return false;
        m_tiles.push_back({std::move(job), {}});
        done = m_tiles.back().done.get_future();
    }
    m_wake.notify_one();
    done.get();
    return true;
}

RenderQueue::PictureBand::~PictureBand()
{
    for (std::future<void>& part : m_parts) {
        if (part.valid())
            part.wait();
    }
}

void RenderQueue::PictureBand::Wait()
{
    std::exception_ptr error;
    for (std::future<void>& part : m_parts) {
        try {
            part.get();
        } catch (...) {
            if (!error)
                error = std::current_exception();
        }
    }
    if (error)
        std::rethrow_exception(error);
}

RenderQueue::PictureBand RenderQueue::StartPictureBand(const PixelPipeline& pipeline, int firstRow, int rowCount,
                                                       std::span<std::uint8_t> levels)
{
    const int width = pipeline.plane.width;
    const int rows = PartRows(width, rowCount, static_cast<int>(m_renderers.size()));
    PictureBand band;
    {
        std::lock_guard lock(m_mutex);
        for (int done = 0; done < rowCount; done += rows) {
            const int count = std::min(rows, rowCount - done);
            const std::span<std::uint8_t> part =
                levels.subspan(static_cast<std::size_t>(done) * static_cast<std::size_t>(width),
                               static_cast<std::size_t>(count) * static_cast<std::size_t>(width));
            m_pictureParts.push_back({[&pipeline, row = firstRow + done, count, part](BandRenderer& renderer) {
                                          renderer.RenderBand(pipeline, row, count, part);
                                      },
                                      {}});
            band.m_parts.push_back(m_pictureParts.back().done.get_future());
        }
    }
    m_wake.notify_all();
    return band;
}

void RenderQueue::RenderPictureBand(const PixelPipeline& pipeline, int firstRow, int rowCount,
                                    std::span<std::uint8_t> levels)
{
    StartPictureBand(pipeline, firstRow, rowCount, levels).Wait();
}

int RenderQueue::WaitingTiles()
{
    std::lock_guard lock(m_mutex);
    return static_cast<int>(m_tiles.size());
}

int RenderQueue::WaitingPictureParts()
{
    std::lock_guard lock(m_mutex);
    return static_cast<int>(m_pictureParts.size());
}

RenderQueue::Entry RenderQueue::TakeNext()
{
    const bool pictureTurn = !m_pictureParts.empty() && (m_tiles.empty() || m_tilesPastPicture >= TilesPerPicturePart);
    std::deque<Entry>& from = pictureTurn ? m_pictureParts : m_tiles;
    Entry entry = std::move(from.front());
    from.pop_front();
    if (pictureTurn)
        m_tilesPastPicture = 0;
    else if (!m_pictureParts.empty())
        ++m_tilesPastPicture;
    return entry;
}

void RenderQueue::Loop(BandRenderer& renderer)
{
    for (;;) {
        Entry entry;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_quitting || !m_tiles.empty() || !m_pictureParts.empty(); });
            if (m_tiles.empty() && m_pictureParts.empty())
                return;
            entry = TakeNext();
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
