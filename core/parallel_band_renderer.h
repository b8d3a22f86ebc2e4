#pragma once

#include "band_renderer.h"
#include "simd_kernel.h"
#include "worker_pool.h"

namespace potential {

// Computes each band with a vector kernel on every core at once. The calling
// thread takes part and RenderBand returns only when the whole band is done,
// so the caller still sees one band after another.
class ParallelBandRenderer final : public BandRenderer {
public:
    // threadCount counts the calling thread; 0 means one per processor the
    // calling thread may run on.
    explicit ParallelBandRenderer(int threadCount = 0, const SimdTarget& target = BestSimdTarget());

    void RenderBand(const PixelPipeline& pipeline, int firstRow, int rowCount,
                    std::span<std::uint8_t> levels) override;

    // The same with every output the kernel offers; each non-empty span holds
    // rowCount * width entries.
    void RenderBand(const PixelPipeline& pipeline, int firstRow, int rowCount,
                    const BandOutputs& outputs);

    // The first thread to start on the band runs alongside() first, then
    // joins the others.
    void RenderBandAlongside(const PixelPipeline& pipeline, int firstRow, int rowCount,
                             std::span<std::uint8_t> levels, const std::function<void()>& alongside) override;

    int ThreadCount() const { return m_pool.ThreadCount(); }
    const SimdTarget& Target() const { return m_target; }

private:
    void Render(const PixelPipeline& pipeline, int firstRow, int rowCount, const BandOutputs& outputs,
                const std::function<void()>* alongside);

    SimdTarget m_target;
    WorkerPool m_pool;
};

} // namespace potential
