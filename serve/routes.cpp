#include "serve/routes.h"

#include "core/number_text.h"
#include "fields/field_table.h"
#include "serve/bytes_fingerprint.h"
#include "serve/palette_png.h"
#include "serve/request_key.h"
#include "serve/picture_window.h"
#include "serve/png_bytes.h"
#include "serve/static_files.h"
#include "serve/tile_address.h"
#include "serve/view_escapes.h"
#include "picture/image_size.h"
#include "picture/picture_texts.h"

#include <sys/stat.h>

#include <charconv>
#include <chrono>
#include <thread>

namespace potential::serve {

namespace {

// The age is 365 days in seconds. Such long caching fits answers whose URL fixes their content;
// static files use "no-cache" instead.
constexpr std::string_view ImmutableCaching = "public, max-age=31536000, immutable";
constexpr std::string_view RetryAfterSeconds = "1";

Response Text(int status, std::string text)
{
    Response response;
    response.status = status;
    response.headers = {{"Content-Type", "text/plain; charset=utf-8"}};
    response.body = std::make_shared<const std::string>(std::move(text));
    return response;
}

Response BadRequest(const RequestError& error)
{
    return Text(400, error.message);
}
Response NotFound()
{
    return Text(404, "not found");
}

// 304 when the client holds these bytes already; the response otherwise.
Response Tagged(Response response, const std::string& tag, std::string_view caching,
                std::optional<std::string_view> ifNoneMatch)
{
    if (ifNoneMatch && IfNoneMatchNames(*ifNoneMatch, tag)) {
        // No body, but the length of the one a 200 would carry where it is
        // at hand, and no length at all where it is not.
        Response unchanged;
        unchanged.status = 304;
        unchanged.body = std::move(response.body);
        unchanged.filePath = std::move(response.filePath);
        unchanged.lengthUnknown = !unchanged.body && unchanged.filePath.empty();
        response = std::move(unchanged);
    }
    response.headers.emplace_back("ETag", tag);
    response.headers.emplace_back("Cache-Control", caching);
    return response;
}

Response Bytes(std::shared_ptr<const std::string> bytes, std::string_view contentType)
{
    Response response;
    response.headers = {{"Content-Type", std::string(contentType)}};
    response.body = std::move(bytes);
    return response;
}

std::string JsonString(std::string_view text)
{
    std::string json = "\"";
    for (const char c : text) {
        // As a signed char, a byte of a non-ASCII character would be negative and pass for a
        // control character. Unsigned, it is copied unchanged.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            json += '\\';
            json += c;
        } else if (byte < 0x20) {
            constexpr char HexDigits[] = "0123456789abcdef";
            json += "\\u00";
            json += HexDigits[byte >> 4];
            json += HexDigits[byte & 0xF];
        } else {
            json += c;
        }
    }
    return json + "\"";
}

} // namespace

Routes::Routes(const ServeSettings& settings, RenderQueue& queue)
    : m_settings(settings),
      m_queue(queue),
      m_cache(settings.cacheMegabytes > 0
                  ? std::make_unique<TileCache>(static_cast<std::size_t>(settings.cacheMegabytes) << 20)
                  : nullptr),
      m_gzipCopies(std::make_unique<GzipCopies>()),
      m_tagPrefix(settings.version + " " + BytesFingerprint() + " ")
{
}

std::string Routes::Tag(const std::string& key) const
{
    return EntityTag(m_tagPrefix + key);
}

