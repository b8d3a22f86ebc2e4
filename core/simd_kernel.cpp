// The iteration of ComputePotential on whole vectors of pixels. Highway
// compiles this file once per instruction set; the band's pixels flow through
// a fixed set of lanes, and a lane whose pixel stops takes the next pixel at
// once instead of idling until its neighbours are done.
//
// Each lane performs exactly the operations of the scalar loop, in the same
// order and rounding, and a lane leaves at the very iteration where the scalar
// loop would, so its last iterate and counter are the scalar ones. The final
// logarithm and shading run per pixel through the scalar functions.

#include "core/simd_kernel.h"
#include "core/sse2_vector_ops.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <utility>

// Highway 1.0.3 replaces its two-lane baseline with a one-lane one for every
// GCC before 12.3, for a vectoriser bug of other machines; on x86-64 the
// baseline runs on our own SSE2 operations instead.
#ifndef HWY_BROKEN_EMU128
#define HWY_BROKEN_EMU128 0
#endif

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "core/simd_kernel.cpp"
#include <hwy/foreach_target.h> // re-includes this file for every instruction set
#include <hwy/highway.h>

HWY_BEFORE_NAMESPACE();
namespace potential {
namespace HWY_NAMESPACE {

#if HWY_TARGET == HWY_EMU128 && HWY_ARCH_X86_64
namespace hn = potential::sse2;
#else
namespace hn = hwy::HWY_NAMESPACE;
#endif

// Vectors iterated side by side. One iteration is a dependent chain of about
// a dozen cycles but needs only about two cycles of the arithmetic units, so
// independent chains fill the gaps: eight with AVX-512's 32 registers. AVX2 has
// 16 registers, and the three vectors of state per chain do not fit six or
// eight times; measured here, four chains without spills beat six or eight
// with them (5.0 against 4.2 to 4.5 G iterations/s). The two-lane targets keep
// eight, which measured best for them.
constexpr std::size_t VectorsInFlight = HWY_TARGET == HWY_AVX2 ? 4 : 8;

// Steps between two escape tests while no pixel leaves: from the shortest,
// doubling up to the longest as long as none does.
constexpr std::int64_t ShortestBlock = 8;
constexpr std::int64_t LongestBlock = 128;

class LaneGroup {
public:
    using D = hn::ScalableTag<double>;
    static constexpr std::size_t Lanes = hn::MaxLanes(D());
    static constexpr std::size_t LaneCount = VectorsInFlight * Lanes;

    explicit LaneGroup(const BandWork& work)
        : m_work(work),
          m_pipeline(work.pipeline),
          m_radiusSquared(work.pipeline.radius * work.pipeline.radius),
          // At least one iteration runs whatever the limit.
          m_stepsToLimit(std::max<std::int64_t>(std::int64_t{work.pipeline.maxIter} - 1, 1))
    {
    }

    void Run()
    {
        std::int64_t step = 0;
        std::int64_t stopStep = NoLimit;
        for (std::size_t lane = 0; lane < LaneCount; ++lane) {
            Refill(lane, step);
            stopStep = std::min(stopStep, m_limitStep[lane]);
        }
        std::size_t vectors = VectorsInFlight;
        while (m_activeLanes > 0) {
            step = IterateVectors(vectors, step, stopStep);
            stopStep = Settle(vectors, step, stopStep);
            if (m_queueEmpty)
                vectors = Compact(vectors);
        }
    }

private:
    static constexpr std::int64_t NoLimit = std::numeric_limits<std::int64_t>::max();

    std::int64_t IterateVectors(std::size_t vectors, std::int64_t step, std::int64_t stopStep)
    {
        static_assert(VectorsInFlight == 8 || VectorsInFlight == 4);
        switch (vectors) {
        case 1: return Iterate<1>(step, stopStep);
        case 2: return Iterate<2>(step, stopStep);
        case 4: return Iterate<4>(step, stopStep);
        default: return Iterate<VectorsInFlight>(step, stopStep);
        }
    }

