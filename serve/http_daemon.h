#pragma once

#include "serve/routes.h"
#include "serve/serve_settings.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

struct MHD_Daemon;

namespace potential::serve {

// The HTTP side, on libmicrohttpd: one daemon per address listened on, whose
// threads read requests and write responses; Routes makes them. Each
// finished request is logged in one line on standard error (AccessLogLine).
class HttpDaemon {
public:
    HttpDaemon(const ServeSettings& settings, Routes& routes);
    ~HttpDaemon();
    HttpDaemon(const HttpDaemon&) = delete;
    HttpDaemon& operator=(const HttpDaemon&) = delete;

    // Starts listening on every address, then reports ready; the reason
    // when one cannot be listened on (and none is then).
    std::optional<std::string> Start();
    // The port of the first address once started: the one the system chose
    // for port 0.
    std::uint16_t Port() const;
    // Reports not ready, stops taking connections, waits up to the drain
    // time for requests in flight, then closes everything.
    void Drain();

    Routes& RoutesToUse() { return m_routes; }
    std::atomic<int>& InFlight() { return m_inFlight; }
    const ServeSettings& Settings() const { return m_settings; }
    // A new request's id: this run's random prefix and a counter.
    std::string NextRequestId();
    // Runs work on a thread of its own, counted, so the daemon is stopped
    // only once every such thread has handed its connection back.
    void RunAside(std::function<void()> work);

private:
    void StopAll();

    const ServeSettings m_settings;
    Routes& m_routes;
    std::vector<MHD_Daemon*> m_daemons;
    std::atomic<int> m_inFlight{0};
    std::string m_idPrefix;
    std::atomic<std::uint64_t> m_requests{0};
    std::atomic<int> m_aside{0};
};

} // namespace potential::serve
