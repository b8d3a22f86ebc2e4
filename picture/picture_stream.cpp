#include "picture/picture_stream.h"

#include "core/threads/band_loop.h"
#include "picture/kept_buffers.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>

namespace potential::picture {

namespace {

bool WriteRows(RowSink& png, std::span<const std::uint8_t> levels, int rowCount, int width)
{
    const auto rowBytes = static_cast<std::size_t>(width);
    for (int row = 0; row < rowCount; ++row) {
        if (!png.WriteRow(levels.data() + static_cast<std::size_t>(row) * rowBytes))
            return false;
    }
    return true;
}

constexpr std::size_t BandBuffers = 3;
constexpr std::size_t MostBandBytes = std::size_t{1} << 20;

// Rows computed between two hand-ons to the writer: the render pass's band
// at the least, more where rows are narrow, up to a megabyte of levels.
int StreamBandRows(int width)
{
    constexpr int MostBandRows = 4 * BandRows;
    const std::size_t fitting = MostBandBytes / static_cast<std::size_t>(width);
    const auto rows = static_cast<int>(std::min<std::size_t>(MostBandRows, fitting));
    return std::max(BandRows, rows / BandRows * BandRows);
}

// The band buffers of two pictures at once (a server may stream several),
// kept for the next.
KeptBuffers& KeptBands()
{
    static KeptBuffers& kept = *new KeptBuffers(2 * BandBuffers, MostBandBytes);
    return kept;
}

// A picture's band buffers, back to the kept ones however its stream ends.
struct HeldBands {
    std::array<UnsetBytes, BandBuffers> bytes;
    ~HeldBands()
    {
        for (UnsetBytes& band : bytes)
            KeptBands().Keep(std::move(band));
    }
};

} // namespace

bool StreamPicture(const PixelPipeline& pipeline, BandRenderer& renderer, RowSink& png,
                   const std::function<void(long long rowsDone)>& rowsDone)
{
    const int width = pipeline.plane.width;
    const int bandRows = StreamBandRows(width);
    const auto bandBytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(bandRows);
    // Three bands: one being written while the renderer's threads fill the
    // next two, so a thread done with its share of one band goes on to the
    // next instead of waiting for the write. Not cleared first: the renderer
    // writes every level before it is read, and each page of a new buffer
    // is first touched by the thread that computes into it, not all of them
    // by this one before any computing starts (a millisecond for 4096-pixel
    // rows on 15 cores).
    HeldBands bands;
    std::array<std::span<std::uint8_t>, BandBuffers> buffers;
    for (std::size_t i = 0; i < BandBuffers; ++i) {
        bands.bytes[i] = KeptBands().Take();
        bands.bytes[i].resize(bandBytes);
        buffers[i] = bands.bytes[i];
    }
    if (renderer.SharesSideWork())
        png.ShareWork();
    const bool streamed = renderer.StreamBands(
        pipeline, bandRows, buffers,
        [&](const Band& band, std::span<const std::uint8_t> levels) {
            if (!WriteRows(png, levels, band.rowCount, width))
                return false;
            rowsDone(band.firstRow + band.rowCount);
            return true;
        },
        [&] { return png.HelpOnce(); });
    return streamed && png.Finish();
}

} // namespace potential::picture
