#pragma once

#include "pixel_pipeline.h"

#include <cstdint>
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
