#pragma once

#include "core/threads/band_renderer.h"
#include "core/vector_kernel/simd_kernel.h"
#include "core/threads/worker_pool.h"

namespace potential {

// Computes each band with a vector kernel on every core at once. The calling
// thread takes part and RenderBand returns only when the whole band is done,
// so the caller still sees one band after another.
class ParallelBandRenderer final : public BandRenderer {
public:
    // threadCount counts the calling thread; 0 means one per processor the
    // calling thread may run on.
    explicit ParallelBandRenderer(int threadCount = 0, const SimdTarget& target = BestSimdTarget());

    void RenderBand(const PixelPipeline& pipeline, int firstRow, int rowCount, std::span<std::uint8_t> levels) override;

    // The same with every output the kernel offers; each non-empty span holds
    // rowCount * width entries.
    void RenderBand(const PixelPipeline& pipeline, int firstRow, int rowCount, const BandOutputs& outputs);

    // Every thread takes whatever is next, the next band's hand-on or runs of
    // pixels of the first band not yet shared out, so none waits for the
    // others at a band's end; computing runs ahead of the hand-ons by at most
    // as many bands as there are buffers.
    bool SharesSideWork() const override { return ThreadCount() > 1; }

    // The side work comes before computing, so what the hand-ons leave
    // (pieces to compress) never piles up beyond what they allow.
    bool StreamBands(const PixelPipeline& pipeline, int bandRows, std::span<const std::span<std::uint8_t>> buffers,
                     const BandHandOn& handOn, const BandSideWork& sideWork = {}) override;

    std::error_code ThreadStartFailure() override { return m_pool.StartFailure(); }

    int ThreadCount() const { return m_pool.ThreadCount(); }
    const SimdTarget& Target() const { return m_target; }

private:
    SimdTarget m_target;
    WorkerPool m_pool;
};

} // namespace potential
