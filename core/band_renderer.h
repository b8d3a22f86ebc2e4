#pragma once

#include "pixel_pipeline.h"

#include <cstdint>
#include <functional>
#include <span>

namespace potential {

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

    // RenderBand, and alongside() once meanwhile, on one of the threads that
    // compute the band: other work of the caller's (writing out the band
    // before, say) shares the cores with the band instead of taking turns
    // with it. Returns when both are done; an exception from alongside() is
    // thrown here once the band is done.
    virtual void RenderBandAlongside(const PixelPipeline& pipeline, int firstRow, int rowCount,
                                     std::span<std::uint8_t> levels, const std::function<void()>& alongside)
    {
        alongside();
        RenderBand(pipeline, firstRow, rowCount, levels);
    }
};

// The plain per-pixel loop: the reference every faster path is held to.
class ScalarBandRenderer final : public BandRenderer {
public:
    void RenderBand(const PixelPipeline& pipeline, int firstRow, int rowCount,
                    std::span<std::uint8_t> levels) override;
};

// The fastest renderer this machine supports, made once and shared.
BandRenderer& DefaultBandRenderer();

} // namespace potential
