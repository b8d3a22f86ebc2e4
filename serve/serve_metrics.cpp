#include "serve/serve_metrics.h"

#include "core/number_text.h"

#include <charconv>

namespace potential::serve {

namespace {

constexpr std::string_view Names[] = {
    "potential_serve_requests_total",        "potential_serve_request_duration_seconds",
    "potential_serve_tiles_rendered_total",  "potential_serve_tile_render_seconds",
    "potential_serve_queued_tiles",          "potential_serve_picture_streams",
    "potential_serve_cache_hits_total",      "potential_serve_cache_misses_total",
    "potential_serve_cache_bytes",           "potential_serve_cache_entries",
    "potential_serve_shed_requests_total",   "potential_serve_open_connections",
    "potential_serve_suspended_connections", "potential_serve_ready",
    "potential_serve_queued_picture_parts",
};

std::string NumberText(double value)
{
    char text[32];
    const auto [end, ec] = std::to_chars(text, text + sizeof text, value);
    return ec == std::errc{} ? std::string(text, end) : std::string("NaN");
}

void Header(std::string& text, std::string_view name, std::string_view type, std::string_view help)
{
    text += "# HELP ";
    text += name;
    text += ' ';
    text += help;
    text += "\n# TYPE ";
    text += name;
    text += ' ';
    text += type;
    text += '\n';
}

template <class Number>
void Single(std::string& text, std::string_view name, std::string_view type, std::string_view help, Number value)
{
    Header(text, name, type, help);
    text += name;
    text += ' ';
    text += IntegerText(value);
    text += '\n';
}

} // namespace

void ServeMetrics::Histogram::Add(double seconds)
{
    std::size_t bucket = 0;
    while (bucket < Bounds.size() && seconds > Bounds[bucket])
        ++bucket;
    if (bucket < Bounds.size())
        ++buckets[bucket];
    ++count;
    sum += seconds;
}

void ServeMetrics::Histogram::Write(std::string& text, std::string_view name, std::string_view labels) const
{
    const std::string comma = labels.empty() ? "" : ",";
    std::uint64_t below = 0;
    for (std::size_t i = 0; i < Bounds.size(); ++i) {
        below += buckets[i];
        text += std::string(name) + "_bucket{" + std::string(labels) + comma + "le=\"" + NumberText(Bounds[i]) +
                "\"} " + IntegerText(below) + "\n";
    }
    text += std::string(name) + "_bucket{" + std::string(labels) + comma + "le=\"+Inf\"} " + IntegerText(count) + "\n";
    const std::string braces = labels.empty() ? "" : "{" + std::string(labels) + "}";
    text += std::string(name) + "_sum" + braces + " " + NumberText(sum) + "\n";
    text += std::string(name) + "_count" + braces + " " + IntegerText(count) + "\n";
}

void ServeMetrics::CountRequest(std::string_view route, int status, double seconds)
{
    std::lock_guard lock(m_mutex);
    ++m_requests[{std::string(route), status}];
    m_durations[std::string(route)].Add(seconds);
}

void ServeMetrics::CountTileRendered(double seconds)
{
    std::lock_guard lock(m_mutex);
    m_tileSeconds.Add(seconds);
}

std::string ServeMetrics::Text(const Snapshot& snapshot) const
{
    std::string text;
    std::lock_guard lock(m_mutex);
    Header(text, Names[0], "counter", "Requests answered, by route and status.");
    for (const auto& [labels, count] : m_requests)
        text += std::string(Names[0]) + "{route=\"" + labels.first + "\",status=\"" + IntegerText(labels.second) +
                "\"} " + IntegerText(count) + "\n";
    Header(text, Names[1], "histogram", "Seconds from a request's headers to its answer's end, by route.");
    for (const auto& [route, histogram] : m_durations)
        histogram.Write(text, Names[1], "route=\"" + route + "\"");
    Single(text, Names[2], "counter", "Tiles rendered, not found in the cache.", m_tileSeconds.count);
    Header(text, Names[3], "histogram", "Seconds a rendered tile took: waiting in the queue, rendering, encoding.");
    m_tileSeconds.Write(text, Names[3], "");
    Single(text, Names[4], "gauge", "Tiles waiting in the render queue.", snapshot.queuedTiles);
    Single(text, Names[14], "gauge", "Parts of whole pictures' bands waiting in the render queue, behind the tiles.",
           snapshot.queuedPictureParts);
    Single(text, Names[5], "gauge", "Whole pictures streaming.", snapshot.pictureStreams);
    Single(text, Names[6], "counter", "Tiles answered from the cache.", m_cacheHits.load());
    Single(text, Names[7], "counter", "Tiles not in the cache.", m_cacheMisses.load());
    Single(text, Names[8], "gauge", "Bytes the tile cache holds, keys included.", snapshot.cacheBytes);
    Single(text, Names[9], "gauge", "Tiles the cache holds.", snapshot.cacheEntries);
    Single(text, Names[10], "counter", "Requests answered 503 because the queue or the streams were full.",
           m_shed.load());
    Single(text, Names[11], "gauge", "Connections open.", m_openConnections.load());
    Single(text, Names[12], "gauge", "Connections waiting, without a thread, for their tile to render.",
           m_suspendedConnections.load());
    Single(text, Names[13], "gauge", "1 while the server takes requests, 0 while starting or draining.",
           snapshot.ready ? 1 : 0);
    return text;
}

std::span<const std::string_view> ServeMetrics::MetricNames()
{
    return Names;
}

} // namespace potential::serve
