#pragma once

#include "serve/routes.h"
#include "serve/serve_settings.h"

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

struct MHD_Daemon;

namespace potential::serve {

// The HTTP side, on libmicrohttpd: its threads read requests and write
// responses; Routes makes them. Each finished request is logged in one line
// on standard error: method, path, status, bytes, milliseconds.
class HttpDaemon {
public:
    HttpDaemon(const ServeSettings& settings, Routes& routes);
    ~HttpDaemon();
    HttpDaemon(const HttpDaemon&) = delete;
    HttpDaemon& operator=(const HttpDaemon&) = delete;

    // Starts listening; the reason when it cannot.
    std::optional<std::string> Start();
    // The port listened on once started: the one the system chose for port 0.
    std::uint16_t Port() const;
    // Stops taking connections, waits up to the drain time for requests in
    // flight, then closes everything.
    void Drain();

    Routes& RoutesToUse() { return m_routes; }
    std::atomic<int>& InFlight() { return m_inFlight; }

private:
    const ServeSettings m_settings;
    Routes& m_routes;
    MHD_Daemon* m_daemon = nullptr;
    std::atomic<int> m_inFlight{0};
};

} // namespace potential::serve
