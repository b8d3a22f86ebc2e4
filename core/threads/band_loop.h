#pragma once

#include "core/threads/band_renderer.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

namespace potential {

// Rows computed between two hand-ons: the dialog looks at its input queue
// after each band, the headless renderer passes each band to the encoder.
constexpr int BandRows = 32;

// A band's share of a buffer that holds the whole picture, width entries a row.
template <class T>
std::span<T> BandOf(std::span<T> picture, const Band& band, int width)
{
    const auto rowLength = static_cast<std::size_t>(width);
    return picture.subspan(static_cast<std::size_t>(band.firstRow) * rowLength,
                           static_cast<std::size_t>(band.rowCount) * rowLength);
}

// Goes down the picture one band of bandRows rows at a time (the last one may
// be shorter): renders each band into the outputs where(band) names, then
// calls handOn(band, outputs). Stops after a hand-on that returns false.
// Returns whether every band was handed on.
template <class Renderer, class Where, class HandOn>
bool RenderBands(Renderer& renderer, const PixelPipeline& pipeline, int bandRows, Where where, HandOn handOn)
{
    const int height = pipeline.plane.height;
    Band band;
    for (; band.firstRow < height; band.firstRow += bandRows, ++band.index) {
        band.rowCount = std::min(bandRows, height - band.firstRow);
        const auto outputs = where(band);
        renderer.RenderBand(pipeline, band.firstRow, band.rowCount, outputs);
        if (!handOn(band, outputs))
            return false;
    }
    return true;
}

// The whole picture into levels (width * height bytes), asked for band by
// band as a render pass asks for it.
inline void RenderPicture(BandRenderer& renderer, const PixelPipeline& pipeline, std::span<std::uint8_t> levels)
{
    RenderBands(
        renderer, pipeline, BandRows, [&](const Band& band) { return BandOf(levels, band, pipeline.plane.width); },
        [](const Band&, std::span<std::uint8_t>) { return true; });
}

} // namespace potential
