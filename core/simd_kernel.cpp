// The iteration of ComputePotential on whole vectors of pixels. Highway
// compiles this file once per instruction set; the band's pixels flow through
// a fixed set of lanes, and a lane whose pixel stops takes the next pixel at
// once instead of idling until its neighbours are done.
//
// Each lane performs exactly the operations of the scalar loop, in the same
// order and rounding, and a lane leaves at the very iteration where the scalar
// loop would, so its last iterate and counter are the scalar ones.
//
// An orbit whose state (zr, zi) comes back bit for bit is periodic and never
// leaves; it is cut short to the same last iterate the full loop reaches (see
// FindCycles). Finished pixels are shaded a vector at a time with approximate
// logarithm and exponential where the error bound cannot change the level,
// and through the scalar functions everywhere else (see ShadePending).

#include "core/simd_kernel.h"
#include "core/processor_targets.h"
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
#include <hwy/contrib/math/math-inl.h>

HWY_BEFORE_NAMESPACE();
namespace potential {
namespace HWY_NAMESPACE {

#if HWY_TARGET == HWY_EMU128 && HWY_ARCH_X86_64
namespace hn = potential::sse2;
#else
namespace hn = hwy::HWY_NAMESPACE;
#endif
// Highway's own operations for the shading, which runs far less often.
namespace hs = hwy::HWY_NAMESPACE;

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

// Steps between two looks for orbits that repeat. Every look falls on a
// multiple of it, so a lane's looks are a whole number of these apart and a
// period p shows once the span between two looks is a multiple of p. A look
// costs a few operations per lane, a step of the vectors far more.
constexpr std::int64_t CycleCheckInterval = 32;
// The longest period a lane looks for on its own once its orbit repeats; a
// longer one it skips in the vectors.
constexpr std::int64_t LongestScalarPeriod = 32;

// One lane's iteration in scalar form, the operations of the vector step.
struct Orbit {
    double zr;
    double zi;
    double diff; // x2 - y2 of the current iterate
    double cr;
    double ci;

    void Step()
    {
        zi = 2.0 * zr * zi + ci;
        zr = diff + cr;
        diff = zr * zr - zi * zi;
    }

    bool SameState(const Orbit& other) const
    {
        return std::bit_cast<std::uint64_t>(zr) == std::bit_cast<std::uint64_t>(other.zr) &&
               std::bit_cast<std::uint64_t>(zi) == std::bit_cast<std::uint64_t>(other.zi);
    }
};

class LaneGroup {
public:
    using D = hn::ScalableTag<double>;
    static constexpr std::size_t Lanes = hn::MaxLanes(D());
    static constexpr std::size_t LaneCount = VectorsInFlight * Lanes;

