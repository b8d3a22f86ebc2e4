#pragma once

// The handful of vector operations the kernel uses, on the two-lane SSE2
// registers every x86-64 processor has, under the names Highway gives them.
// Highway's own two-lane fallback keeps its lanes in memory and runs slower
// than the plain scalar loop; these stay in registers.

#include <cstddef>
#include <cstdint>
#include <emmintrin.h>

namespace potential::sse2 {

struct Tag {};
template <class Lane>
using ScalableTag = Tag;
template <class D>
using Vec = __m128d;
template <class D>
using Mask = __m128d; // all ones where true

// One line each: a table of Highway's names for the SSE2 instructions.
// clang-format off
constexpr std::size_t MaxLanes(Tag) { return 2; }

inline __m128d Set(Tag, double value) { return _mm_set1_pd(value); }
inline __m128d Zero(Tag) { return _mm_setzero_pd(); }
// Both expect 16-byte alignment.
inline __m128d Load(Tag, const double* from) { return _mm_load_pd(from); }
inline void Store(__m128d value, Tag, double* to) { _mm_store_pd(to, value); }

inline __m128d Mul(__m128d a, __m128d b) { return _mm_mul_pd(a, b); }
inline __m128d Add(__m128d a, __m128d b) { return _mm_add_pd(a, b); }
inline __m128d Sub(__m128d a, __m128d b) { return _mm_sub_pd(a, b); }

// Ordered: false where either side is NaN.
inline __m128d Lt(__m128d a, __m128d b) { return _mm_cmplt_pd(a, b); }
inline __m128d Eq(__m128d a, __m128d b) { return _mm_cmpeq_pd(a, b); }
inline __m128d And(__m128d a, __m128d b) { return _mm_and_pd(a, b); }
inline __m128d Or(__m128d a, __m128d b) { return _mm_or_pd(a, b); }
inline bool AllTrue(Tag, __m128d mask) { return _mm_movemask_pd(mask) == 0x3; }
inline bool AllFalse(Tag, __m128d mask) { return _mm_movemask_pd(mask) == 0; }
// clang-format on
inline std::size_t CountTrue(Tag, __m128d mask)
{
    return static_cast<std::size_t>(__builtin_popcount(static_cast<unsigned>(_mm_movemask_pd(mask))));
}
inline __m128d IfThenElse(__m128d mask, __m128d yes, __m128d no)
{
    return _mm_or_pd(_mm_and_pd(mask, yes), _mm_andnot_pd(mask, no));
}
// One bit per lane, lane 0 lowest; returns the bytes written.
inline std::size_t StoreMaskBits(Tag, __m128d mask, std::uint8_t* bits)
{
    bits[0] = static_cast<std::uint8_t>(_mm_movemask_pd(mask));
    return 1;
}

} // namespace potential::sse2
