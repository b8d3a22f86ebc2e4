#include "picture/picture_stream.h"

#include "core/band_loop.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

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

// Rows computed between two hand-ons to the writer: the render pass's band
// at the least, more where rows are narrow, up to a megabyte of levels. Each
// band ends with every thread waiting for the last one; measured on a Julia
// set of 2048 x 2048, bands of 128 rows took 12 % less time than bands of 32.
int StreamBandRows(int width)
{
    constexpr std::size_t MostBandBytes = std::size_t{1} << 20;
    constexpr int MostBandRows = 4 * BandRows;
    const std::size_t fitting = MostBandBytes / static_cast<std::size_t>(width);
    const auto rows = static_cast<int>(std::min<std::size_t>(MostBandRows, fitting));
    return std::max(BandRows, rows / BandRows * BandRows);
}

} // namespace

bool StreamPicture(const PixelPipeline& pipeline, BandRenderer& renderer, RowSink& png,
                   const std::function<void(long long rowsDone)>& rowsDone)
{
    const int width = pipeline.plane.width;
    const int height = pipeline.plane.height;
    const int bandRows = StreamBandRows(width);
    const auto bandBytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(bandRows);
    // Two bands: the renderer fills one while one of its threads writes the
    // other. A thread of its own for the writing would take turns with the
    // renderer's on the same cores, and each band would wait for both.
    std::array<std::vector<std::uint8_t>, 2> bands{std::vector<std::uint8_t>(bandBytes),
                                                   std::vector<std::uint8_t>(bandBytes)};
    bool writing = false; // `written` holds a band not yet written
    Band written;
    const auto write = [&] { return WriteRows(png, bands[written.index % 2], written.rowCount, width); };

    Band band;
    for (; band.firstRow < height; band.firstRow += bandRows, ++band.index) {
        band.rowCount = std::min(bandRows, height - band.firstRow);
        const auto levels = std::span<std::uint8_t>(bands[band.index % 2]);
        if (!writing) {
            renderer.RenderBand(pipeline, band.firstRow, band.rowCount, levels);
        } else {
            bool ok = false;
            renderer.RenderBandAlongside(pipeline, band.firstRow, band.rowCount, levels, [&] { ok = write(); });
            if (!ok)
                return false;
            rowsDone(written.firstRow + written.rowCount);
        }
        written = band;
        writing = true;
    }
    if (writing) {
        if (!write())
            return false;
        rowsDone(written.firstRow + written.rowCount);
    }
    return png.Finish();
}

} // namespace potential::picture
