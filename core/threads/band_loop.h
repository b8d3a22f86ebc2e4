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

// The bands a stream hands on for a picture of height rows: bandRows rows
// each from the top, but the rows of the last such band in bands of
// BandRows (or bandRows, if fewer). The hand-on of a band (its rows filtered
// and counted, its pieces handed to the encoder) runs on one thread while
// the next bands are computed; only the last one's is left once computing
// ends, and a short one's took a quarter of the time a band of 128 rows
// took: a third of a millisecond less at the end of a 4096 x 4096 picture.
class StreamBandLayout {
public:
    StreamBandLayout(int height, int bandRows)
        : m_height(std::max(height, 0)),
          m_bandRows(std::max(bandRows, 1)),
          m_shortRows(std::min(BandRows, m_bandRows)),
          m_longBands(m_height > 0 ? (m_height - 1) / m_bandRows : 0),
          m_count(m_longBands + (m_height - m_longBands * m_bandRows + m_shortRows - 1) / m_shortRows)
    {
    }

    int Count() const { return m_count; }

    // The index-th band, 0 <= index < Count().
    Band At(int index) const
    {
        const int shortIndex = index - m_longBands;
        const int firstRow = shortIndex < 0 ? index * m_bandRows : m_longBands * m_bandRows + shortIndex * m_shortRows;
        return {index, firstRow, std::min(shortIndex < 0 ? m_bandRows : m_shortRows, m_height - firstRow)};
    }

private:
    int m_height;
    int m_bandRows;
    int m_shortRows;
    int m_longBands; // the bands of bandRows rows before the short ones
    int m_count;
};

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