    // The pipeline and the outputs are copied: every thread reads its own
    // copy, never a line that another core writes.
    explicit LaneGroup(const BandWork& work)
        : m_queue(work.queue),
          m_outputs(work.outputs),
          m_pipeline(work.pipeline),
          m_firstRow(work.firstRow),
          m_radiusSquared(work.pipeline.radius * work.pipeline.radius),
          m_zeroPotentialLevel(ShadeGray(0.0, work.pipeline.intensity)),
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
        std::int64_t nextCycleCheck = CycleCheckInterval;
        while (m_activeLanes > 0) {
            step = IterateVectors(vectors, step, std::min(stopStep, nextCycleCheck));
            stopStep = Settle(vectors, step, stopStep);
            if (step >= nextCycleCheck) {
                stopStep = std::min(stopStep, FindCycles(vectors, step));
                nextCycleCheck = step + CycleCheckInterval;
            }
            if (m_queueEmpty)
                vectors = Compact(vectors);
        }
        ShadePending();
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
        // Tested steps first after new pixels came in: while pixels leave
        // often, blocks would mostly be run twice. After a mere look for
        // cycles the lanes hold the same pixels as before.
        bool inside = true;
        const bool newPixels = std::exchange(m_newPixels, false);
        const std::int64_t testedEnd = newPixels ? std::min(stopStep, step + ShortestBlock) : step;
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
        if (limitReached) {
            // A running minimum in a register, not min_element's pointer,
            // which goes through memory on every lane.
            stopStep = NoLimit;
            for (const std::int64_t limitStep : m_limitStep)
                stopStep = std::min(stopStep, limitStep);
        }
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
                m_savedZr[to] = m_savedZr[from];
                m_savedZi[to] = m_savedZi[from];
                m_savedStep[to] = m_savedStep[from];
                m_nextSaveStep[to] = m_nextSaveStep[from];
                SetEscapeLasts(to, m_cr[to], m_ci[to]);
                Park(from);
            }
            ++to;
        }
        return needed;
    }

    // An orbit that cycles never leaves the radius, so the scalar loop runs it
    // to the limit. If the state at step s came back at step t, the state at
    // any step k >= s is the one at s + (k - s) mod (t - s); the lane skips
    // whole periods and runs the rest, so it reaches the limit with the very
    // iterate, and therefore x2, m and counter, of the full loop. Looks at
    // every lane; saves a lane's state at doubling ages (Brent's checkpoints),
    // so any period is found once the age exceeds it. Returns the earliest
    // step at which a lane now meets its limit.
    std::int64_t FindCycles(std::size_t vectors, std::int64_t step)
    {
        std::int64_t earliestLimit = NoLimit;
        const hs::ScalableTag<double> d;
        const hs::RebindToSigned<decltype(d)> di;
        constexpr std::size_t CheckLanes = hs::MaxLanes(d);
        static_assert(LaneCount % CheckLanes == 0);
        const auto now = hs::Set(di, step);
        for (std::size_t first = 0; first < vectors * Lanes; first += CheckLanes) {
            // The lanes to look at closely: equal as numbers (a superset of
            // equal bits, as no running lane holds a NaN) or due to be saved.
            const auto equal = hs::And(hs::Eq(hs::Load(d, m_zr + first), hs::Load(d, m_savedZr + first)),
                                       hs::Eq(hs::Load(d, m_zi + first), hs::Load(d, m_savedZi + first)));
            const auto due = hs::RebindMask(d, hs::Not(hs::Lt(now, hs::Load(di, m_nextSaveStep + first))));
            std::uint8_t bits[8] = {};
            hs::StoreMaskBits(d, hs::Or(equal, due), bits);
            for (unsigned lanes = bits[0]; lanes != 0; lanes &= lanes - 1u) {
                const std::size_t lane = first + static_cast<std::size_t>(std::countr_zero(lanes));
                earliestLimit = std::min(earliestLimit, LookForCycle(lane, step));
            }
        }
        return earliestLimit;
    }

    // One lane of FindCycles; returns the step at which the lane now meets
    // its limit when it turned out to cycle.
    std::int64_t LookForCycle(std::size_t lane, std::int64_t step)
    {
        if (m_pixel[lane] < 0)
            return NoLimit;
        const Orbit saved{m_savedZr[lane], m_savedZi[lane], 0.0, 0.0, 0.0};
        if (Orbit{m_zr[lane], m_zi[lane], 0.0, 0.0, 0.0}.SameState(saved) && step > m_savedStep[lane]) {
            // Every state of the period passed the escape test: the lane is
            // still running. Looks for the shortest period, a divisor of this
            // one that the looks on the grid of steps cannot see; a short one
            // lets the lane finish right here.
            const std::int64_t remaining = m_limitStep[lane] - step;
            Orbit orbit{m_zr[lane], m_zi[lane], m_diff[lane], m_cr[lane], m_ci[lane]};
            const Orbit start = orbit;
            for (std::int64_t period = 1; period <= LongestScalarPeriod; ++period) {
                orbit.Step();
                if (orbit.SameState(start)) {
                    for (std::int64_t i = remaining % period; i > 0; --i)
                        orbit.Step();
                    m_startStep[lane] = step - m_stepsToLimit; // the counter ends at the limit
                    const double x2 = orbit.zr * orbit.zr;
                    Finish(lane, x2, x2 + orbit.zi * orbit.zi, step);
                    Refill(lane, step);
                    return m_limitStep[lane];
                }
            }
            const std::int64_t skipped = remaining - remaining % (step - m_savedStep[lane]);
            m_limitStep[lane] -= skipped;
            m_startStep[lane] -= skipped; // the counter still ends at the limit
            m_nextSaveStep[lane] = NoLimit;
            return m_limitStep[lane];
        }
        if (step >= m_nextSaveStep[lane]) {
            m_savedZr[lane] = m_zr[lane];
            m_savedZi[lane] = m_zi[lane];
            m_savedStep[lane] = step;
            m_nextSaveStep[lane] = step + (step - m_startStep[lane]);
        }
        return NoLimit;
    }

    void Finish(std::size_t lane, double x2, double m, std::int64_t step)
    {
        // The scalar counter starts at 1 and counts every iteration; it never
        // exceeds the limit (or 2), so it fits its 32 bits.
        const auto n = static_cast<std::int32_t>(step - m_startStep[lane] + 1);
        const PixelIndex pixel = m_pixel[lane];
        if (!m_outputs.iterations.empty())
            m_outputs.iterations[static_cast<std::size_t>(pixel)] = n - 1;
        if (m_outputs.potentials.empty() && n > LastFiniteDivisorCounter &&
            (std::fabs(x2) < RealPartGuard || m <= MaxDouble)) {
            // The potential is zero: by the guard, or as a finite logarithm
            // (m >= x2 > 0) over the infinite divisor 2^n. Its sign cannot
            // matter: exp(-0 * intensity) and exp(+0 * intensity) are both 1, or
            // both NaN. So the level is the scalar one for zero, worked out once.
            m_outputs.levels[static_cast<std::size_t>(pixel)] = m_zeroPotentialLevel;
        } else if (m_outputs.potentials.empty() && n <= LastShadedCounter) {
            m_shadeX2[m_shadeCount] = x2;
            m_shadeM[m_shadeCount] = m;
            m_shadeN[m_shadeCount] = n;
            m_shadePixel[m_shadeCount] = pixel;
            if (++m_shadeCount == ShadeBatch)
                ShadePending();
        } else {
            const double potential = PotentialFromOrbit(x2, m, n);
            m_outputs.levels[static_cast<std::size_t>(pixel)] = ShadeGray(potential, m_pipeline.intensity);
            if (!m_outputs.potentials.empty())
                m_outputs.potentials[static_cast<std::size_t>(pixel)] = potential;
        }
        m_pixel[lane] = -1;
        --m_activeLanes;
    }

    // Shades the finished pixels waiting in the batch. The vector logarithm
    // and exponential are within a few units in the last place, and so are
    // the scalar ones; carried through P * intensity and exp, the two values
    // of v = 255 exp(-P intensity) differ by less than (|t| + 2) 2^-47 of v,
    // t = -P intensity. A lane is trusted where v (1 - d) and v (1 + d), with
    // d = (|t| + 2) 2^-40, truncate to the same integer, which is then the
    // scalar one too. Every other case runs through the scalar functions:
    // the real-part guard, m not finite, |P| near the subnormals (where the
    // scaling by 2^-n would round), |t| below 2^-40 (where exp is 1 or one
    // unit below it, and v sits on 255), |t| above 700, and v too large for
    // an exact truncation.
    void ShadePending()
    {
        const hs::ScalableTag<double> d;
        constexpr std::size_t ShadeLanes = hs::MaxLanes(hs::ScalableTag<double>());
        const std::size_t count = m_shadeCount;
        std::size_t padded = count;
        for (; padded % ShadeLanes != 0; ++padded) {
            m_shadeX2[padded] = 0.0; // fails the guard, so untrusted
            m_shadeM[padded] = 1.0;
            m_shadeN[padded] = 2;
        }
        alignas(64) double scale[ShadeBatch];
        for (std::size_t i = 0; i < padded; ++i) {
            // 2^-n, exact and normal for every queued counter.
            scale[i] = std::bit_cast<double>(static_cast<std::uint64_t>(1023 - m_shadeN[i]) << 52);
        }
        alignas(64) double truncated[ShadeBatch];
        static_assert(ShadeBatch <= 64 && ShadeLanes <= 8 && ShadeBatch % ShadeLanes == 0);
        std::uint64_t trusted = 0; // bit i for pixel i
        const auto guard = hs::Set(d, RealPartGuard);
        const auto largest = hs::Set(d, MaxDouble);
        const auto smallestPotential = hs::Set(d, 0x1p-1000);
        const auto smallestExponent = hs::Set(d, 0x1p-40);
        const auto largestExponent = hs::Set(d, 700.0);
        const auto exactLimit = hs::Set(d, 0x1p52);
        const auto intensity = hs::Set(d, m_pipeline.intensity);
        const auto one = hs::Set(d, 1.0);
        for (std::size_t i = 0; i < padded; i += ShadeLanes) {
            const auto x2 = hs::Load(d, m_shadeX2 + i);
            auto m = hs::Load(d, m_shadeM + i);
            auto ok = hs::And(hs::Ge(hs::Abs(x2), guard), hs::Le(m, largest));
            m = hs::IfThenElse(ok, m, one); // keeps the logarithm's input in its range
            const auto potential = hs::Mul(hs::Mul(hs::Log10(d, m), hs::Set(d, 0.5)), hs::Load(d, scale + i));
            ok = hs::And(ok, hs::Ge(hs::Abs(potential), smallestPotential));
            auto t = hs::Neg(hs::Mul(potential, intensity));
            const auto size = hs::Abs(t);
            ok = hs::And(ok, hs::And(hs::Ge(size, smallestExponent), hs::Le(size, largestExponent)));
            t = hs::IfThenElse(ok, t, hs::Zero(d));
            const auto v = hs::Mul(hs::Exp(d, t), hs::Set(d, 255.0));
            const auto margin = hs::Mul(hs::Add(size, hs::Set(d, 2.0)), smallestExponent);
            const auto low = hs::Floor(hs::Mul(v, hs::Sub(one, margin)));
            const auto high = hs::Floor(hs::Mul(v, hs::Add(one, margin)));
            ok = hs::And(ok, hs::And(hs::Eq(low, high), hs::Lt(v, exactLimit)));
            hs::Store(low, d, truncated + i);
            std::uint8_t bits[8] = {};
            hs::StoreMaskBits(d, ok, bits);
            trusted |= std::uint64_t{bits[0]} << i;
        }
        for (std::size_t i = 0; i < count; ++i) {
            const auto pixel = static_cast<std::size_t>(m_shadePixel[i]);
            if ((trusted >> i) & 1u) {
                m_outputs.levels[pixel] = static_cast<std::uint8_t>(static_cast<std::int64_t>(truncated[i]) & 0xFF);
            } else {
                m_outputs.levels[pixel] =
                    ShadeGray(PotentialFromOrbit(m_shadeX2[i], m_shadeM[i], m_shadeN[i]), m_pipeline.intensity);
            }
        }
        m_shadeCount = 0;
    }

    // Loads the next pixel of the queue into the lane, or parks the lane on
    // the origin when the queue is empty.
    void Refill(std::size_t lane, std::int64_t step)
    {
        const PixelIndex pixel = NextPixel();
        if (pixel < 0) {
            Park(lane);
            return;
        }
        const double real = m_pipeline.plane.RealAt(m_column);
        const double imag = m_rowImag;
        AdvanceColumn();
        const double zr = SourceValue(m_pipeline.sources[SourceZr], real, imag);
        const double zi = SourceValue(m_pipeline.sources[SourceZi], real, imag);
        m_zr[lane] = zr;
        m_zi[lane] = zi;
        m_diff[lane] = zr * zr - zi * zi;
        m_cr[lane] = SourceValue(m_pipeline.sources[SourceCr], real, imag);
        m_ci[lane] = SourceValue(m_pipeline.sources[SourceCi], real, imag);
        SetEscapeLasts(lane, m_cr[lane], m_ci[lane]);
        m_pixel[lane] = pixel;
        m_newPixels = true;
        m_startStep[lane] = step;
        m_limitStep[lane] = step + m_stepsToLimit;
        m_savedZr[lane] = zr;
        m_savedZi[lane] = zi;
        m_savedStep[lane] = step;
        m_nextSaveStep[lane] = step;
        ++m_activeLanes;
    }

    void Park(std::size_t lane)
    {
        m_pixel[lane] = -1;
        m_zr[lane] = m_zi[lane] = m_diff[lane] = m_cr[lane] = m_ci[lane] = 0.0;
        m_limitStep[lane] = NoLimit;
        m_nextSaveStep[lane] = NoLimit;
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

    PixelIndex NextPixel()
    {
        if (m_run.begin == m_run.end) {
            if (m_queueEmpty)
                return -1;
            m_run = m_queue.Take();
            if (m_run.begin == m_run.end) {
                m_queueEmpty = true;
                return -1;
            }
            // One division per run; both fit an int, the column being below
            // the width and the row below the band's row count.
            const PixelIndex row = m_run.begin / m_pipeline.plane.width;
            m_column = static_cast<int>(m_run.begin - row * m_pipeline.plane.width);
            m_row = static_cast<int>(row);
            m_rowImag = m_pipeline.plane.ImagAt(m_firstRow + m_row);
        }
        return m_run.begin++;
    }

    // Column and row of the pixel after the one just taken.
    void AdvanceColumn()
    {
        if (++m_column == m_pipeline.plane.width) {
            m_column = 0;
            ++m_row;
            m_rowImag = m_pipeline.plane.ImagAt(m_firstRow + m_row);
        }
    }

    PixelQueue& m_queue;
    const BandOutputs m_outputs;
    const PixelPipeline m_pipeline;
    const int m_firstRow;
    const double m_radiusSquared;
    const std::uint8_t m_zeroPotentialLevel;
    const std::int64_t m_stepsToLimit;

    PixelQueue::Run m_run;
    int m_column = 0; // of the next pixel of the run
    int m_row = 0;
    double m_rowImag = 0.0;
    bool m_queueEmpty = false;
    bool m_newPixels = false; // since the vectors last ran
    std::size_t m_activeLanes = 0;
    std::size_t m_lanesWithoutLastingEscape = LaneCount;

    // Lane state, one entry per lane; vector v holds lanes v * Lanes onward.
    alignas(64) double m_zr[LaneCount] = {};
    alignas(64) double m_zi[LaneCount] = {};
    alignas(64) double m_diff[LaneCount] = {}; // x2 - y2 of the current iterate
    alignas(64) double m_cr[LaneCount] = {};
    alignas(64) double m_ci[LaneCount] = {};
    PixelIndex m_pixel[LaneCount] = {};         // -1 for a parked lane
    std::int64_t m_startStep[LaneCount] = {};   // step at which the pixel was loaded
    std::int64_t m_limitStep[LaneCount] = {};   // step at which it meets the limit
    bool m_escapeLasts[LaneCount] = {};         // see SetEscapeLasts
    // Brent's checkpoint of each lane, see FindCycles.
    alignas(64) double m_savedZr[LaneCount] = {};
    alignas(64) double m_savedZi[LaneCount] = {};
    std::int64_t m_savedStep[LaneCount] = {};
    alignas(64) std::int64_t m_nextSaveStep[LaneCount] = {};

    // Finished pixels waiting to be shaded, see ShadePending. Counters above
    // this one divide by a power of two that is not exact in the vector form.
    static constexpr std::int32_t LastShadedCounter = 1000;
    static constexpr double MaxDouble = std::numeric_limits<double>::max();
    static constexpr std::size_t ShadeBatch = 64;
    alignas(64) double m_shadeX2[ShadeBatch] = {};
    alignas(64) double m_shadeM[ShadeBatch] = {};
    std::int32_t m_shadeN[ShadeBatch] = {};
    PixelIndex m_shadePixel[ShadeBatch] = {};
    std::size_t m_shadeCount = 0;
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
    SimdTarget target;
};

// Widest first. A table of our own rather than HWY_EXPORT and
// HWY_DYNAMIC_DISPATCH: those call through one target chosen for the whole
// process, while each renderer here is bound to a target of its own, so that
// the tests run every instruction set the processor has side by side against
// the scalar loop and the benchmark can name the one it measured. Forcing a
// target for Highway's table (SetSupportedTargetsForTest) would switch every
// renderer in the process at once, threads already running included.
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
    const std::int64_t supported = ProcessorTargets();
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
