#pragma once

#include "core/threads/band_renderer.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>

namespace potential::serve {

// One thread that owns the band renderer (every core) and runs render jobs
// one after another, so concurrent requests never fight over the worker
// pool. Waiting tiles are bounded: a full queue refuses, and the caller
// answers 503.
class RenderQueue {
public:
    using Job = std::function<void(BandRenderer&)>;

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

    // Tiles waiting for the renderer, not counting the one it renders.
    int WaitingTiles();

private:
    struct Entry {
        Job job;
        std::promise<void> done;
        bool tile = false;
    };
    std::future<void> Push(Job job, bool tile);
    void Loop();

    std::unique_ptr<BandRenderer> m_renderer;
    const int m_tileQueueLength;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Entry> m_entries;
    int m_waitingTiles = 0;
    bool m_quitting = false;
    std::thread m_thread;
};

} // namespace potential::serve