    // Iterates every lane of the first Vectors vectors once per step until
    // some lane leaves the radius (or turns NaN) or the step reaches stopStep,
    // where the oldest pixel meets its limit. Returns the step it stopped at.
    template <std::size_t Vectors>
    std::int64_t Iterate(std::int64_t step, std::int64_t stopStep)
    {
        const D d;
        // The compiler forms 2 * zr as zr + zr: the same double, exactly.
        const auto two = hn::Set(d, 2.0);
        const auto radiusSquared = hn::Set(d, m_radiusSquared);
        hn::Vec<D> zr[Vectors];
        hn::Vec<D> zi[Vectors];
        hn::Vec<D> diff[Vectors];
        const auto load = [&] {
#pragma GCC unroll 16
            for (std::size_t v = 0; v < Vectors; ++v) {
                zr[v] = hn::Load(d, m_zr + v * Lanes);
                zi[v] = hn::Load(d, m_zi + v * Lanes);
                diff[v] = hn::Load(d, m_diff + v * Lanes);
            }
        };
        const auto store = [&] {
#pragma GCC unroll 16
            for (std::size_t v = 0; v < Vectors; ++v) {
                hn::Store(zr[v], d, m_zr + v * Lanes);
                hn::Store(zi[v], d, m_zi + v * Lanes);
                hn::Store(diff[v], d, m_diff + v * Lanes);
            }
        };

        // One iteration of vector v, with the scalar loop's operations:
        // zi = (2 * zr) * zi + ci; zr = (x2 - y2) + cr; x2 = zr * zr;
        // y2 = zi * zi. x2 - y2 is formed here for the next step. Returns x2
        // and y2 for the escape test.
        const auto advance = [&](std::size_t v) {
            const auto twiceZr = hn::Mul(two, zr[v]);
            zi[v] = hn::Add(hn::Mul(twiceZr, zi[v]), hn::Load(d, m_ci + v * Lanes));
            zr[v] = hn::Add(diff[v], hn::Load(d, m_cr + v * Lanes));
            const auto x2 = hn::Mul(zr[v], zr[v]);
            const auto y2 = hn::Mul(zi[v], zi[v]);
            diff[v] = hn::Sub(x2, y2);
            return std::pair{x2, y2};
        };
        // One step of every vector; true when every lane may go on
        // (m = x2 + y2 < R^2, which a NaN fails).
        const auto stepAndTest = [&] {
            const auto [x2, y2] = advance(0);
            auto allInside = hn::Lt(hn::Add(x2, y2), radiusSquared);
#pragma GCC unroll 16
            for (std::size_t v = 1; v < Vectors; ++v) {
                const auto [x2v, y2v] = advance(v);
                allInside = hn::And(allInside, hn::Lt(hn::Add(x2v, y2v), radiusSquared));
            }
            return hn::AllTrue(d, allInside);
        };
        const auto stepWithoutTest = [&] {
#pragma GCC unroll 16
            for (std::size_t v = 0; v < Vectors; ++v)
                advance(v);
        };

        load();
        // Tested steps first: while pixels leave often, blocks would mostly
        // be run twice.
        bool inside = true;
        const std::int64_t testedEnd = std::min(stopStep, step + ShortestBlock);
        while (inside && step < testedEnd) {
            ++step;
            inside = stepAndTest();
        }
        // Blocks tested only at their last step. Where every escape lasts, a
        // lane that left inside the block is still out at its end; then the
        // block is run again from its start with every step tested, which
        // stops at the very step the lane left. Blocks grow while no pixel
        // leaves, so a block run twice costs at most the steps before it.
        if (inside && m_lanesWithoutLastingEscape == 0) {
            for (std::int64_t block = ShortestBlock;; block = std::min(2 * block, LongestBlock)) {
                block = std::min(block, stopStep - step);
                if (block < ShortestBlock)
                    break;
                store();
                for (std::int64_t i = 1; i < block; ++i)
                    stepWithoutTest();
                if (!stepAndTest()) {
                    load();
                    break;
                }
                step += block;
            }
        }
        while (inside && step < stopStep) {
            ++step;
            inside = stepAndTest();
        }
        store();
        return step;
    }

    // Finishes every lane that stops at this step and gives it a new pixel.
    // Returns the next step at which some lane may meet its limit: an early
    // guess costs one look at the lanes, never a late one.
    std::int64_t Settle(std::size_t vectors, std::int64_t step, std::int64_t stopStep)
    {
        const bool limitReached = step >= stopStep;
        const D d;
        const auto radiusSquared = hn::Set(d, m_radiusSquared);
        for (std::size_t v = 0; v < vectors; ++v) {
            const double* zr = m_zr + v * Lanes;
            const double* zi = m_zi + v * Lanes;
            const auto x2 = hn::Mul(hn::Load(d, zr), hn::Load(d, zr));
            const auto m = hn::Add(x2, hn::Mul(hn::Load(d, zi), hn::Load(d, zi)));
            std::uint8_t insideBits[8] = {};
            hn::StoreMaskBits(d, hn::Lt(m, radiusSquared), insideBits);
            unsigned leaving = ~unsigned{insideBits[0]} & ((1u << Lanes) - 1u);
            if (limitReached) {
                for (std::size_t i = 0; i < Lanes; ++i)
                    leaving |= m_limitStep[v * Lanes + i] <= step ? 1u << i : 0u;
            }
            for (; leaving != 0; leaving &= leaving - 1u) {
                const std::size_t lane = v * Lanes + static_cast<std::size_t>(std::countr_zero(leaving));
                if (m_pixel[lane] < 0)
                    continue;
                // The same products and sum as the vector step, so the same doubles.
                const double laneX2 = m_zr[lane] * m_zr[lane];
                Finish(lane, laneX2, laneX2 + m_zi[lane] * m_zi[lane], step);
                Refill(lane, step);
            }
        }
        // A new pixel meets its limit after every pixel already in a lane, so
        // only a lane that met its limit can move the next stop.
        if (limitReached)
            stopStep = *std::min_element(m_limitStep, m_limitStep + LaneCount);
        return stopStep;
    }

