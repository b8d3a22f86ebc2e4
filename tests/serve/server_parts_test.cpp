// The server's parts that hold state or touch files: the tile cache, the
// render queue's bound and threads, the tiles in flight, the static files'
// folder.

#include "serve/render_queue.h"
#include "serve/serve_settings.h"
#include "serve/static_files.h"
#include "serve/tile_cache.h"
#include "serve/tiles_in_flight.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <stdexcept>
#include <thread>
#include <vector>

namespace potential::serve {
namespace {

namespace fs = std::filesystem;

TileCache::Bytes BytesOf(std::size_t size)
{
    return std::make_shared<const std::string>(size, 'x');
}

TEST(TileCache, DropsTheLeastRecentlyUsedBeyondItsBudget)
{
    // Three 99-byte entries take 297 bytes, or 300 if their one-byte keys count too, so they fit
    // either way. A fourth exceeds the budget and forces one out.
    TileCache cache(300);
    cache.Keep("a", BytesOf(99));
    cache.Keep("b", BytesOf(99));
    cache.Keep("c", BytesOf(99));
    // Find also refreshes an entry's age. Without this call a would be the oldest and would be
    // dropped in place of b.
    ASSERT_TRUE(cache.Find("a")); // a is now the most recent
    cache.Keep("d", BytesOf(99));
    EXPECT_TRUE(cache.Find("a"));
    EXPECT_FALSE(cache.Find("b"));
    EXPECT_TRUE(cache.Find("c"));
    EXPECT_TRUE(cache.Find("d"));
    // An entry larger than the whole budget is not kept, and must not empty the cache on its way.
    // The checks above left a as the oldest entry, so it would be the first to go.
    cache.Keep("huge", BytesOf(1000));
    EXPECT_FALSE(cache.Find("huge"));
    EXPECT_TRUE(cache.Find("a"));
}

// Gives the queue a renderer to own; the jobs in this test ignore it and draw nothing.
class NothingRenderer final : public BandRenderer {
public:
    void RenderBand(const PixelPipeline&, int, int, std::span<std::uint8_t>) override {}
};

TEST(RenderQueue, RefusesTilesBeyondItsLengthAndRunsTheRest)
{
    // The length of 1 counts waiting tiles only, not the one being rendered, so two can be
    // accepted at once.
    RenderQueue queue(std::make_unique<NothingRenderer>(), 1);
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::promise<void> started;
    // The first tile holds the renderer; the second waits; a third is refused.
    auto first = std::async(std::launch::async, [&] {
        return queue.TryRun([&](BandRenderer&) {
            started.set_value();
            released.wait();
        });
    });
    // The first tile must have left the waiting line before the second is offered, otherwise it
    // could still fill the only place and the second would be refused.
    started.get_future().wait();
    auto second = std::async(std::launch::async, [&] { return queue.TryRun([](BandRenderer&) {}); });
    // The async call may not have reached the queue yet. Offering the third tile before the second
    // is waiting would let it take the free place.
    while (queue.WaitingTiles() < 1)
        std::this_thread::yield();
    const bool refused = !queue.TryRun([](BandRenderer&) {});
    EXPECT_TRUE(refused);
    // Must be reached on every path, hence the EXPECT above: futures from std::async block in
    // their destructors until their calls return, and the first job waits for this signal.
    release.set_value();
    EXPECT_TRUE(first.get());
    EXPECT_TRUE(second.get());
    // A refusal is not lasting: once the line has drained, tiles are accepted again.
    EXPECT_TRUE(queue.TryRun([](BandRenderer&) {}));
}

// With a renderer for each of two threads, two tiles run at once: each
// waits until the other has started.
TEST(RenderQueue, RunsAsManyTilesAtOnceAsItHasRenderers)
{
    std::vector<std::unique_ptr<BandRenderer>> renderers;
    renderers.push_back(std::make_unique<NothingRenderer>());
    renderers.push_back(std::make_unique<NothingRenderer>());
    RenderQueue queue(std::move(renderers), 2);
    std::atomic<int> started = 0;
    std::atomic<bool> together = true;
    const auto tile = [&](BandRenderer&) {
        ++started;
        // One thread alone would wait here for ever: give up after a while.
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (started.load() < 2) {
            if (std::chrono::steady_clock::now() > giveUp) {
                together = false;
                return;
            }
            std::this_thread::yield();
        }
    };
    auto first = std::async(std::launch::async, [&] { return queue.TryRun(tile); });
    auto second = std::async(std::launch::async, [&] { return queue.TryRun(tile); });
    EXPECT_TRUE(first.get());
    EXPECT_TRUE(second.get());
    EXPECT_TRUE(together.load());
}

// Requests for one key while it is being made wait for it and share its
// answer, or its exception; another key is made on its own.
TEST(TilesInFlight, MakesOneAnswerForRequestsAtOnce)
{
    TilesInFlight flights;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<int> made = 0;
    const auto make = [&]() -> TilesInFlight::Answer {
        ++made;
        released.wait();
        return "png";
    };
    std::vector<std::future<TilesInFlight::Answer>> answers;
    answers.push_back(std::async(std::launch::async, [&] { return flights.Share("a", make); }));
    while (made.load() < 1)
        std::this_thread::yield();
    for (int i = 0; i < 3; ++i)
        answers.push_back(std::async(std::launch::async, [&] { return flights.Share("a", make); }));
    EXPECT_EQ(flights.Share("b", [] { return TilesInFlight::Answer("other"); }), "other");
    // The waiting requests cannot be seen from outside; give them time to arrive.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    release.set_value();
    for (auto& answer : answers)
        EXPECT_EQ(answer.get(), "png");
    EXPECT_EQ(made.load(), 1);
    // Once answered, the key is made again.
    EXPECT_EQ(flights.Share("a", [] { return TilesInFlight::Answer(); }), std::nullopt);
    EXPECT_THROW(flights.Share("c", []() -> TilesInFlight::Answer { throw std::runtime_error("no"); }),
                 std::runtime_error);
}

TEST(StaticFiles, ServesNothingOutsideTheFolder)
{
    const fs::path root = fs::temp_directory_path() / ("potential-static-" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "web" / "js");
    std::ofstream(root / "web" / "index.html") << "<p>";
    std::ofstream(root / "web" / "js" / "map.js") << "1";
    std::ofstream(root / "secret.txt") << "no";
    fs::create_symlink(root / "secret.txt", root / "web" / "link.txt");
    const std::string web = (root / "web").string();

    EXPECT_EQ(FindStaticFile(web, "index.html")->contentType, "text/html; charset=utf-8");
    EXPECT_EQ(FindStaticFile(web, "js/map.js")->contentType, "text/javascript; charset=utf-8");
    for (const char* outside : {"../secret.txt", "js/../../secret.txt", "link.txt", "/etc/passwd", "", "js", "js/",
                                "./index.html", "js//map.js", "..", "js\\map.js", "missing.html"})
        EXPECT_FALSE(FindStaticFile(web, outside)) << outside;
    EXPECT_FALSE(FindStaticFile("", "index.html"));
    fs::remove_all(root);
}

TEST(ServeSettings, ListensOnLoopbackUnlessTold)
{
    const ServeSettings defaults;
    ASSERT_EQ(defaults.listen.size(), 1u);
    EXPECT_EQ(defaults.listen[0].address, "127.0.0.1");
    const std::string_view listen[] = {"--listen", "0.0.0.0:9000", "--cache-mb=0"};
    const auto parsed = ParseServeCommandLine(listen, defaults);
    ASSERT_EQ(parsed.action, ServeAction::Serve) << parsed.error;
    ASSERT_EQ(parsed.settings.listen.size(), 1u);
    EXPECT_EQ(parsed.settings.listen[0].address, "0.0.0.0");
    EXPECT_EQ(parsed.settings.listen[0].port, 9000);
    EXPECT_EQ(parsed.settings.cacheMegabytes, 0);
    for (const std::string_view bad : {"localhost:80", "127.0.0.1", "127.0.0.1:", "127.0.0.1:65536", "::1:80"}) {
        const std::string_view arguments[] = {"--listen", bad};
        EXPECT_EQ(ParseServeCommandLine(arguments, defaults).action, ServeAction::UsageError) << bad;
    }
    // Port 0 is any free port; -q drops the ready and stopped lines.
    const std::string_view anyPort[] = {"-q", "--listen", "127.0.0.1:0"};
    const auto any = ParseServeCommandLine(anyPort, defaults);
    ASSERT_EQ(any.action, ServeAction::Serve) << any.error;
    ASSERT_EQ(any.settings.listen.size(), 1u);
    EXPECT_EQ(any.settings.listen[0].port, 0);
    EXPECT_TRUE(any.settings.quiet);
    EXPECT_FALSE(defaults.quiet);
    const std::string_view zeroQueue[] = {"--queue", "0"};
    EXPECT_EQ(ParseServeCommandLine(zeroQueue, defaults).action, ServeAction::UsageError);
    EXPECT_NE(ServeHelpText(defaults).find("--max-pixels N"), std::string::npos);
    EXPECT_NE(ServeHelpText(defaults).find("loopback"), std::string::npos);
}

TEST(ServeSettings, TheHelpShowsADefaultOnlyForOptionsWithAValue)
{
    ServeSettings defaults;
    defaults.webFolder = "/srv/web";
    const std::string help = ServeHelpText(defaults);
    EXPECT_EQ(help.find("[]"), std::string::npos) << help;
    const std::string_view lines[] = {
        "  -q, --quiet           no line when ready to serve and when stopped\n",
        "  -h, --help            show this help and exit\n",
        "  --version             show the version and exit\n",
        "  --web DIR             folder of the viewer page [/srv/web]\n",
        "  --queue N             tiles waiting to render before 503 [64]\n",
    };
    for (const std::string_view line : lines)
        EXPECT_NE(help.find(line), std::string::npos) << line;
}

} // namespace
} // namespace potential::serve
