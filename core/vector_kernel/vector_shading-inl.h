// Grey levels of finished pixels, a vector at a time, compiled once per
// instruction set (simd_kernel.cpp includes it). The lanes of
// lane_iteration-inl.h and whole_vector_stage-inl.h queue their finished
// pixels here when only levels are asked for.
//
// What it guarantees: every level equals ShadeGray(PotentialFromOrbit(x2, m,
// n), intensity) of the same pixel. Most pixels need neither logarithm nor
// exponential: where the counter and the exponent of m bound P intensity far
// enough from the edges of levels 0 and 255, the level follows from the
// bounds alone (LevelBounds says why that is exact). For the rest, the
// vector logarithm and exponential are within a few units in the last place,
// and the scalar ones are correctly rounded (within half a unit, so the same
// allowance covers them with room to spare); carried
// through P * intensity and exp, the two values of v = 255 exp(-P intensity)
// differ by less than (|t| + 2) 2^-47 of v, t = -P intensity. A lane is
// trusted where v (1 - d) and v (1 + d), with d = (|t| + 2) 2^-40, truncate to
// the same integer, which is then the scalar one too. Every other case runs
// through the scalar functions: the real-part guard, m not finite, |P| or
// |t| near the subnormals (where the scaling by 2^-n would round), |t| within
// 2^-40 of 2^-54 relatively, |t| above 700, and v too large for an exact
// truncation.
//
// For |t| below 2^-40 the level follows from t alone, since the vector t is
// within 2^-45 of the scalar one, relatively. For t > 0, exp(t) rounds to 1
// or a little above, and 255 exp(t) to [255, 256): level 255. For t < 0,
// exp(t) rounds to 1 where |t| < 2^-54 (then exp(t) > 1 - 2^-54, nearer to 1
// than to 1 - 2^-53): v = 255, level 255. Where |t| > 2^-54 (1 + 2^-46),
// exp(t) < 1 - 2^-54 rounds to 1 - k 2^-53, k >= 1 (at least 1 - 2^-39), and
// 255 times it lies at least 255 2^-53 below 255, nearer to the double 255 -
// 2^-45 than to 255: level 254.

#if defined(POTENTIAL_CORE_VECTOR_SHADING_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef POTENTIAL_CORE_VECTOR_SHADING_INL_H_
#undef POTENTIAL_CORE_VECTOR_SHADING_INL_H_
#else
#define POTENTIAL_CORE_VECTOR_SHADING_INL_H_
#endif

#include "core/vector_kernel/kernel_vectors-inl.h"
#include "core/vector_kernel/level_bounds.h"
#include "core/potential_kernel.h"
#include "core/shading.h"
#include "core/vector_kernel/simd_kernel.h"

#include <hwy/contrib/math/math-inl.h>

HWY_BEFORE_NAMESPACE();
namespace potential {
namespace HWY_NAMESPACE {

// LevelBounds::Level for a vector of finished pixels: the same products in the
// same order, so the same decisions and levels.
class VectorLevelBounds {
public:
    explicit VectorLevelBounds(double intensity) : m_bounds(intensity) {}