    // Once the queue is empty, lanes only fall idle. Moves the pixels still
    // running into the first lanes so that fewer vectors carry them: a step
    // of fewer vectors is quicker, and the band's last pixels are its tail.
    // Returns the number of vectors now in use.
    std::size_t Compact(std::size_t vectors)
    {
        std::size_t needed = 1;
        while (needed * Lanes < m_activeLanes)
            needed *= 2;
        if (needed >= vectors)
            return vectors;
        std::size_t to = 0;
        for (std::size_t from = 0; from < vectors * Lanes; ++from) {
            if (m_pixel[from] < 0)
                continue;
            if (from != to) {
                m_zr[to] = m_zr[from];
                m_zi[to] = m_zi[from];
                m_diff[to] = m_diff[from];
                m_cr[to] = m_cr[from];
                m_ci[to] = m_ci[from];
                m_pixel[to] = m_pixel[from];
                m_startStep[to] = m_startStep[from];
                m_limitStep[to] = m_limitStep[from];
                SetEscapeLasts(to, m_cr[to], m_ci[to]);
                Park(from);
            }
            ++to;
        }
        return needed;
    }

    void Finish(std::size_t lane, double x2, double m, std::int64_t step)
    {
        // The scalar counter starts at 1 and counts every iteration; it never
        // exceeds the limit (or 2), so it fits its 32 bits.
        const auto n = static_cast<std::int32_t>(step - m_startStep[lane] + 1);
        const auto pixel = static_cast<std::size_t>(m_pixel[lane]);
        const double potential = PotentialFromOrbit(x2, m, n);
        const BandOutputs& outputs = m_work.outputs;
        outputs.levels[pixel] = ShadeGray(potential, m_pipeline.intensity);
        if (!outputs.iterations.empty())
            outputs.iterations[pixel] = n - 1;
        if (!outputs.potentials.empty())
            outputs.potentials[pixel] = potential;
        m_pixel[lane] = -1;
        --m_activeLanes;
    }

    // Loads the next pixel of the queue into the lane, or parks the lane on
    // the origin when the queue is empty.
    void Refill(std::size_t lane, std::int64_t step)
    {
        const int pixel = NextPixel();
        if (pixel < 0) {
            Park(lane);
            return;
        }
        const PlaneMapping& plane = m_pipeline.plane;
        const int row = pixel / plane.width;
        const double real = plane.RealAt(pixel - row * plane.width);
        const double imag = plane.ImagAt(m_work.firstRow + row);
        const double zr = SourceValue(m_pipeline.sources[SourceZr], real, imag);
        const double zi = SourceValue(m_pipeline.sources[SourceZi], real, imag);
        m_zr[lane] = zr;
        m_zi[lane] = zi;
        m_diff[lane] = zr * zr - zi * zi;
        m_cr[lane] = SourceValue(m_pipeline.sources[SourceCr], real, imag);
        m_ci[lane] = SourceValue(m_pipeline.sources[SourceCi], real, imag);
        SetEscapeLasts(lane, m_cr[lane], m_ci[lane]);
        m_pixel[lane] = pixel;
        m_startStep[lane] = step;
        m_limitStep[lane] = step + m_stepsToLimit;
        ++m_activeLanes;
    }

    void Park(std::size_t lane)
    {
        m_pixel[lane] = -1;
        m_zr[lane] = m_zi[lane] = m_diff[lane] = m_cr[lane] = m_ci[lane] = 0.0;
        m_limitStep[lane] = NoLimit;
        SetEscapeLasts(lane, 0.0, 0.0);
    }

    // Once |z|^2 >= R^2 >= 4, a constant with |c| <= R^2 / 4 <= |z|^2 / 4 gives
    // |z^2 + c| >= 0.75 |z|^2 >= 1.5 |z|: the orbit only moves out, and the
    // bound holds again at the next step. Rounding moves this by a few units
    // in the last place, far less than the factor 1.5; infinities and NaNs
    // stay what they are. Any other constant (or a NaN radius) could bring the
    // orbit back inside the radius.
    void SetEscapeLasts(std::size_t lane, double cr, double ci)
    {
        const bool lasts = m_radiusSquared >= 4.0 && std::fabs(cr) + std::fabs(ci) <= m_radiusSquared / 4.0;
        if (lasts != m_escapeLasts[lane]) {
            m_escapeLasts[lane] = lasts;
            lasts ? --m_lanesWithoutLastingEscape : ++m_lanesWithoutLastingEscape;
        }
    }

