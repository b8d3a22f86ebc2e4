// What a tile costs the server once it is in the tile cache: the request
// path from the query to the cached bytes (Routes::Handle), for a deep view
// whose intensity is given as a number and for the same view with
// intensity=auto. "auto" is resolved once per view and remembered, so the
// two should cost the same.
//
// Run the pair interleaved, in one sitting:
//   serve_cached_tile_bench --benchmark_repetitions=10
//     --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true

#include "core/number_text.h"
#include "core/threads/parallel_band_renderer.h"
#include "fields/resolved_view.h"
#include "serve/routes.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace potential::serve {
namespace {

// 1e-6 across the boundary in the seahorse valley near -0.7436 + 0.1318i,
// at the largest iteration limit: sampling its intensity takes about 0.14 s.
QueryArguments DeepView(std::string intensity)
{
    return {{"left", "-0.7436443870371586"},
            {"right", "-0.7436433870371587"},
            {"bottom", "0.1318254042053119"},
            {"top", "0.1318264042053119"},
            {"maxiter", "32767"},
            {"intensity", std::move(intensity)}};
}

constexpr std::string_view DeepTile = "/tile/3/5/2.png";

struct Server {
    ServeSettings settings;
    RenderQueue queue{std::make_unique<ParallelBandRenderer>(0), settings.queueLength};
    Routes routes{settings, queue};

    // The bytes of a tile, failing the run if there are none.
    std::shared_ptr<const std::string> Tile(const QueryArguments& arguments)
    {
        const Response response = routes.Handle("GET", DeepTile, arguments, std::nullopt);
        if (response.status != 200 || !response.body) {
            std::fprintf(stderr, "tile answered %d\n", response.status);
            std::exit(1);
        }
        return response.body;
    }
};

Server& SharedServer()
{
    static Server server;
    return server;
}

// The number "auto" comes to for the deep view, as its text.
const std::string& ChosenIntensity()
{
    static const std::string text = [] {
        std::map<std::string, std::string> extras;
        const auto view = ParseViewRequest(DeepView("auto"), {}, extras);
        if (!view.value || !view.value->intensity.chosen) {
            std::fprintf(stderr, "the deep view chose no intensity\n");
            std::exit(1);
        }
        return view.value->texts.at(fields::FieldId::Intensity);
    }();
    return text;
}

void CachedTile(benchmark::State& state, const QueryArguments& arguments)
{
    Server& server = SharedServer();
    // Rendered and kept once, before the timing.
    const auto first = server.Tile(arguments);
    for (auto _ : state) {
        const auto bytes = server.Tile(arguments);
        benchmark::DoNotOptimize(bytes.get());
        if (bytes != first)
            state.SkipWithError("the tile was not the cached one");
    }
}

void BM_CachedTileNumberedIntensity(benchmark::State& state)
{
    CachedTile(state, DeepView(ChosenIntensity()));
}
void BM_CachedTileAutoIntensity(benchmark::State& state)
{
    CachedTile(state, DeepView("auto"));
}

BENCHMARK(BM_CachedTileNumberedIntensity)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CachedTileAutoIntensity)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace potential::serve

BENCHMARK_MAIN();