    // The levels of lanes whose last iterate gave x2 and m = x2 + y2 at
    // counter n (a whole number, 1 or more); `decided` is set where the
    // bounds decide the level, and the other lanes need the full shading.
    template <class D>
    hs::Vec<D> Levels(D d, hs::Vec<D> x2, hs::Vec<D> m, hs::Vec<D> n, hs::Mask<D>& decided) const
    {
        const hs::RebindToSigned<D> di;
        const auto one = hs::Set(d, 1.0);
        const auto guard = hs::Lt(hs::Abs(x2), hs::Set(d, RealPartGuard));
        const auto bounded = hs::And(hs::Le(m, hs::Set(d, std::numeric_limits<double>::max())),
                                     hs::Le(n, hs::Set(d, static_cast<double>(LevelBounds::LastCounter))));
        const auto exponentBits = hs::And(hs::ShiftRight<52>(hs::BitCast(di, m)), hs::Set(di, 0x7FF));
        const auto e = hs::ConvertTo(d, hs::Sub(exponentBits, hs::Set(di, 1023)));
        // 2^-(n+1), exact and normal where the counter is bounded.
        const auto scale = hs::BitCast(
            d, hs::ShiftLeft<52>(hs::Sub(hs::Set(di, 1022), hs::ConvertTo(di, hs::IfThenElse(bounded, n, one)))));
        const auto black =
            hs::And(hs::Ge(e, one), hs::Ge(hs::Mul(hs::Mul(e, hs::Set(d, m_bounds.BlackFactor())), scale), one));
        const auto potentialBound =
            hs::Add(hs::Mul(hs::Mul(hs::Add(hs::Abs(e), one), hs::Set(d, m_bounds.WhiteFactor())), scale),
                    hs::Set(d, LevelBounds::SmallestSubnormal));
        const auto white = hs::Lt(hs::Mul(potentialBound, hs::Set(d, m_bounds.AbsIntensity())),
                                  hs::Set(d, LevelBounds::WhiteExponent));
        decided = hs::Or(guard, hs::And(bounded, hs::Or(black, white)));
        return hs::IfThenElse(guard, hs::Set(d, static_cast<double>(m_bounds.ZeroPotentialLevel())),
                              hs::IfThenZeroElse(black, hs::Set(d, 255.0)));
    }

    // Levels as above, one byte a lane into `bytes`; returns bit i where the
    // bounds decide lane i's level (the other bytes mean nothing).
    template <class D>
    unsigned StoreLevels(D d, hs::Vec<D> x2, hs::Vec<D> m, hs::Vec<D> n, std::uint8_t* bytes) const
    {
        hs::Mask<D> decided;
        const auto levels = Levels(d, x2, m, n, decided);
        const hs::Rebind<std::int32_t, D> d32;
        const hs::Rebind<std::uint8_t, D> d8;
        hs::StoreU(hs::DemoteTo(d8, hs::DemoteTo(d32, levels)), d8, bytes);
        std::uint8_t bits[8] = {};
        hs::StoreMaskBits(d, decided, bits);
        return bits[0];
    }

private:
    const LevelBounds m_bounds;
};

class ShadeQueue {
public:
    // Counters above this one divide by a power of two that is not exact in
    // the vector form.
    static constexpr std::int32_t LastShadedCounter = LevelBounds::LastCounter;

    ShadeQueue(std::span<std::uint8_t> levels, double intensity)
        : m_levels(levels), m_intensity(intensity), m_bounds(intensity)
    {
    }

    // Shades a pixel with counter n <= LastShadedCounter at once where the
    // bounds decide its level, or queues it.
    void Add(double x2, double m, std::int32_t n, PixelIndex pixel)
    {
        if (const int level = m_bounds.Level(x2, m, n); level >= 0) {
            m_levels[static_cast<std::size_t>(pixel)] = static_cast<std::uint8_t>(level);
            return;
        }
        Queue(x2, m, n, pixel);
    }

    // Queues a pixel with counter n <= LastShadedCounter whose level the
    // bounds do not decide.
    void Queue(double x2, double m, std::int32_t n, PixelIndex pixel)
    {
        m_x2[m_count] = x2;
        m_m[m_count] = m;
        m_n[m_count] = n;
        m_pixel[m_count] = pixel;
        if (++m_count == Batch)
            Flush();
    }

