/*
 * Renders into a single reused band buffer, passes its rows to the sink in order and then finishes
 * the sink. The caller must already have started the sink with the same width and height.
 */
#include "tools/picture_stream.h"

#include "core/render_pass.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace potential::tools {

bool StreamPicture(const PixelPipeline& pipeline, BandRenderer& renderer, RowSink& png,
                   const std::function<void(long long rowsDone)>& rowsDone)
{
    const int width = pipeline.plane.width;
    const int height = pipeline.plane.height;
    // One grey byte per pixel, with no padding between rows.
    const auto rowBytes = static_cast<std::size_t>(width);
    std::vector<std::uint8_t> band(rowBytes * BandRows);

    for (int bandStart = 0; bandStart < height; bandStart += BandRows) {
        // The last band may be short: with bands of 16 rows and a height of 100, the one starting
        // at 96 has 4.
        const int rows = std::min(BandRows, height - bandStart);
        renderer.RenderBand(pipeline, bandStart, rows, band);
        for (int row = 0; row < rows; ++row) {
            if (!png.WriteRow(band.data() + static_cast<std::size_t>(row) * rowBytes))
                return false;
        }
        rowsDone(bandStart + rows);
    }
    return png.Finish();
}

} // namespace potential::tools
