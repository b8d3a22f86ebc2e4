#include "core/threads/parallel_band_renderer.h"

#include "core/threads/band_loop.h"
#include "core/threads/usable_processors.h"

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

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
};

void RunJob(void* context)
{
    const Job& job = *static_cast<const Job*>(context);
    job.kernel(*job.work);
}

// One buffer of a stream and the band it holds.
struct StreamSlot {
    int band = -1; // none
    std::optional<PixelQueue> queue;
    std::optional<BandWork> work;
    int threadsIn = 0;      // threads running the kernel on it
    bool sharedOut = false; // every run of its pixels taken
};

// A picture streamed band by band. Everything but the kernels' own runs
// changes under the mutex: a few times a band per thread.
class BandStream {
public:
    BandStream(const PixelPipeline& pipeline, BandKernel kernel, int threadCount, int bandRows,
               std::span<const std::span<std::uint8_t>> buffers, const BandHandOn& handOn, const BandSideWork& sideWork)
        : m_pipeline(pipeline),
          m_kernel(kernel),
          m_threadCount(threadCount),
          m_layout(pipeline.plane.height, bandRows),
          m_bandCount(m_layout.Count()),
          m_buffers(buffers),
          m_handOn(handOn),
          m_sideWork(sideWork),
          m_slots(buffers.size())
    {
    }

    static void Run(void* context) { static_cast<BandStream*>(context)->Work(); }

    // After every thread has left: whether every band was handed on, or the
    // hand-on's exception.
    bool Finish() const
    {
        if (m_error)
            std::rethrow_exception(m_error);
        return m_handedOn == m_bandCount;
    }

private:
    Band BandAt(int index) const { return m_layout.At(index); }

    StreamSlot& SlotOf(int band) { return m_slots[static_cast<std::size_t>(band) % m_slots.size()]; }
    const StreamSlot& SlotOf(int band) const { return m_slots[static_cast<std::size_t>(band) % m_slots.size()]; }

    std::span<std::uint8_t> LevelsOf(const Band& band) const
    {
        return StreamBuffer(m_buffers, band, m_pipeline.plane.width);
    }

    bool NextIsWhole() const
    {
        if (m_handedOn == m_bandCount)
            return false;
        const StreamSlot& slot = SlotOf(m_handedOn);
        return slot.band == m_handedOn && slot.sharedOut && slot.threadsIn == 0;
    }

    // A band's buffer is free once the band that held it before is handed on.
    bool CanStartNext() const
    {
        return m_started < m_bandCount && m_started - m_handedOn < static_cast<int>(m_slots.size());
    }

    void Work()
    {
        std::unique_lock lock(m_mutex);
        // After the last hand-on the side work is still shared out, so the
        // picture's last pieces are compressed on every core too.
        while (!m_stopped) {
            if (!m_handingOn && NextIsWhole())
                HandOnNext(lock);
            else if (TookSideWork(lock))
                continue;
            else if (CanStartNext())
                ComputeNext(lock);
            else if (m_handedOn == m_bandCount)
                break;
            else
                m_changed.wait(lock);
        }
    }

    // Whether this thread did side work, or a hand-on ended meanwhile (and
    // may have left some): either way the choice is made again.
    bool TookSideWork(std::unique_lock<std::mutex>& lock)
    {
        if (!m_sideWork)
            return false;
        const int handOnsBefore = m_handOnsEnded;
        lock.unlock();
        const bool did = m_sideWork();
        lock.lock();
        return did || m_handOnsEnded != handOnsBefore;
    }

    void HandOnNext(std::unique_lock<std::mutex>& lock)
    {
        m_handingOn = true;
        const Band band = BandAt(m_handedOn);
        lock.unlock();
        bool handedOn = false;
        std::exception_ptr error;
        // A task of the pool must not throw: the error waits for the caller.
        try {
            handedOn = m_handOn(band, LevelsOf(band));
        } catch (...) {
            error = std::current_exception();
        }
        lock.lock();
        m_handingOn = false;
        ++m_handOnsEnded;
        if (handedOn) {
            SlotOf(band.index).band = -1;
            ++m_handedOn;
        } else {
            m_stopped = true;
            m_error = error;
        }
        m_changed.notify_all();
    }

    void ComputeNext(std::unique_lock<std::mutex>& lock)
    {
        const int index = m_started;
        StreamSlot& slot = SlotOf(index);
        if (slot.band != index) {
            const Band band = BandAt(index);
            const std::span<std::uint8_t> levels = LevelsOf(band);
            const PixelIndex pixelCount = BandPixelCount(m_pipeline.plane.width, band.rowCount);
            slot.band = index;
            slot.queue.emplace(pixelCount, RunLength(pixelCount, m_threadCount), PixelsToLineStart(levels.data()));
            slot.work.emplace(BandWork{m_pipeline, band.firstRow, BandOutputs{levels, {}, {}}, *slot.queue});
            slot.threadsIn = 0;
            slot.sharedOut = false;
        }
        ++slot.threadsIn;
        lock.unlock();
        // Returns once the band's last run is taken and this thread's runs are done.
        m_kernel(*slot.work);
        lock.lock();
        --slot.threadsIn;
        slot.sharedOut = true;
        if (m_started == index)
            ++m_started;
        if (slot.threadsIn == 0)
            m_changed.notify_all();
    }

    const PixelPipeline& m_pipeline;
    const BandKernel m_kernel;
    const int m_threadCount;
    const StreamBandLayout m_layout;
    const int m_bandCount;
    const std::span<const std::span<std::uint8_t>> m_buffers;
    const BandHandOn& m_handOn;
    const BandSideWork& m_sideWork;

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<StreamSlot> m_slots;
    int m_started = 0;  // the band whose runs are being taken, or the next to start
    int m_handedOn = 0; // the bands before this one are handed on
    bool m_handingOn = false;
    int m_handOnsEnded = 0;
    bool m_stopped = false;
    std::exception_ptr m_error;
};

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
    const PixelIndex pixelCount = BandPixelCount(pipeline.plane.width, rowCount);
    if (pixelCount <= 0)
        return;
    PixelQueue queue(pixelCount, RunLength(pixelCount, ThreadCount()), PixelsToLineStart(outputs.levels.data()));
    const BandWork work{pipeline, firstRow, outputs, queue};
    Job job{m_target.kernel, &work};
    m_pool.RunOnAll(&RunJob, &job);
}

bool ParallelBandRenderer::StreamBands(const PixelPipeline& pipeline, int bandRows,
                                       std::span<const std::span<std::uint8_t>> buffers, const BandHandOn& handOn,
                                       const BandSideWork& sideWork)
{
    BandStream stream(pipeline, m_target.kernel, ThreadCount(), bandRows, buffers, handOn, sideWork);
    m_pool.RunOnAll(&BandStream::Run, &stream);
    return stream.Finish();
}

} // namespace potential
