#include "serve/routes.h"

#include "core/number_text.h"
#include "fields/field_table.h"
#include "serve/palette_png.h"
#include "serve/request_key.h"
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

Response BadRequest(const RequestError& error) { return Text(400, error.message); }
Response NotFound() { return Text(404, "not found"); }

Response QueueFull()
{
    Response response = Text(503, "busy: try again shortly");
    response.headers.emplace_back("Retry-After", RetryAfterSeconds);
    return response;
}

// 304 when the client holds these bytes already; the response otherwise.
Response Tagged(Response response, const std::string& tag, std::string_view caching,
                std::optional<std::string_view> ifNoneMatch)
{
    if (ifNoneMatch && IfNoneMatchNames(*ifNoneMatch, tag)) {
        Response unchanged;
        unchanged.status = 304;
        response = unchanged;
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

// The window of /picture.png and /command: size=WxH and crop=WxH+X+Y.
Parsed<PictureWindow> ParseWindow(const std::map<std::string, std::string>& extras, std::int64_t maxPixels)
{
    Parsed<PictureWindow> parsed;
    const auto fail = [&parsed](std::string message) {
        parsed.error.message = std::move(message);
        return parsed;
    };
    picture::PictureSize size;
    const auto sizeText = extras.find("size");
    if (sizeText != extras.end() && !picture::ParsePictureSize(sizeText->second, size))
        return fail("--size: Please enter WxH, each side from 1 to " + IntegerText(picture::LargestImageSide) + ".");
    PictureWindow window{size.width, size.height, 0, 0, 0, 0};
    if (const auto cropText = extras.find("crop"); cropText != extras.end()) {
        picture::CropGeometry crop;
        const auto placed = picture::ParseCropGeometry(cropText->second, crop) ? picture::PlaceCrop(size, crop)
                                                                               : std::nullopt;
        if (!placed)
            return fail("--crop: Please enter WxH+X+Y inside the picture's --size.");
        window = *placed;
    } else if (size.width > picture::LargestImageSide || size.height > picture::LargestImageSide) {
        return fail("--size: Please enter WxH, each side from 1 to " + IntegerText(picture::LargestImageSide) + ".");
    } else {
        window = PictureWindow::Whole(static_cast<int>(size.width), static_cast<int>(size.height));
    }
    if (std::int64_t{window.width} * window.height > maxPixels)
        return fail("--size: Please ask for at most " + IntegerText(maxPixels) +
                    " pixels; a --crop of the picture can be made on its own.");
    parsed.value = window;
    return parsed;
}

std::string JsonString(std::string_view text)
{
    std::string json = "\"";
    for (const char c : text) {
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
    : m_settings(settings), m_queue(queue),
      m_cache(settings.cacheMegabytes > 0
                  ? std::make_unique<TileCache>(static_cast<std::size_t>(settings.cacheMegabytes) << 20)
                  : nullptr),
      m_gzipCopies(std::make_unique<GzipCopies>())
{
}

Routes::~Routes()
{
    // A stream's thread uses the queue until its reader has gone.
    while (m_streams.load() > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

Response Routes::Handle(std::string_view method, std::string_view path, const QueryArguments& arguments,
                        std::optional<std::string_view> ifNoneMatch, std::optional<std::string_view> acceptEncoding)
{
    if (method != "GET" && method != "HEAD") {
        Response response = Text(405, "only GET and HEAD");
        response.headers.emplace_back("Allow", "GET, HEAD");
        return response;
    }
    const bool head = method == "HEAD";
    if (path.starts_with("/tile/"))
        return Tile(path, arguments, ifNoneMatch);
    if (path == "/picture.png" || path == "/command")
        return Picture(path, head, arguments, ifNoneMatch);
    if (path == "/check")
        return Check(arguments, ifNoneMatch);
    if (path == "/healthz")
        return Text(200, "ok");
    if (path == "/")
        return File(m_settings.webFolder, "index.html", ifNoneMatch, acceptEncoding);
    if (path.starts_with("/web/"))
        return File(m_settings.webFolder, path.substr(5), ifNoneMatch, acceptEncoding);
    if (path.starts_with("/leaflet/"))
        return File(m_settings.leafletFolder, path.substr(9), ifNoneMatch, acceptEncoding);
    return NotFound();
}

Response Routes::Tile(std::string_view path, const QueryArguments& arguments,
                      std::optional<std::string_view> ifNoneMatch)
{
    const auto address = ParseTilePath(path);
    if (!address)
        return NotFound();
    std::map<std::string, std::string> extras;
    const auto view = ParseViewRequest(arguments, {"palette"}, extras);
    if (!view.value)
        return BadRequest(view.error);
    const auto palette = ParsePaletteRequest(extras);
    if (!palette.value)
        return BadRequest(palette.error);
    const PictureWindow window = address->Window();
    const std::string key = RequestKey("tile", window, *view.value) + PaletteKey(*palette.value);
    const std::string tag = EntityTag(key);
    if (ifNoneMatch && IfNoneMatchNames(*ifNoneMatch, tag))
        return Tagged({}, tag, ImmutableCaching, ifNoneMatch);

    TileCache::Bytes bytes = m_cache ? m_cache->Find(key) : nullptr;
    if (!bytes) {
        const PixelPipeline pipeline = MakePixelPipeline(view.value->parameters, view.value->sources, window);
        picture::PictureParameters made = picture::PictureOfWindow(view.value->texts, window);
        made.palette = palette.value->name;
        made.colours = palette.value->colours;
        auto png = TilePng(m_queue, pipeline, picture::PictureTexts(made));
        if (!png)
            return QueueFull();
        if (made.colours)
            png = IndexedPng(*png, *made.colours);
        bytes = std::make_shared<const std::string>(std::move(*png));
        if (m_cache)
            m_cache->Keep(key, bytes);
    }
    return Tagged(Bytes(bytes, "image/png"), tag, ImmutableCaching, ifNoneMatch);
}

Response Routes::Picture(std::string_view route, bool head, const QueryArguments& arguments,
                         std::optional<std::string_view> ifNoneMatch)
{
    std::map<std::string, std::string> extras;
    const auto view = ParseViewRequest(arguments, {"size", "crop", "palette"}, extras);
    if (!view.value)
        return BadRequest(view.error);
    const auto window = ParseWindow(extras, m_settings.maxPixels);
    if (!window.value)
        return BadRequest(window.error);
    const auto palette = ParsePaletteRequest(extras);
    if (!palette.value)
        return BadRequest(palette.error);
    const std::string tag = EntityTag(RequestKey(route, *window.value, *view.value) + PaletteKey(*palette.value));

    picture::PictureParameters made = picture::PictureOfWindow(view.value->texts, *window.value);
    made.palette = palette.value->name;
    made.colours = palette.value->colours;
    if (route == "/command")
        return Tagged(Text(200, picture::ReproducingCommand(made)), tag, ImmutableCaching, ifNoneMatch);

    Response response = Bytes(std::make_shared<const std::string>(), "image/png");
    response.headers.emplace_back("Content-Disposition", "attachment; filename=\"potential.png\"");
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
        return ParseWindow(given, m_settings.maxPixels);
    });
    if (!view.value)
        return BadRequest(view.error);
    // The escapes are counted over the picture of the size asked for.
    const auto escapes = extras.find("escapes");
    const auto size = extras.find("size");
    const std::string tag = EntityTag(
        RequestKey("check", PictureWindow{}, *view.value) +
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
        const auto window = size != extras.end() ? ParseWindow(extras, m_settings.maxPixels).value
                                                 : std::optional<PictureWindow>(ViewSampleWindow());
        const EscapeCounts counts = CountEscapes(view.value->parameters, view.value->sources, *window);
        json += ",\"escapes\":{\"shaded\":" + IntegerText(counts.shaded) +
                ",\"past1024\":" + IntegerText(counts.past1024) + ",\"pastLimit\":" + IntegerText(counts.pastLimit) +
                ",\"inside\":" + IntegerText(counts.inside) + "}";
    }
    Response response = Bytes(std::make_shared<const std::string>(json + "}"), "application/json");
    return Tagged(response, tag, ImmutableCaching, ifNoneMatch);
}

Response Routes::File(const std::string& folder, std::string_view relative,
                      std::optional<std::string_view> ifNoneMatch, std::optional<std::string_view> acceptEncoding)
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
