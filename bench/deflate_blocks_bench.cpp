// Finding where each band's DEFLATE stream ends, as the PNG writer must before
// it joins the bands into one stream: the block scanner against zlib's
// inflate, which has to produce every byte to get there. The picture is 64 MB
// of grey rows compressed in 256 KB pieces at libdeflate's level 4.

#include "picture/deflate_blocks.h"

#include <benchmark/benchmark.h>
#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <random>
#include <vector>

namespace potential::picture {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::size_t kRowBytes = 4096;
constexpr std::size_t kRows = 16384;
// 64 rows of 4096 bytes make one piece, so the 16384 rows give 256 pieces of equal size.
constexpr std::size_t kPieceBytes = 256 * 1024;
constexpr int kLevel = 4;

// Rows of black and white areas whose edges drift from row to row, with a
// stretch of noisy greys at each edge, as the potential shows near the set.
Bytes PictureRows()
{
    std::mt19937 random(1);
    std::vector<std::size_t> edges = {500, 1300, 2100, 2900, 3700};
    Bytes picture;
    picture.reserve(kRowBytes * kRows);
    for (std::size_t row = 0; row < kRows; ++row) {
        // random() % 5 - 2 moves an edge by -2 to 2 columns. The clamp keeps it within 64 .. 4032,
        // so the unsigned sum never drops below zero and the noise after an edge stays inside the
        // row.
        for (std::size_t& edge : edges)
            edge = std::clamp<std::size_t>(edge + random() % 5 - 2, 64, kRowBytes - 64);
        std::uint8_t level = 0;
        std::size_t next = 0;
        for (std::size_t x = 0; x < kRowBytes; ++x) {
            if (next < edges.size() && x == edges[next]) {
                level = static_cast<std::uint8_t>(255 - level);
                ++next;
            }
            // next has already moved past an edge reached at this x, so the noise covers the
            // edge's own column and the 11 after it: 500 .. 511 for an edge at 500. Testing next
            // first keeps edges[next - 1] from being read before the first edge.
            const bool nearEdge = next > 0 && x < edges[next - 1] + 12;
            picture.push_back(nearEdge ? static_cast<std::uint8_t>(random()) : level);
        }
    }
    return picture;
}

struct Pieces {
    std::size_t pictureBytes = 0;
    std::size_t compressedBytes = 0;
    std::vector<Bytes> streams;
};

const Pieces& CompressedPieces()
{
    static const Pieces pieces = [] {
        const Bytes picture = PictureRows();
        libdeflate_compressor* compressor = libdeflate_alloc_compressor(kLevel);
        Pieces made;
        made.pictureBytes = picture.size();
        for (std::size_t begin = 0; begin < picture.size(); begin += kPieceBytes) {
            const std::size_t size = std::min(kPieceBytes, picture.size() - begin);
            Bytes stream(libdeflate_deflate_compress_bound(compressor, size));
            stream.resize(
                libdeflate_deflate_compress(compressor, picture.data() + begin, size, stream.data(), stream.size()));
            made.compressedBytes += stream.size();
            made.streams.push_back(std::move(stream));
        }
        libdeflate_free_compressor(compressor);
        return made;
    }();
    return pieces;
}

void ReportSizes(benchmark::State& state, const Pieces& pieces)
{
    state.counters["ratio"] = static_cast<double>(pieces.pictureBytes) / static_cast<double>(pieces.compressedBytes);
    // Both benchmarks count uncompressed picture bytes, though the scanner is given only the
    // compressed ones, so their rates compare directly.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * pieces.pictureBytes));
}

void BM_ScanDeflateBlocks(benchmark::State& state)
{
    const Pieces& pieces = CompressedPieces();
    for (auto _ : state) {
        for (const Bytes& stream : pieces.streams) {
            const std::optional<DeflateLayout> layout = ScanDeflateBlocks(stream);
            if (!layout) {
                state.SkipWithError("a piece did not scan");
                return;
            }
            benchmark::DoNotOptimize(layout->lastBlockBit);
        }
    }
    ReportSizes(state, pieces);
}
BENCHMARK(BM_ScanDeflateBlocks)->Unit(benchmark::kMillisecond);

void BM_InflateToBlockEnd(benchmark::State& state)
{
    const Pieces& pieces = CompressedPieces();
    Bytes discarded(kPieceBytes);
    for (auto _ : state) {
        for (const Bytes& stream : pieces.streams) {
            z_stream z{};
            // Negative window bits mean raw DEFLATE without zlib's header and checksum, which is
            // what libdeflate_deflate_compress writes; 15 is the full 32 KB window.
            inflateInit2(&z, -15);
            z.next_in = const_cast<std::uint8_t*>(stream.data());
            z.avail_in = static_cast<uInt>(stream.size());
            int result = Z_OK;
            // Z_BLOCK makes inflate stop at block boundaries with Z_OK, so one stream can take
            // several calls. Each call may start the buffer afresh because zlib keeps its own
            // window for back references. Z_STREAM_END or an error ends the loop.
            while (result == Z_OK) {
                z.next_out = discarded.data();
                z.avail_out = static_cast<uInt>(discarded.size());
                result = inflate(&z, Z_BLOCK);
            }
            benchmark::DoNotOptimize(z.data_type);
            // Frees zlib's state before the result is tested, so the early return leaks nothing.
            inflateEnd(&z);
            if (result != Z_STREAM_END) {
                state.SkipWithError("a piece did not inflate");
                return;
            }
        }
    }
    ReportSizes(state, pieces);
}
BENCHMARK(BM_InflateToBlockEnd)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace potential::picture

BENCHMARK_MAIN();
