#include "core/threads/band_renderer.h"

#include "core/threads/band_loop.h"
#include "core/threads/parallel_band_renderer.h"

#include <algorithm>
#include <cstddef>

namespace potential {

void ScalarBandRenderer::RenderBand(const PixelPipeline& pipeline, int firstRow, int rowCount,
                                    std::span<std::uint8_t> levels)
{
    const int width = pipeline.plane.width;
    for (int row = 0; row < rowCount; ++row) {
        const double imag = pipeline.plane.ImagAt(firstRow + row);
        std::uint8_t* out = levels.data() + static_cast<std::size_t>(row) * static_cast<std::size_t>(width);
        for (int x = 0; x < width; ++x)
            out[x] = pipeline.LevelAt(x, imag);
    }
}

std::span<std::uint8_t> StreamBuffer(std::span<const std::span<std::uint8_t>> buffers, const Band& band, int width)
{
    return buffers[static_cast<std::size_t>(band.index) % buffers.size()].first(
        static_cast<std::size_t>(BandPixelCount(width, band.rowCount)));
}

bool BandRenderer::StreamBands(const PixelPipeline& pipeline, int bandRows,
                               std::span<const std::span<std::uint8_t>> buffers, const BandHandOn& handOn,
                               const BandSideWork& sideWork)
{
    const int width = pipeline.plane.width;
    const StreamBandLayout layout(pipeline.plane.height, bandRows);
    for (int index = 0; index < layout.Count(); ++index) {
        const Band band = layout.At(index);
        const std::span<std::uint8_t> levels = StreamBuffer(buffers, band, width);
        RenderBand(pipeline, band.firstRow, band.rowCount, levels);
        if (!handOn(band, levels))
            return false;
        while (sideWork && sideWork()) {
        }
    }
    return true;
}

BandRenderer& DefaultBandRenderer()
{
    // Made on first use and never destroyed: its threads wait until the
    // program's exit ends them. Waking and joining them, one after another,
    // and unmapping their stacks took about a third of a millisecond at the
    // exit of every run on 15 cores.
    static ParallelBandRenderer& renderer = *new ParallelBandRenderer;
    return renderer;
}

} // namespace potential
