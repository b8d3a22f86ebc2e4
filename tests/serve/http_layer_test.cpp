// The HTTP layer's own rules, without a socket: log lines, the body-length
// check, the metrics text, the listen addresses.

#include "serve/access_log.h"
#include "serve/request_framing.h"
#include "serve/serve_metrics.h"
#include "serve/serve_settings.h"

#include <gtest/gtest.h>

#include <string>

namespace potential::serve {
namespace {

TEST(AccessLog, NoRequestCanEndALineOrPassForAnother)
{
    const struct {
        const char* text;
        const char* printable;
    } cases[] = {
        {"/tile/0/0/0.png", "/tile/0/0/0.png"}, {"/he\nGET /x 200", "/he\\x0aGET /x 200"},
        {"/a\r\x1b[2J", "/a\\x0d\\x1b[2J"},     {"/\x7f\xff\xc3\xa9", "/\\x7f\\xff\\xc3\\xa9"},
        {"/back\\x0a", "/back\\x5cx0a"}, // a written-out escape stays told apart
    };
    for (const auto& c : cases)
        EXPECT_EQ(PrintableText(c.text), c.printable) << c.printable;
    EXPECT_EQ(PrintableText(std::string("a\0b", 3)), "a\\x00b");

    AccessRecord record{"ab-7", "GET", "/p\n\"q\"", 200, 12, 3.25, false};
    EXPECT_EQ(AccessLogLine(record, LogFormat::Plain), "GET /p\\x0a\"q\" 200 12 3.2\n");
    EXPECT_EQ(AccessLogLine(record, LogFormat::Json),
              "{\"id\":\"ab-7\",\"method\":\"GET\",\"path\":\"/p\\\\x0a\\\"q\\\"\",\"status\":200,\"bytes\":12,"
              "\"ms\":3.2,\"cut\":false}\n");
    record.status = 0;
    record.cut = true;
    EXPECT_EQ(AccessLogLine(record, LogFormat::Plain), "GET /p\\x0a\"q\" - 12 3.2 cut\n");
}

TEST(RequestFraming, AContentLengthMustBeTheOnlyWordOnTheBodysEnd)
{
    using Headers = std::vector<std::pair<std::string, std::string>>;
    const struct {
        const char* name;
        Headers headers;
        bool ambiguous;
    } cases[] = {
        {"none", {{"Host", "x"}}, false},
        {"one length", {{"Content-Length", "5"}}, false},
        {"chunked alone", {{"Transfer-Encoding", "chunked"}}, false},
        {"two lengths", {{"Content-Length", "5"}, {"Content-Length", "10"}}, true},
        {"the same length twice", {{"Content-Length", "5"}, {"content-length", "5"}}, true},
        {"a list of lengths", {{"Content-Length", "5, 5"}}, true},
        {"length and chunked", {{"CONTENT-LENGTH", "5"}, {"Transfer-Encoding", "chunked"}}, true},
        {"chunked and length", {{"transfer-encoding", "gzip"}, {"Content-Length", "0"}}, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AmbiguousBodyLength(c.headers), c.ambiguous) << c.name;
}

TEST(ServeMetrics, CountsAndHistogramsInThePrometheusTextFormat)
{
    ServeMetrics metrics;
    metrics.CountRequest("tile", 200, 0.002);
    metrics.CountRequest("tile", 200, 0.3);
    metrics.CountRequest("tile", 503, 0.0001);
    metrics.CountCacheMiss();
    metrics.CountTileRendered(0.2);
    metrics.ConnectionOpened();
    metrics.ConnectionOpened();
    metrics.ConnectionClosed();
    ServeMetrics::Snapshot snapshot;
    snapshot.queuedTiles = 3;
    snapshot.queuedPictureParts = 5;
    snapshot.cacheBytes = 4096;
    snapshot.ready = true;
    const std::string text = metrics.Text(snapshot);
    for (const char* line : {
             "potential_serve_requests_total{route=\"tile\",status=\"200\"} 2\n",
             "potential_serve_requests_total{route=\"tile\",status=\"503\"} 1\n",
             // Buckets count every request at or below their bound.
             "potential_serve_request_duration_seconds_bucket{route=\"tile\",le=\"5e-04\"} 1\n",
             "potential_serve_request_duration_seconds_bucket{route=\"tile\",le=\"0.0025\"} 2\n",
             "potential_serve_request_duration_seconds_bucket{route=\"tile\",le=\"0.25\"} 2\n",
             "potential_serve_request_duration_seconds_bucket{route=\"tile\",le=\"0.5\"} 3\n",
             "potential_serve_request_duration_seconds_bucket{route=\"tile\",le=\"+Inf\"} 3\n",
             "potential_serve_request_duration_seconds_count{route=\"tile\"} 3\n",
             "potential_serve_tiles_rendered_total 1\n",
             "potential_serve_tile_render_seconds_count 1\n",
             "potential_serve_queued_tiles 3\n",
             "potential_serve_queued_picture_parts 5\n",
             "potential_serve_cache_misses_total 1\n",
             "potential_serve_cache_bytes 4096\n",
             "potential_serve_open_connections 1\n",
             "potential_serve_ready 1\n",
         })
        EXPECT_NE(text.find(line), std::string::npos) << line;
    // Every metric is introduced once, with its help and its type.
    for (const std::string_view name : ServeMetrics::MetricNames()) {
        const std::string help = "# HELP " + std::string(name) + " ";
        EXPECT_NE(text.find(help), std::string::npos) << name;
        EXPECT_EQ(text.find(help), text.rfind(help)) << name;
        EXPECT_NE(text.find("# TYPE " + std::string(name) + " "), std::string::npos) << name;
    }
}

TEST(ServeSettings, ListensOnIpv4AndIpv6AddressesAsOftenAsGiven)
{
    const ServeSettings defaults;
    const std::string_view two[] = {"--listen", "[::1]:8081", "--listen=0.0.0.0:8082", "--log-format", "json"};
    const auto parsed = ParseServeCommandLine(two, defaults);
    ASSERT_EQ(parsed.action, ServeAction::Serve) << parsed.error;
    ASSERT_EQ(parsed.settings.listen.size(), 2u);
    EXPECT_TRUE(parsed.settings.listen[0].ipv6);
    EXPECT_EQ(parsed.settings.listen[0].address, "::1");
    EXPECT_EQ(parsed.settings.listen[0].Text(), "[::1]:8081");
    EXPECT_FALSE(parsed.settings.listen[1].ipv6);
    EXPECT_EQ(parsed.settings.listen[1].Text(), "0.0.0.0:8082");
    EXPECT_EQ(parsed.settings.logFormat, LogFormat::Json);
    const std::string_view all[] = {"--listen", "[::]:80"};
    EXPECT_EQ(ParseServeCommandLine(all, defaults).settings.listen.at(0).Text(), "[::]:80");
    for (const std::string_view bad :
         {"[::1]80", "[127.0.0.1]:80", "::1:80", "[::1:80", "[]:80", "[fe80::1%eth0]:80"}) {
        const std::string_view arguments[] = {"--listen", bad};
        EXPECT_EQ(ParseServeCommandLine(arguments, defaults).action, ServeAction::UsageError) << bad;
    }
    const std::string_view badFormat[] = {"--log-format", "xml"};
    EXPECT_EQ(ParseServeCommandLine(badFormat, defaults).action, ServeAction::UsageError);
    EXPECT_LT(defaults.connectionsPerAddress * 10, defaults.connectionLimit);
    EXPECT_LT(defaults.headerTimeoutSeconds, defaults.idleTimeoutSeconds);
}

} // namespace
} // namespace potential::serve
