#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace potential::serve {

// The counters an operator scrapes from /metrics, in the Prometheus text
// format. Every name is listed in MetricNames, which the manual page is held
// to.
class ServeMetrics {
public:
    // What the render queue and the tile cache hold when /metrics is asked.
    struct Snapshot {
        int queuedTiles = 0;
        int queuedPictureParts = 0;
        int pictureStreams = 0;
        std::size_t cacheBytes = 0;
        std::size_t cacheEntries = 0;
        bool ready = false;
    };

    // One answered request: its route's name, its status, its time.
    void CountRequest(std::string_view route, int status, double seconds);
    // A tile not in the cache: the seconds from asking the render queue to
    // its encoded bytes (waiting, rendering and encoding).
    void CountTileRendered(double seconds);
    void CountCacheHit() { ++m_cacheHits; }
    void CountCacheMiss() { ++m_cacheMisses; }
    void CountShed() { ++m_shed; }
    void ConnectionOpened() { ++m_openConnections; }
    void ConnectionClosed() { --m_openConnections; }
    // A connection waiting, without a thread, for its tile to render.
    void ConnectionSuspended() { ++m_suspendedConnections; }
    void ConnectionResumed() { --m_suspendedConnections; }

    std::string Text(const Snapshot& snapshot) const;

    static std::span<const std::string_view> MetricNames();

private:
    // Seconds, from a cached tile to a deep one.
    static constexpr std::array<double, 12> Bounds{0.0005, 0.001, 0.0025, 0.005, 0.01, 0.025,
                                                   0.05,   0.1,   0.25,   0.5,   1,    5};
    struct Histogram {
        std::array<std::uint64_t, Bounds.size()> buckets{}; // each bucket alone, not summed
        std::uint64_t count = 0;
        double sum = 0;
        void Add(double seconds);
        void Write(std::string& text, std::string_view name, std::string_view labels) const;
    };

    mutable std::mutex m_mutex;
    std::map<std::pair<std::string, int>, std::uint64_t> m_requests;
    std::map<std::string, Histogram> m_durations;
    Histogram m_tileSeconds;
    std::atomic<std::uint64_t> m_cacheHits{0};
    std::atomic<std::uint64_t> m_cacheMisses{0};
    std::atomic<std::uint64_t> m_shed{0};
    std::atomic<std::int64_t> m_openConnections{0};
    std::atomic<std::int64_t> m_suspendedConnections{0};
};

} // namespace potential::serve
