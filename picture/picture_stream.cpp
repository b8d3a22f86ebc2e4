#include "picture/picture_stream.h"

#include "core/band_loop.h"

#include <array>
#include <cstdint>
#include <future>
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

} // namespace

bool StreamPicture(const PixelPipeline& pipeline, BandRenderer& renderer, RowSink& png,
                   const std::function<void(long long rowsDone)>& rowsDone)
{
    const int width = pipeline.plane.width;
    const auto bandBytes = static_cast<std::size_t>(width) * BandRows;
    // Two bands: the renderer fills one while the encoder writes the other.
    // Declared before the write that may still read one of them.
    std::array<std::vector<std::uint8_t>, 2> bands{std::vector<std::uint8_t>(bandBytes),
                                                   std::vector<std::uint8_t>(bandBytes)};
    std::future<bool> writing;
    Band writingBand;

    // Waits for the band being written, if any, and reports it.
    const auto written = [&] {
        if (!writing.valid())
            return true;
        if (!writing.get())
            return false;
        rowsDone(writingBand.firstRow + writingBand.rowCount);
        return true;
    };

    const bool handedOn = RenderBands(
        renderer, pipeline, BandRows,
        [&bands](const Band& band) { return std::span<std::uint8_t>(bands[band.index % 2]); },
        [&](const Band& band, std::span<const std::uint8_t> levels) {
            if (!written())
                return false;
            writingBand = band;
            // The last band has nothing to overlap with. A thread that cannot
            // be started leaves the write to get(), on this thread: slower,
            // never wrong.
            const bool last = band.firstRow + band.rowCount == pipeline.plane.height;
            writing = std::async(last ? std::launch::deferred : std::launch::async | std::launch::deferred,
                                 WriteRows, std::ref(png), levels, band.rowCount, width);
            return true;
        });
    return handedOn && written() && png.Finish();
}

} // namespace potential::picture
