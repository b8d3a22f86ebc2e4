#include "parallel_band_renderer.h"

#include "usable_processors.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>

namespace potential {

namespace {

// Pixels a thread takes from a band at a time: small enough that the threads
// end a band together, large enough that taking them costs nothing. Runs are
// whole cache lines of the levels, so no two threads write into one line;
// runs of 64 pixels measured 1.27 times one thread on two cores at limit 96,
// runs of 1024 1.8 times.
constexpr PixelIndex PixelsPerLine = CacheLineBytes;
constexpr PixelIndex LongestRun = 16 * PixelsPerLine;
// Runs per thread below which a band is cut finer, so that even a narrow
// band is shared.
constexpr PixelIndex RunsPerThread = 8;

int HelperCount(int threadCount)
{
    if (threadCount <= 0)
        threadCount = UsableProcessorCount();
    return std::max(threadCount, 1) - 1;
}

PixelIndex RunLength(PixelIndex pixelCount, int threadCount)
{
    const PixelIndex share = pixelCount / (PixelIndex{threadCount} * RunsPerThread);
    return std::clamp((share + PixelsPerLine - 1) / PixelsPerLine * PixelsPerLine, PixelsPerLine, LongestRun);
}

// Pixels before the first cache line boundary of the levels: the first run,
// after which every run starts a line.
PixelIndex PixelsToLineStart(const std::uint8_t* levels)
{
    const auto address = reinterpret_cast<std::uintptr_t>(levels);
    return static_cast<PixelIndex>((CacheLineBytes - address % CacheLineBytes) % CacheLineBytes);
}

struct Job {
    BandKernel kernel;
    const BandWork* work;
    const std::function<void()>* alongside;
    std::atomic<bool> alongsideTaken{false};
    std::exception_ptr alongsideError;
};

void RunJob(void* context)
{
    Job& job = *static_cast<Job*>(context);
    if (job.alongside != nullptr && !job.alongsideTaken.exchange(true)) {
        // A task of the pool must not throw: the error waits for the caller.
        try {
            (*job.alongside)();
        } catch (...) {
            job.alongsideError = std::current_exception();
        }
    }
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
    Render(pipeline, firstRow, rowCount, outputs, nullptr);
}

void ParallelBandRenderer::RenderBandAlongside(const PixelPipeline& pipeline, int firstRow, int rowCount,
                                               std::span<std::uint8_t> levels,
                                               const std::function<void()>& alongside)
{
    Render(pipeline, firstRow, rowCount, BandOutputs{levels, {}, {}}, &alongside);
}

void ParallelBandRenderer::Render(const PixelPipeline& pipeline, int firstRow, int rowCount,
                                  const BandOutputs& outputs, const std::function<void()>* alongside)
{
    const PixelIndex pixelCount = BandPixelCount(pipeline.plane.width, rowCount);
    if (pixelCount <= 0) {
        if (alongside != nullptr)
            (*alongside)();
        return;
    }
    PixelQueue queue(pixelCount, RunLength(pixelCount, ThreadCount()), PixelsToLineStart(outputs.levels.data()));
    const BandWork work{pipeline, firstRow, outputs, queue};
    Job job{m_target.kernel, &work, alongside, false, nullptr};
    m_pool.RunOnAll(&RunJob, &job);
    if (job.alongsideError)
        std::rethrow_exception(job.alongsideError);
}

} // namespace potential
