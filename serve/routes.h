#pragma once

#include "serve/render_queue.h"
#include "serve/serve_metrics.h"
#include "serve/serve_settings.h"
#include "serve/static_encoding.h"
#include "serve/tile_cache.h"
#include "serve/view_request.h"

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace potential::serve {

using Headers = std::vector<std::pair<std::string, std::string>>;

// What the HTTP layer sends: a status and headers, and a body from memory,
// from a pipe a picture streams into, or from a file.
struct Response {
    int status = 200;
    Headers headers;
    std::shared_ptr<const std::string> body;
    int streamFd = -1;
    std::string filePath;
    // A HEAD of what would stream: its length is not known before.
    bool lengthUnknown = false;
    // The route's name in the metrics: tile, picture, command, check,
    // healthz, readyz, metrics, static, or none for a path of no route.
    std::string_view route = "none";
};

// The thin layer from a request to a response: parse into plain structs,
// render or find the bytes, add the caching headers.
class Routes {
public:
    Routes(const ServeSettings& settings, RenderQueue& queue);
    ~Routes();

    // A response at once, or the work that makes it (a tile to render),
    // for the HTTP layer to run off its connection threads, so they answer
    // everything else meanwhile.
    struct Started {
        Response response;
        std::function<Response()> later;
    };
    Started Start(std::string_view method, std::string_view path, const QueryArguments& arguments,
                  std::optional<std::string_view> ifNoneMatch,
                  std::optional<std::string_view> acceptEncoding = std::nullopt);
    // Start, and the work after it if any, on this thread. acceptEncoding
    // only chooses how the page's static files are sent.
    Response Handle(std::string_view method, std::string_view path, const QueryArguments& arguments,
                    std::optional<std::string_view> ifNoneMatch,
                    std::optional<std::string_view> acceptEncoding = std::nullopt);

    // /readyz answers 200 only while ready: not before the server listens,
    // nor once it drains.
    void SetReady(bool ready) { m_ready = ready; }
    ServeMetrics& Metrics() { return m_metrics; }

private:
    Response Route(std::string_view method, std::string_view path, const QueryArguments& arguments,
                   std::optional<std::string_view> ifNoneMatch, std::optional<std::string_view> acceptEncoding);
    Response QueueFull();
    Started Tile(std::string_view path, const QueryArguments& arguments, std::optional<std::string_view> ifNoneMatch);
    Response Picture(std::string_view route, bool head, const QueryArguments& arguments,
                     std::optional<std::string_view> ifNoneMatch);
    Response Check(const QueryArguments& arguments, std::optional<std::string_view> ifNoneMatch);
    std::string Tag(const std::string& key) const;
    Response File(const std::string& folder, std::string_view relative, std::optional<std::string_view> ifNoneMatch,
                  std::optional<std::string_view> acceptEncoding);

    const ServeSettings m_settings;
    RenderQueue& m_queue;
    std::unique_ptr<TileCache> m_cache;
    std::unique_ptr<GzipCopies> m_gzipCopies;
    std::atomic<int> m_streams{0};
    std::atomic<bool> m_ready{false};
    ServeMetrics m_metrics;
    // In front of every key an ETag is made from: another version or other
    // encoded bytes never share a tag.
    const std::string m_tagPrefix;
};

} // namespace potential::serve
