#pragma once

#include "core/threads/band_renderer.h"
#include "serve/tiles_in_flight.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace potential::serve {

// Threads that own the band renderers and run render jobs, so concurrent
// requests never fight over a worker pool. A tile is one job, rendered and
// encoded by one thread, with as many tiles at once as there are tile
// renderers: splitting a 256 x 256 tile over every core cost more in
// handing out and waiting than most tiles' work. Waiting tiles are bounded:
// a full queue refuses, and the caller answers 503.
class RenderQueue {
public:
    using Job = std::function<void(BandRenderer&)>;

    // A thread for each tile renderer; the bands of pictures being streamed
    // go to the picture renderer (every core), one band at a time.
    RenderQueue(std::vector<std::unique_ptr<BandRenderer>> tileRenderers, std::unique_ptr<BandRenderer> pictureRenderer,
                int tileQueueLength);
    // One renderer on one thread for tiles and pictures alike.
    RenderQueue(std::unique_ptr<BandRenderer> renderer, int tileQueueLength);
    ~RenderQueue();
    RenderQueue(const RenderQueue&) = delete;
    RenderQueue& operator=(const RenderQueue&) = delete;

    // Runs a tile's job and waits for it; false, without running it, when
    // the queue already holds its full length of tiles.
    bool TryRun(Job job);
    // Runs a job of a picture being streamed and waits for it. The number
    // of such streams is capped by the caller, so these never pile up.
    void Run(Job job);

    // Tiles waiting for a renderer, not counting those being rendered.
    int WaitingTiles();

    // The tiles being made, so that a second request for one waits for it.
    TilesInFlight& InFlight() { return m_inFlight; }

private:
    struct Entry {
        Job job;
        std::promise<void> done;
        bool tile = false;
    };
    std::future<void> Push(Job job, bool tile);
    void Loop(BandRenderer& renderer);
    void StopThreads();

    std::vector<std::unique_ptr<BandRenderer>> m_renderers;
    std::unique_ptr<BandRenderer> m_pictureRenderer; // none: pictures' bands queue as jobs
    std::mutex m_pictureMutex;
    const int m_tileQueueLength;
    TilesInFlight m_inFlight;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Entry> m_entries;
    int m_waitingTiles = 0;
    bool m_quitting = false;
    std::vector<std::thread> m_threads;
};

} // namespace potential::serve
