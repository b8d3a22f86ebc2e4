#include "band_renderer.h"

#include "parallel_band_renderer.h"

namespace potential {

void ScalarBandRenderer::RenderBand(const PixelPipeline& pipeline, int firstRow, int rowCount,
                                    std::span<std::uint8_t> levels)
{
    const int width = pipeline.plane.width;
    for (int row = 0; row < rowCount; ++row) {
        const double imag = pipeline.plane.ImagAt(firstRow + row);
        // row counts from the band's top, because levels holds only this band, while ImagAt needs
        // the row within the picture.
        std::uint8_t* out = levels.data() + static_cast<std::size_t>(row) * static_cast<std::size_t>(width);
        for (int x = 0; x < width; ++x)
            out[x] = pipeline.LevelAt(x, imag);
    }
}

BandRenderer& DefaultBandRenderer()
{
    // Made on first use; its threads are joined when the program exits.
    static ParallelBandRenderer renderer;
    return renderer;
}

} // namespace potential
