#include "parallel_band_renderer.h"

#include <algorithm>
#include <thread>

namespace potential {

namespace {

// Pixels a thread takes from a band at a time: small enough that the threads
// end a band together, large enough that taking them costs nothing.
constexpr int LongestRun = 64;
// Runs per thread below which a band is cut finer, so that even a narrow
// band is shared.
constexpr int RunsPerThread = 8;

int HelperCount(int threadCount)
{
    if (threadCount <= 0)
        threadCount = static_cast<int>(std::thread::hardware_concurrency());
    return std::max(threadCount, 1) - 1;
}

struct Job {
    BandKernel kernel;
    const BandWork* work;
};

void RunJob(void* context)
{
    const Job& job = *static_cast<const Job*>(context);
    job.kernel(*job.work);
}

} // namespace

ParallelBandRenderer::ParallelBandRenderer(int threadCount, const SimdTarget& target)
    : m_target(target), m_pool(HelperCount(threadCount))
{
}

void ParallelBandRenderer::RenderBand(const PixelPipeline& pipeline, int firstRow, int rowCount,
                                      std::span<std::uint8_t> levels)
{
    RenderBand(pipeline, firstRow, rowCount, BandOutputs{levels, {}, {}});
}

void ParallelBandRenderer::RenderBand(const PixelPipeline& pipeline, int firstRow, int rowCount,
                                      const BandOutputs& outputs)
{
    const int pixelCount = pipeline.plane.width * rowCount;
    if (pixelCount <= 0)
        return;
    const int runLength = std::clamp(pixelCount / (ThreadCount() * RunsPerThread), 1, LongestRun);
    PixelQueue queue(pixelCount, runLength);
    const BandWork work{pipeline, firstRow, outputs, queue};
    Job job{m_target.kernel, &work};
    m_pool.RunOnAll(&RunJob, &job);
}

} // namespace potential
