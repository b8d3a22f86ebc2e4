// The vector kernel, compiled by Highway once per instruction set: this file
// includes its stages, each of which says what it guarantees, and offers the
// compiled instruction sets. Every stage performs, for each pixel, exactly the
// scalar loop's operations or a short-cut proven to give the same level, so
// every picture equals the plain scalar loop's pixel for pixel.
//
// - whole_vector_stage-inl.h: vectors of consecutive pixels iterated together
//   for their first steps;
// - lane_iteration-inl.h: the pixels still running after those, each lane
//   refilled with the next one as soon as its pixel stops;
// - cycle_detection-inl.h: exact early exit for orbits that repeat;
// - vector_shading-inl.h: grey levels a vector at a time.

#include "core/vector_kernel/simd_kernel.h"
#include "core/vector_kernel/processor_targets.h"

#include <algorithm>
#include <cstdint>

// Highway 1.0.3 replaces its two-lane baseline with a one-lane one for every
// GCC before 12.3, for a vectoriser bug of other machines; on x86-64 the
// baseline runs on our own SSE2 operations instead.
#ifndef HWY_BROKEN_EMU128
#define HWY_BROKEN_EMU128 0
#endif

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "core/vector_kernel/simd_kernel.cpp"
#include <hwy/foreach_target.h> // re-includes this file for every instruction set
#include <hwy/highway.h>

#include "core/vector_kernel/lane_iteration-inl.h"

HWY_BEFORE_NAMESPACE();
namespace potential {
namespace HWY_NAMESPACE {

void RenderBandSimd(const BandWork& work)
{
    LaneGroup group(work);
    group.Run();
}

int VectorLanes()
{
    return static_cast<int>(IterationLanes);
}

} // namespace HWY_NAMESPACE
} // namespace potential
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace potential {

PixelQueue::PixelQueue(PixelIndex pixelCount, PixelIndex runLength, PixelIndex firstRunLength)
    : m_pixelCount(std::max<PixelIndex>(pixelCount, 0)),
      m_runLength(std::max<PixelIndex>(runLength, 1)),
      m_firstRunLength(firstRunLength > 0 && firstRunLength <= m_runLength ? firstRunLength : m_runLength)
{
}

PixelQueue::Run PixelQueue::Take()
{
    // The counter counts runs, so however many takers ask past the end it
    // stays far from overflow.
    const PixelIndex k = m_next.fetch_add(1, std::memory_order_relaxed);
    const PixelIndex begin = k == 0 ? 0 : m_firstRunLength + (k - 1) * m_runLength;
    if (begin >= m_pixelCount)
        return {};
    return {begin, std::min(m_firstRunLength + k * m_runLength, m_pixelCount)};
}

namespace {

struct CompiledTarget {
    std::int64_t bit;
    std::string_view name;
    // Both null when the build left this instruction set out.
    int (*lanes)();
    BandKernel kernel;
};

// Highway's HWY_CHOOSE_* give a target's function, or null for a target this
// build did not compile; the fallback is the baseline, always compiled.
#define POTENTIAL_SIMD_TARGET(BIT, NAME, CHOOSE)                                                                       \
    CompiledTarget                                                                                                     \
    {                                                                                                                  \
        BIT, NAME, CHOOSE(VectorLanes), CHOOSE(RenderBandSimd)                                                         \
    }
constexpr bool BaselineIsSse2 = (HWY_TARGETS & HWY_EMU128) != 0;

// Widest first. A table of our own rather than HWY_EXPORT and
// HWY_DYNAMIC_DISPATCH: those call through one target chosen for the whole
// process, while each renderer here is bound to a target of its own, so that
// the tests run every instruction set the processor has side by side against
// the scalar loop and the benchmark can name the one it measured. Forcing a
// target for Highway's table (SetSupportedTargetsForTest) would switch every
// renderer in the process at once, threads already running included.
constexpr CompiledTarget CompiledTargets[] = {
    POTENTIAL_SIMD_TARGET(HWY_AVX3_DL, "AVX-512 DL", HWY_CHOOSE_AVX3_DL),
    POTENTIAL_SIMD_TARGET(HWY_AVX3, "AVX-512", HWY_CHOOSE_AVX3),
    POTENTIAL_SIMD_TARGET(HWY_AVX2, "AVX2", HWY_CHOOSE_AVX2),
    POTENTIAL_SIMD_TARGET(HWY_SSE4, "SSE4", HWY_CHOOSE_SSE4),
    POTENTIAL_SIMD_TARGET(HWY_SSSE3, "SSSE3", HWY_CHOOSE_SSSE3),
    POTENTIAL_SIMD_TARGET(BaselineIsSse2 ? HWY_EMU128 : HWY_SCALAR, BaselineIsSse2 ? "SSE2" : "scalar",
                          HWY_CHOOSE_FALLBACK),
};
#undef POTENTIAL_SIMD_TARGET

} // namespace

std::vector<SimdTarget> SupportedSimdTargets()
{
    const std::int64_t supported = ProcessorTargets();
    std::vector<SimdTarget> result;
    for (const CompiledTarget& compiled : CompiledTargets) {
        if (compiled.kernel != nullptr && (compiled.bit & supported) != 0)
            result.push_back({compiled.name, compiled.lanes(), compiled.kernel});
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