    // Shades every queued pixel.
    void Flush()
    {
        const hs::ScalableTag<double> d;
        constexpr std::size_t ShadeLanes = hs::MaxLanes(hs::ScalableTag<double>());
        const std::size_t count = m_count;
        std::size_t padded = count;
        for (; padded % ShadeLanes != 0; ++padded) {
            m_x2[padded] = 0.0; // fails the guard, so untrusted
            m_m[padded] = 1.0;
            m_n[padded] = 2;
        }
        alignas(64) double scale[Batch];
        for (std::size_t i = 0; i < padded; ++i) {
            // 2^-n, exact and normal for every queued counter.
            scale[i] = std::bit_cast<double>(static_cast<std::uint64_t>(1023 - m_n[i]) << 52);
        }
        alignas(64) double truncated[Batch];
        static_assert(Batch <= 64 && ShadeLanes <= 8 && Batch % ShadeLanes == 0);
        std::uint64_t trusted = 0; // bit i for pixel i
        const auto guard = hs::Set(d, RealPartGuard);
        const auto largest = hs::Set(d, MaxDouble);
        const auto smallestPotential = hs::Set(d, 0x1p-1000);
        const auto smallestExponent = hs::Set(d, 0x1p-40);
        const auto tinyAbove = hs::Set(d, 0x1p-54 * (1.0 + 0x1p-40));
        const auto tinyBelow = hs::Set(d, 0x1p-54 * (1.0 - 0x1p-40));
        const auto largestExponent = hs::Set(d, 700.0);
        const auto exactLimit = hs::Set(d, 0x1p52);
        const auto intensity = hs::Set(d, m_intensity);
        const auto one = hs::Set(d, 1.0);
        for (std::size_t i = 0; i < padded; i += ShadeLanes) {
            const auto x2 = hs::Load(d, m_x2 + i);
            auto m = hs::Load(d, m_m + i);
            auto ok = hs::And(hs::Ge(hs::Abs(x2), guard), hs::Le(m, largest));
            m = hs::IfThenElse(ok, m, one); // keeps the logarithm's input in its range
            const auto potential = hs::Mul(hs::Mul(hs::Log10(d, m), hs::Set(d, 0.5)), hs::Load(d, scale + i));
            ok = hs::And(ok, hs::Ge(hs::Abs(potential), smallestPotential));
            auto t = hs::Neg(hs::Mul(potential, intensity));
            const auto size = hs::Abs(t);
            // |t| below 2^-40: the level follows from t's sign and its side of
            // 2^-54 (see the comment at the top).
            const auto negative = hs::Lt(t, hs::Zero(d));
            const auto aboveHalfUnit = hs::Gt(size, tinyAbove);
            const auto tiny =
                hs::And(hs::And(ok, hs::And(hs::Ge(size, smallestPotential), hs::Lt(size, smallestExponent))),
                        hs::Or(hs::Not(negative), hs::Or(aboveHalfUnit, hs::Lt(size, tinyBelow))));
            const auto tinyLevel =
                hs::IfThenElse(hs::And(negative, aboveHalfUnit), hs::Set(d, 254.0), hs::Set(d, 255.0));
            ok = hs::And(ok, hs::And(hs::Ge(size, smallestExponent), hs::Le(size, largestExponent)));
            t = hs::IfThenElse(ok, t, hs::Zero(d));
            const auto v = hs::Mul(hs::Exp(d, t), hs::Set(d, 255.0));
            const auto margin = hs::Mul(hs::Add(size, hs::Set(d, 2.0)), smallestExponent);
            const auto low = hs::Floor(hs::Mul(v, hs::Sub(one, margin)));
            const auto high = hs::Floor(hs::Mul(v, hs::Add(one, margin)));
            ok = hs::Or(tiny, hs::And(ok, hs::And(hs::Eq(low, high), hs::Lt(v, exactLimit))));
            hs::Store(hs::IfThenElse(tiny, tinyLevel, low), d, truncated + i);
            std::uint8_t bits[8] = {};
            hs::StoreMaskBits(d, ok, bits);
            trusted |= std::uint64_t{bits[0]} << i;
        }
        for (std::size_t i = 0; i < count; ++i) {
            const auto pixel = static_cast<std::size_t>(m_pixel[i]);
            if ((trusted >> i) & 1u) {
                m_levels[pixel] = static_cast<std::uint8_t>(static_cast<std::int64_t>(truncated[i]) & 0xFF);
            } else {
                m_levels[pixel] = ShadeGray(PotentialFromOrbit(m_x2[i], m_m[i], m_n[i]), m_intensity);
            }
        }
        m_count = 0;
    }

private:
    static constexpr double MaxDouble = std::numeric_limits<double>::max();
    static constexpr std::size_t Batch = 64;

    const std::span<std::uint8_t> m_levels;
    const double m_intensity;
    const LevelBounds m_bounds;
    alignas(64) double m_x2[Batch] = {};
    alignas(64) double m_m[Batch] = {};
    std::int32_t m_n[Batch] = {};
    PixelIndex m_pixel[Batch] = {};
    std::size_t m_count = 0;
};

} // namespace HWY_NAMESPACE
} // namespace potential
HWY_AFTER_NAMESPACE();

#endif // POTENTIAL_CORE_VECTOR_SHADING_INL_H_
