#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "serve/access_log.h"

namespace potential::serve {

inline constexpr std::string_view ServeProgramName = "potential-serve";

// An address and port to listen on: "IPV4:PORT" or "[IPV6]:PORT".
struct ListenAddress {
    std::string address;
    std::uint16_t port = 0;
    bool ipv6 = false;

    std::string Text() const;
};

// Every limit of the server in one place; --help shows each with its default.
struct ServeSettings {
    // Loopback unless told otherwise; each --listen adds one, the first
    // replacing this.
    std::vector<ListenAddress> listen = {{"127.0.0.1", 8080, false}};
    int renderThreads = 0;               // 0: one per core
    int httpThreads = 0;                 // connections are spread over these; 0: two per render thread
    int queueLength = 64;                // tiles waiting to render; 503 beyond
    int pictureStreams = 2;              // whole pictures streaming at once; 503 beyond
    std::int64_t maxPixels = 16'777'216; // largest picture served (4096 x 4096)
    int connectionLimit = 2000;          // open connections; more are refused
    int connectionsPerAddress = 64;      // open connections from one client address
    int headerTimeoutSeconds = 10;       // silence before a new connection's first request is whole
    int idleTimeoutSeconds = 30;         // a silent connection is closed
    int drainSeconds = 25;               // longest wait for requests in flight on SIGTERM
    int requestBytes = 16384;            // request line and headers; 414 beyond
    int cacheMegabytes = 64;             // recent tiles kept in memory; 0: none
    std::string webFolder;               // the page's files
    std::string leafletFolder = "/usr/share/javascript/leaflet";
    bool quiet = false; // -q: no line when ready and when stopped
    LogFormat logFormat = LogFormat::Plain;
    std::string version; // the program's, part of every ETag
};

enum class ServeAction { Serve, ShowHelp, ShowVersion, UsageError };

struct ServeCommandLine {
    ServeAction action = ServeAction::UsageError;
    ServeSettings settings;
    std::string error;
};

// "--name VALUE" or "--name=VALUE" for each setting; --help, --version.
ServeCommandLine ParseServeCommandLine(std::span<const std::string_view> arguments, const ServeSettings& defaults);

std::string ServeHelpText(const ServeSettings& defaults);

} // namespace potential::serve
