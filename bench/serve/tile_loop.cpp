// The rate at which the core renders and encodes a list of tiles in a plain
// loop, without HTTP: the yardstick for potential-serve's cold tiles. As in
// the server, each thread (one per processor the loop may run on) renders
// and encodes whole tiles with a one-thread renderer of its own.
// Usage: serve_tile_loop PATHS_FILE [SECONDS]; each line a /tile/Z/X/Y.png
// path, with or without a query.

#include "core/threads/band_loop.h"
#include "core/threads/parallel_band_renderer.h"
#include "core/threads/usable_processors.h"
#include "serve/png_bytes.h"
#include "serve/tile_address.h"
#include "serve/view_request.h"
#include "picture/picture_texts.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

using namespace potential;
using namespace potential::serve;

namespace {

// "a=1&b=2" into pairs; the benchmark's queries need no percent decoding.
QueryArguments Arguments(const std::string& query)
{
    QueryArguments arguments;
    std::size_t start = 0;
    while (start < query.size()) {
        // min turns npos into the end of the query for the last pair. A pair without '=' becomes a
        // name with an empty value: "a=1&b" gives (a, 1) and (b, ""). A trailing '&' adds no pair,
        // as start then equals the size.
        const std::size_t end = std::min(query.find('&', start), query.size());
        const std::string pair = query.substr(start, end - start);
        const std::size_t equals = pair.find('=');
        arguments.emplace_back(pair.substr(0, equals), equals == std::string::npos ? "" : pair.substr(equals + 1));
        start = end + 1;
    }
    return arguments;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: serve_tile_loop PATHS_FILE [SECONDS]\n");
        return 2;
    }
    const double seconds = argc > 2 ? std::stod(argv[2]) : 5.0;
    std::vector<std::pair<TileAddress, ViewRequest>> tiles;
    std::ifstream file(argv[1]);
    for (std::string line; std::getline(file, line);) {
        const std::size_t question = line.find('?');
        const auto address = ParseTilePath(line.substr(0, question));
        std::map<std::string, std::string> extras;
        const auto view =
            ParseViewRequest(Arguments(question == std::string::npos ? "" : line.substr(question + 1)), {}, extras);
        if (!address || !view.value) {
            std::fprintf(stderr, "not a tile: %s\n", line.c_str());
            return 2;
        }
        tiles.emplace_back(*address, *view.value);
    }
    const int threadCount = UsableProcessorCount();
    std::atomic<std::size_t> next = 0;
    std::atomic<std::size_t> bytes = 0;
    const auto start = std::chrono::steady_clock::now();
    const auto elapsed = [&] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < threadCount; ++t) {
        threads.emplace_back([&] {
            ParallelBandRenderer renderer(1);
            std::vector<std::uint8_t> levels(TileSide * TileSide);
            while (elapsed() < seconds) {
                const auto& [address, view] = tiles[next++ % tiles.size()];
                const PictureWindow window = address.Window();
                RenderPicture(renderer, MakePixelPipeline(view.parameters, view.sources, window), levels);
                const auto texts = picture::PictureTexts(picture::PictureOfWindow(view.texts, window));
                bytes += EncodePng(levels, TileSide, TileSide, texts).size();
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    const double took = elapsed();
    const std::size_t done = next.load();
    std::printf("%zu tiles in %.2f s: %.1f tiles/s, %.1f kB a tile, %d threads\n", done, took, done / took,
                bytes.load() / 1024.0 / static_cast<double>(done), threadCount);
    return 0;
}
