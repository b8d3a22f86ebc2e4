// The vector types every stage of the kernel shares, compiled once per
// instruction set (simd_kernel.cpp includes this through the stages). The
// stages: whole_vector_stage-inl.h, lane_iteration-inl.h,
// cycle_detection-inl.h, vector_shading-inl.h.

#if defined(POTENTIAL_CORE_KERNEL_VECTORS_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef POTENTIAL_CORE_KERNEL_VECTORS_INL_H_
#undef POTENTIAL_CORE_KERNEL_VECTORS_INL_H_
#else
#define POTENTIAL_CORE_KERNEL_VECTORS_INL_H_
#endif

#include "core/vector_kernel/sse2_vector_ops.h"

// Every stage includes this header; with it come the standard headers and
// Highway's that the stages share, so a stage lists only what it adds.
#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>

#include <hwy/highway.h>

// For the lambdas of the iteration loops, which GCC would otherwise call
// where they are used more than once.
#ifndef POTENTIAL_INLINE
#define POTENTIAL_INLINE __attribute__((always_inline))
#endif

HWY_BEFORE_NAMESPACE();
namespace potential {
namespace HWY_NAMESPACE {

#if HWY_TARGET == HWY_EMU128 && HWY_ARCH_X86_64
namespace hn = potential::sse2;
#else
namespace hn = hwy::HWY_NAMESPACE;
#endif
// Highway's own operations for the work that runs far less often than an
// iteration step: shading and the looks for cycles.
namespace hs = hwy::HWY_NAMESPACE;

// Vectors iterated side by side. One iteration is a dependent chain of about
// a dozen cycles but needs only about two cycles of the arithmetic units, so
// independent chains fill the gaps: eight with AVX-512's 32 registers. AVX2 has
// 16 registers, and the three vectors of state per chain do not fit six or
// eight times; measured here, four chains without spills beat six or eight
// with them (5.0 against 4.2 to 4.5 G iterations/s). The two-lane targets keep
// eight, which measured best for them.
constexpr std::size_t VectorsInFlight = HWY_TARGET == HWY_AVX2 ? 4 : 8;

using IterationTag = hn::ScalableTag<double>;
constexpr std::size_t IterationLanes = hn::MaxLanes(IterationTag());
constexpr std::size_t LaneCount = VectorsInFlight * IterationLanes;

constexpr std::int64_t NoLimit = std::numeric_limits<std::int64_t>::max();

} // namespace HWY_NAMESPACE
} // namespace potential
HWY_AFTER_NAMESPACE();

#endif // POTENTIAL_CORE_KERNEL_VECTORS_INL_H_
