#pragma once

#include "serve/render_queue.h"
#include "serve/serve_settings.h"
#include "serve/static_encoding.h"
#include "serve/tile_cache.h"
#include "serve/view_request.h"

#include <atomic>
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
};

// The thin layer from a request to a response: parse into plain structs,
// render or find the bytes, add the caching headers.
class Routes {
public:
    Routes(const ServeSettings& settings, RenderQueue& queue);
    ~Routes();

    // head: the response is the same but no picture is rendered for it.
    // acceptEncoding only chooses how the page's static files are sent.
    Response Handle(std::string_view method, std::string_view path, const QueryArguments& arguments,
                    std::optional<std::string_view> ifNoneMatch,
                    std::optional<std::string_view> acceptEncoding = std::nullopt);

private:
    Response Tile(std::string_view path, const QueryArguments& arguments, std::optional<std::string_view> ifNoneMatch);
    Response Picture(std::string_view route, bool head, const QueryArguments& arguments,
                     std::optional<std::string_view> ifNoneMatch);
    Response Check(const QueryArguments& arguments, std::optional<std::string_view> ifNoneMatch);
    Response File(const std::string& folder, std::string_view relative, std::optional<std::string_view> ifNoneMatch,
                  std::optional<std::string_view> acceptEncoding);

    const ServeSettings m_settings;
    RenderQueue& m_queue;
    std::unique_ptr<TileCache> m_cache;
    std::unique_ptr<GzipCopies> m_gzipCopies;
    std::atomic<int> m_streams{0};
};

} // namespace potential::serve
