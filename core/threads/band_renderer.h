#pragma once

#include "core/pixel_pipeline.h"

#include <cstdint>
#include <functional>
#include <span>
#include <system_error>

namespace potential {

// Rows firstRow .. firstRow + rowCount - 1 of a picture, the index-th band
// counted from the top.
struct Band {
    int index = 0;
    int firstRow = 0;
    int rowCount = 0;
};

// Takes a whole band's levels, row after row; false stops the stream.
using BandHandOn = std::function<bool(const Band& band, std::span<const std::uint8_t> levels)>;

// Does one share of the work the hand-ons left behind (compressing a piece
// of a picture), on whichever thread is free; false when none is waiting.
// Must be safe to call from several threads at once and must not throw.
using BandSideWork = std::function<bool()>;

// Where a stream keeps a band's levels: the buffers in turn, band by band,
// each cut to the band's rows of width pixels.
std::span<std::uint8_t> StreamBuffer(std::span<const std::span<std::uint8_t>> buffers, const Band& band, int width);

// Computes the grey levels of whole rows. A render pass asks for one band of
// rows at a time and writes them out itself, so an implementation is free to
// spread the arithmetic over lanes and cores; its levels must equal those of
// PixelPipeline::LevelAt exactly.
class BandRenderer {
public:
    virtual ~BandRenderer() = default;

    // Fills levels (rowCount * plane.width bytes, row after row) for rows
    // firstRow .. firstRow + rowCount - 1.
    virtual void RenderBand(const PixelPipeline& pipeline, int firstRow, int rowCount,
                            std::span<std::uint8_t> levels) = 0;

    // Computes the picture band by band, bandRows rows each from the top but
    // the last such band's rows in shorter bands (StreamBandLayout in
    // band_loop.h), and hands each band on once it is whole: in order, one
    // hand-on at a time, while the bands after it are computed. A band's
    // levels go into one of the buffers (at least two, each of bandRows rows)
    // and stay there until its hand-on returns. A hand-on may run on any of
    // the renderer's threads. Stops after a hand-on that returns false and
    // returns whether every band was handed on; an exception from a hand-on
    // is thrown here once every thread has stopped. Threads with nothing to
    // hand on take the side work, if any, before computing further bands.
    // Whether StreamBands runs the side work on other threads while bands
    // are handed on; here it runs after each hand-on, on the same thread.
    virtual bool SharesSideWork() const { return false; }

    virtual bool StreamBands(const PixelPipeline& pipeline, int bandRows,
                             std::span<const std::span<std::uint8_t>> buffers, const BandHandOn& handOn,
                             const BandSideWork& sideWork = {});

    // Why one of the renderer's threads could not be started, if one could
    // not (the others then do its share); waits until all have been.
    virtual std::error_code ThreadStartFailure() { return {}; }
};

// The plain per-pixel loop: the reference every faster path is held to.
class ScalarBandRenderer final : public BandRenderer {
public:
    void RenderBand(const PixelPipeline& pipeline, int firstRow, int rowCount, std::span<std::uint8_t> levels) override;
};

// The fastest renderer this machine supports, made once and shared.
BandRenderer& DefaultBandRenderer();

} // namespace potential