    int NextPixel()
    {
        if (m_run.begin == m_run.end) {
            if (m_queueEmpty)
                return -1;
            m_run = m_work.queue.Take();
            if (m_run.begin == m_run.end) {
                m_queueEmpty = true;
                return -1;
            }
        }
        return m_run.begin++;
    }

    const BandWork& m_work;
    const PixelPipeline& m_pipeline;
    const double m_radiusSquared;
    const std::int64_t m_stepsToLimit;

    PixelQueue::Run m_run;
    bool m_queueEmpty = false;
    std::size_t m_activeLanes = 0;
    std::size_t m_lanesWithoutLastingEscape = LaneCount;

    // Lane state, one entry per lane; vector v holds lanes v * Lanes onward.
    alignas(64) double m_zr[LaneCount] = {};
    alignas(64) double m_zi[LaneCount] = {};
    alignas(64) double m_diff[LaneCount] = {}; // x2 - y2 of the current iterate
    alignas(64) double m_cr[LaneCount] = {};
    alignas(64) double m_ci[LaneCount] = {};
    int m_pixel[LaneCount] = {};                // -1 for a parked lane
    std::int64_t m_startStep[LaneCount] = {};   // step at which the pixel was loaded
    std::int64_t m_limitStep[LaneCount] = {};   // step at which it meets the limit
    bool m_escapeLasts[LaneCount] = {};         // see SetEscapeLasts
};

void RenderBandSimd(const BandWork& work)
{
    LaneGroup group(work);
    group.Run();
}

int VectorLanes()
{
    return static_cast<int>(LaneGroup::Lanes);
}

} // namespace HWY_NAMESPACE
} // namespace potential
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace potential {

PixelQueue::PixelQueue(int pixelCount, int runLength)
    : m_pixelCount(std::max(pixelCount, 0)), m_runLength(std::max(runLength, 1))
{
}

PixelQueue::Run PixelQueue::Take()
{
    // Every taker stops asking after its first empty answer, so the counter
    // cannot run far past the end.
    const int begin = m_next.fetch_add(m_runLength, std::memory_order_relaxed);
    if (begin >= m_pixelCount)
        return {};
    return {begin, begin + std::min(m_runLength, m_pixelCount - begin)};
}

namespace {

struct CompiledTarget {
    std::int64_t bit;
    SimdTarget target;
};

// Widest first.
std::vector<CompiledTarget> CompiledTargets()
{
    std::vector<CompiledTarget> targets;
#define POTENTIAL_SIMD_TARGET(BIT, NS, NAME) \
    targets.push_back({BIT, {NAME, NS::VectorLanes(), &NS::RenderBandSimd}})
#if HWY_TARGETS & HWY_AVX3_DL
    POTENTIAL_SIMD_TARGET(HWY_AVX3_DL, N_AVX3_DL, "AVX-512 DL");
#endif
#if HWY_TARGETS & HWY_AVX3
    POTENTIAL_SIMD_TARGET(HWY_AVX3, N_AVX3, "AVX-512");
#endif
#if HWY_TARGETS & HWY_AVX2
    POTENTIAL_SIMD_TARGET(HWY_AVX2, N_AVX2, "AVX2");
#endif
#if HWY_TARGETS & HWY_SSE4
    POTENTIAL_SIMD_TARGET(HWY_SSE4, N_SSE4, "SSE4");
#endif
#if HWY_TARGETS & HWY_SSSE3
    POTENTIAL_SIMD_TARGET(HWY_SSSE3, N_SSSE3, "SSSE3");
#endif
#if HWY_TARGETS & HWY_EMU128
    POTENTIAL_SIMD_TARGET(HWY_EMU128, N_EMU128, "SSE2");
#endif
#if HWY_TARGETS & HWY_SCALAR
    POTENTIAL_SIMD_TARGET(HWY_SCALAR, N_SCALAR, "scalar");
#endif
#undef POTENTIAL_SIMD_TARGET
    return targets;
}

} // namespace

std::vector<SimdTarget> SupportedSimdTargets()
{
    const std::int64_t supported = hwy::SupportedTargets();
    std::vector<SimdTarget> result;
    for (const CompiledTarget& compiled : CompiledTargets()) {
        if ((compiled.bit & supported) != 0)
            result.push_back(compiled.target);
    }
    return result;
}

const SimdTarget& BestSimdTarget()
{
    // The baseline target is always compiled and always supported.
    static const SimdTarget best = SupportedSimdTargets().front();
    return best;
}

} // namespace potential
#endif // HWY_ONCE
