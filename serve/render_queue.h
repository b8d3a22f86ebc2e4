#pragma once

#include "core/pixel_pipeline.h"
#include "core/threads/band_renderer.h"
#include "serve/tiles_in_flight.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

namespace potential::serve {

// Threads that own the band renderers and run render jobs, so concurrent
// requests never fight over a worker pool. A tile is one job, rendered and
// encoded by one thread, with as many tiles at once as there are renderers:
// splitting a 256 x 256 tile over every core cost more in handing out and
// waiting than most tiles' work. Waiting tiles are bounded: a full queue
// refuses, and the caller answers 503.
//
// The map's tiles go ahead of whole pictures: a picture's band is cut into
// parts that the same threads take only when no tile waits, or after
// TilesPerPicturePart tiles were taken while a part waited. A picture
// therefore always goes on, but a saved picture never makes the map wait for
// more than a part (no larger than a tile) per thread.
class RenderQueue {
public:
    using Job = std::function<void(BandRenderer&)>;

    // Tiles a thread takes while a picture's part waits before it takes the
    // part: the picture's share of the turns while the map is busy.
    static constexpr int TilesPerPicturePart = 3;

    // A thread for each renderer.
    RenderQueue(std::vector<std::unique_ptr<BandRenderer>> renderers, int tileQueueLength);
    explicit RenderQueue(std::unique_ptr<BandRenderer> renderer, int tileQueueLength);
    ~RenderQueue();
    RenderQueue(const RenderQueue&) = delete;
    RenderQueue& operator=(const RenderQueue&) = delete;

    // Runs a tile's job and waits for it; false, without running it, when
    // the queue already holds its full length of tiles.
    bool TryRun(Job job);
    // The parts of a picture's band on their way. Whatever way it goes, it
    // waits for every part before it goes, as they write into the band's
    // levels.
    class PictureBand {
    public:
        PictureBand() = default;
        PictureBand(PictureBand&&) = default;
        PictureBand& operator=(PictureBand&&) = delete;
        ~PictureBand();
        // Waits for every part; a part's exception is thrown here once all
        // are done.
        void Wait();

    private:
        friend class RenderQueue;
        std::vector<std::future<void>> m_parts;
    };

    // Starts filling levels with rows firstRow .. firstRow + rowCount - 1 of
    // a picture being streamed, in parts behind the tiles. The number of
    // streams is capped by the caller, so these never pile up.
    PictureBand StartPictureBand(const PixelPipeline& pipeline, int firstRow, int rowCount,
                                 std::span<std::uint8_t> levels);
    // The same, waited for.
    void RenderPictureBand(const PixelPipeline& pipeline, int firstRow, int rowCount, std::span<std::uint8_t> levels);

    // Tiles waiting for a renderer, not counting those being rendered.
    int WaitingTiles();
    // Parts of pictures' bands waiting for a renderer.
    int WaitingPictureParts();

    // The tiles being made, so that a second request for one waits for it.
    TilesInFlight& InFlight() { return m_inFlight; }

private:
    struct Entry {
        Job job;
        std::promise<void> done;
    };
    // The next job to run, by the tiles-first rule; under the lock, with
    // something waiting.
    Entry TakeNext();
    void Loop(BandRenderer& renderer);
    void StopThreads();

    std::vector<std::unique_ptr<BandRenderer>> m_renderers;
    const int m_tileQueueLength;
    TilesInFlight m_inFlight;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Entry> m_tiles;
    std::deque<Entry> m_pictureParts;
    // Tiles taken since a picture's part last was, while one waited.
    int m_tilesPastPicture = 0;
    bool m_quitting = false;
    std::vector<std::thread> m_threads;
};

} // namespace potential::serve