// Each stream lowers m_streams through this object when it ends, so the object has to stay until
// the count is zero.
Routes::~Routes()
{
    // A stream's thread uses the queue until its reader has gone.
    while (m_streams.load() > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

Response Routes::QueueFull()
{
    m_metrics.CountShed();
    Response response = Text(503, "busy: try again shortly");
    response.headers.emplace_back("Retry-After", RetryAfterSeconds);
    return response;
}

namespace {

// The route's name in the metrics.
std::string_view RouteName(std::string_view path, int status)
{
    if (path.starts_with("/tile/"))
        return "tile";
    for (const std::string_view route : {"picture.png", "command", "check", "healthz", "readyz", "metrics"}) {
        if (path.substr(path.starts_with('/') ? 1 : 0) == route)
            return route == "picture.png" ? "picture" : route;
    }
    return status == 404 ? "none" : "static";
}

} // namespace

Routes::Started Routes::Start(std::string_view method, std::string_view path, const QueryArguments& arguments,
                              std::optional<std::string_view> ifNoneMatch,
                              std::optional<std::string_view> acceptEncoding)
{
    Started started;
    if ((method == "GET" || method == "HEAD") && path.starts_with("/tile/"))
        started = Tile(path, arguments, ifNoneMatch);
    else
        started.response = Route(method, path, arguments, ifNoneMatch, acceptEncoding);
    started.response.route = RouteName(path, started.response.status);
    if (started.later)
        started.later = [later = std::move(started.later), route = RouteName(path, 200)] {
            Response response = later();
            response.route = route;
            return response;
        };
    return started;
}

Response Routes::Handle(std::string_view method, std::string_view path, const QueryArguments& arguments,
                        std::optional<std::string_view> ifNoneMatch, std::optional<std::string_view> acceptEncoding)
{
    Started started = Start(method, path, arguments, ifNoneMatch, acceptEncoding);
    return started.later ? started.later() : std::move(started.response);
}

Response Routes::Route(std::string_view method, std::string_view path, const QueryArguments& arguments,
                       std::optional<std::string_view> ifNoneMatch, std::optional<std::string_view> acceptEncoding)
{
    if (method != "GET" && method != "HEAD") {
        Response response = Text(405, "only GET and HEAD");
        response.headers.emplace_back("Allow", "GET, HEAD");
        return response;
    }
    const bool head = method == "HEAD";
    if (path == "/picture.png" || path == "/command")
        return Picture(path, head, arguments, ifNoneMatch);
    if (path == "/check")
        return Check(arguments, ifNoneMatch);
    if (path == "/healthz")
        return Text(200, "ok");
    if (path == "/readyz")
        return m_ready ? Text(200, "ready") : Text(503, "not ready");
    if (path == "/metrics") {
        ServeMetrics::Snapshot snapshot;
        snapshot.queuedTiles = m_queue.WaitingTiles();
        snapshot.queuedPictureParts = m_queue.WaitingPictureParts();
        snapshot.pictureStreams = m_streams.load();
        if (m_cache) {
            const TileCache::Usage held = m_cache->Held();
            snapshot.cacheBytes = held.bytes;
            snapshot.cacheEntries = held.entries;
        }
        snapshot.ready = m_ready;
        Response response = Text(200, m_metrics.Text(snapshot));
        response.headers = {{"Content-Type", "text/plain; version=0.0.4; charset=utf-8"},
                            {"Cache-Control", "no-store"}};
        return response;
    }
    if (path == "/")
        return File(m_settings.webFolder, "index.html", ifNoneMatch, acceptEncoding);
    if (path.starts_with("/web/"))
        return File(m_settings.webFolder, path.substr(5), ifNoneMatch, acceptEncoding);
    if (path.starts_with("/leaflet/"))
        return File(m_settings.leafletFolder, path.substr(9), ifNoneMatch, acceptEncoding);
    return NotFound();
}

Routes::Started Routes::Tile(std::string_view path, const QueryArguments& arguments,
                             std::optional<std::string_view> ifNoneMatch)
{
    Started started;
    const auto address = ParseTilePath(path);
    if (!address) {
        started.response = NotFound();
        return started;
    }
    std::map<std::string, std::string> extras;
    const auto view = ParseViewRequest(arguments, {"palette"}, extras);
    if (!view.value) {
        started.response = BadRequest(view.error);
        return started;
    }
    const auto palette = ParsePaletteRequest(extras);
    if (!palette.value) {
        started.response = BadRequest(palette.error);
        return started;
    }
    const PictureWindow window = address->Window();
    std::string key = RequestKey("tile", window, *view.value) + PaletteKey(*palette.value);
    std::string tag = Tag(key);
    TileCache::Bytes bytes = m_cache ? m_cache->Find(key) : nullptr;
    // Nothing is rendered for a tile the client holds.
    if (ifNoneMatch && IfNoneMatchNames(*ifNoneMatch, tag)) {
        started.response = Tagged(bytes ? Bytes(bytes, "image/png") : Response{}, tag, ImmutableCaching, ifNoneMatch);
        return started;
    }
    if (bytes) {
        m_metrics.CountCacheHit();
        started.response = Tagged(Bytes(bytes, "image/png"), tag, ImmutableCaching, std::nullopt);
        return started;
    }
    m_metrics.CountCacheMiss();
    picture::PictureParameters made = picture::PictureOfWindow(view.value->texts, window);
    made.palette = palette.value->name;
    made.colours = palette.value->colours;
    started.later = [this, key = std::move(key), tag = std::move(tag),
                     pipeline = MakePixelPipeline(view.value->parameters, view.value->sources, window),
                     colours = made.colours, texts = picture::PictureTexts(made)]() mutable {
        const auto asked = std::chrono::steady_clock::now();
        auto png = TilePng(m_queue, key, pipeline, std::move(texts));
        if (!png)
            return QueueFull();
        if (colours)
            png = IndexedPng(*png, *colours);
        m_metrics.CountTileRendered(std::chrono::duration<double>(std::chrono::steady_clock::now() - asked).count());
        auto bytes = std::make_shared<const std::string>(std::move(*png));
        if (m_cache)
            m_cache->Keep(key, bytes);
        return Tagged(Bytes(bytes, "image/png"), tag, ImmutableCaching, std::nullopt);
    };
    return started;
}

Response Routes::Picture(std::string_view route, bool head, const QueryArguments& arguments,
                         std::optional<std::string_view> ifNoneMatch)
{
    std::map<std::string, std::string> extras;
    const auto view = ParseViewRequest(arguments, {"size", "crop", "palette"}, extras);
    if (!view.value)
        return BadRequest(view.error);
    const auto window = ParsePictureWindow(extras, m_settings.maxPixels);
    if (!window.value)
        return BadRequest(window.error);
    const auto palette = ParsePaletteRequest(extras);
    if (!palette.value)
        return BadRequest(palette.error);
    const std::string tag = Tag(RequestKey(route, *window.value, *view.value) + PaletteKey(*palette.value));

    picture::PictureParameters made = picture::PictureOfWindow(view.value->texts, *window.value);
    made.palette = palette.value->name;
    made.colours = palette.value->colours;
    if (route == "/command")
        return Tagged(Text(200, picture::ReproducingCommand(made)), tag, ImmutableCaching, ifNoneMatch);

    Response response = Bytes(nullptr, "image/png");
    response.headers.emplace_back("Content-Disposition", "attachment; filename=\"potential.png\"");
    // A HEAD tells what GET would: a streamed body of a length not known
    // before it is made.
    response.lengthUnknown = true;
    if (head || (ifNoneMatch && IfNoneMatchNames(*ifNoneMatch, tag)))
        return Tagged(response, tag, ImmutableCaching, ifNoneMatch);
    if (++m_streams > m_settings.pictureStreams) {
        --m_streams;
        return QueueFull();
    }
    const PixelPipeline pipeline = MakePixelPipeline(view.value->parameters, view.value->sources, *window.value);
    response.streamFd = StartPictureStream(m_queue, pipeline, picture::PictureTexts(made), [this] { --m_streams; });
    if (response.streamFd < 0) {
        --m_streams;
        return QueueFull();
    }
    // Without its relay the grey stream finds its reader gone, ends and
    // counts itself out.
    if (made.colours && (response.streamFd = IndexedPngStream(response.streamFd, *made.colours)) < 0)
        return QueueFull();
    response.body.reset();
    response.lengthUnknown = false;
    return Tagged(response, tag, ImmutableCaching, ifNoneMatch);
}

Response Routes::Check(const QueryArguments& arguments, std::optional<std::string_view> ifNoneMatch)
{
    // With size=WxH, "auto" is what a picture of that size of the view
    // chooses: the page asks so for the part of the map on screen.
    std::map<std::string, std::string> extras;
    const auto view = ParseViewRequest(arguments, {"size", "escapes"}, extras, [this](const auto& given) {
        if (!given.contains("size"))
            return Parsed<PictureWindow>{ViewSampleWindow(), {}};
        return ParsePictureWindow(given, m_settings.maxPixels);
    });
    if (!view.value)
        return BadRequest(view.error);
    // The escapes are counted over the picture of the size asked for.
    const auto escapes = extras.find("escapes");
    const auto size = extras.find("size");
    const std::string tag =
        Tag(RequestKey("check", PictureWindow{}, *view.value) +
            (escapes == extras.end() ? "" : "\nescapes@" + (size == extras.end() ? std::string() : size->second)));
    // The edges as the doubles they read, so the page maps the cursor to the
    // plane without scanning field texts itself.
    using fields::FieldId;
    const fields::FieldTexts numbers = fields::ShortestFieldTexts(view.value->parameters);
    std::string json = "{\"intensity\":" + JsonString(view.value->texts.at(FieldId::Intensity));
    for (const FieldId edge : {FieldId::Top, FieldId::Left, FieldId::Right, FieldId::Bottom})
        json += ",\"" + std::string(fields::FieldOf(edge).option) + "\":" + JsonString(numbers.at(edge));
    // The limit "auto" came to, only where it was asked for.
    if (view.value->iterationLimitAsked)
        json += ",\"maxiter\":" + JsonString(view.value->texts.at(FieldId::MaxIter));
    // With escapes=1, where the sample's orbits end, for the page to say
    // why a view shows one level.
    if (escapes != extras.end()) {
        if (escapes->second != "1")
            return BadRequest({"--escapes: Please enter 1."});
        const auto window = size != extras.end() ? ParsePictureWindow(extras, m_settings.maxPixels).value
                                                 : std::optional<PictureWindow>(ViewSampleWindow());
        const EscapeCounts counts = CountEscapes(view.value->parameters, view.value->sources, *window);
        json += ",\"escapes\":{\"shaded\":" + IntegerText(counts.shaded) +
                ",\"past1024\":" + IntegerText(counts.past1024) + ",\"pastLimit\":" + IntegerText(counts.pastLimit) +
                ",\"inside\":" + IntegerText(counts.inside) + "}";
    }
    Response response = Bytes(std::make_shared<const std::string>(json + "}"), "application/json");
    return Tagged(response, tag, ImmutableCaching, ifNoneMatch);
}

Response Routes::File(const std::string& folder, std::string_view relative, std::optional<std::string_view> ifNoneMatch,
                      std::optional<std::string_view> acceptEncoding)
{
    const auto file = FindStaticFile(folder, relative);
    struct stat status {};
    if (!file || ::stat(file->path.c_str(), &status) != 0)
        return NotFound();
    // The page changes with the installed files: revalidate every time.
    const std::string version = IntegerText(static_cast<std::int64_t>(status.st_size)) + "-" +
                                IntegerText(static_cast<std::int64_t>(status.st_mtim.tv_sec)) + "." +
                                IntegerText(static_cast<std::int64_t>(status.st_mtim.tv_nsec));
    Response response;
    response.headers = {{"Content-Type", file->contentType}};
    if (!IsCompressibleType(file->contentType)) {
        response.filePath = file->path;
        return Tagged(response, "\"" + version + "\"", "no-cache", ifNoneMatch);
    }
    // Text goes compressed when the browser takes it: a copy stored beside
    // the file (Debian's Leaflet has .br and .gz), else gzip made here once.
    // Each coding is its own representation, with its own tag.
    const std::string_view accepted = acceptEncoding.value_or("");
    std::string_view coding;
    if (const auto copy = FindStoredCopy(file->path, accepted)) {
        response.filePath = copy->path;
        coding = copy->coding;
    } else if (AcceptsCoding(accepted, "gzip")) {
        response.body = m_gzipCopies->Find(file->path, version);
        if (response.body)
            coding = "gzip";
    }
    if (coding.empty())
        response.filePath = file->path;
    else
        response.headers.emplace_back("Content-Encoding", std::string(coding));
    const std::string tag = "\"" + version + (coding.empty() ? "" : "-" + std::string(coding)) + "\"";
    // A 304 says so too, so a cache keeps each coding apart.
    response = Tagged(response, tag, "no-cache", ifNoneMatch);
    response.headers.emplace_back("Vary", "Accept-Encoding");
    return response;
}

} // namespace potential::serve
