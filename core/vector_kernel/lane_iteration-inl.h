// The per-lane stage of the kernel: iteration with lane refill, compiled once
// per instruction set (simd_kernel.cpp includes it). The pixels that the
// first stage (whole_vector_stage-inl.h) leaves running flow through a fixed
// set of lanes, and a lane whose pixel stops takes the next pixel at once
// instead of idling until its neighbours are done. Orbits that repeat are cut
// short by cycle_detection-inl.h, and orbits caught near an attracting cycle
// by interior_traps-inl.h; finished pixels are shaded by
// vector_shading-inl.h.
//
// What it guarantees: each lane performs exactly the operations of the scalar
// loop (ComputePotential), in the same order and rounding, and leaves at the
// very iteration where the scalar loop would, so its last iterate and counter
// are the scalar ones.

#if defined(POTENTIAL_CORE_LANE_ITERATION_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef POTENTIAL_CORE_LANE_ITERATION_INL_H_
#undef POTENTIAL_CORE_LANE_ITERATION_INL_H_
#else
#define POTENTIAL_CORE_LANE_ITERATION_INL_H_
#endif

#include "core/vector_kernel/cycle_detection-inl.h"
#include "core/vector_kernel/interior_trap.h"
#include "core/vector_kernel/interior_traps-inl.h"
#include "core/vector_kernel/kernel_vectors-inl.h"
#include "core/vector_kernel/level_bounds.h"
#include "core/vector_kernel/pixel_cursor.h"
#include "core/potential_kernel.h"
#include "core/shading.h"
#include "core/vector_kernel/simd_kernel.h"
#include "core/vector_kernel/vector_shading-inl.h"
#include "core/vector_kernel/whole_vector_stage-inl.h"

#include <cmath>
#include <utility>

HWY_BEFORE_NAMESPACE();
namespace potential {
namespace HWY_NAMESPACE {

class LaneGroup {
public:
    using D = IterationTag;
    static constexpr std::size_t Lanes = IterationLanes;

    // The pipeline and the outputs are copied: every thread reads its own
    // copy, never a line that another core writes.
    explicit LaneGroup(const BandWork& work)
        : m_outputs(work.outputs),
          m_pipeline(work.pipeline),
          m_radiusSquared(work.pipeline.radius * work.pipeline.radius),
          m_zeroPotentialLevel(ShadeGray(0.0, work.pipeline.intensity)),
          m_stepsToLimit(StepsToLimit(work)),
          m_levelsOnly(LevelsOnly(work.outputs)),
          m_cursor(work.queue, work.pipeline.plane, work.firstRow),
          m_firstStage(m_pipeline, m_radiusSquared, m_stepsToLimit,
                       m_levelsOnly ? work.outputs.levels : std::span<std::uint8_t>()),
          m_trappedLevel(TrappedLevel(work.pipeline.intensity, static_cast<std::int32_t>(m_stepsToLimit + 1))),
          // A caught pixel's level alone is known, not its last iterate.
          m_traps(m_levelsOnly && m_trappedLevel >= 0 && m_stepsToLimit >= ShortestTrappedRun, m_radiusSquared),
          m_shades(work.outputs.levels, work.pipeline.intensity),
          m_levelBounds(work.pipeline.intensity)
    {
    }

    void Run()
    {
        std::int64_t step = 0;
        for (std::size_t lane = 0; lane < LaneCount; ++lane)
            Refill(lane, step);
        std::size_t vectors = VectorsInFlight;
        std::int64_t nextCycleCheck = CycleLooks::Interval;
        while (m_activeLanes > 0) {
            step = IterateVectors(vectors, step, std::min(m_stopStep, nextCycleCheck));
            Settle(vectors, step);
            if (step >= nextCycleCheck) {
                FindCycles(vectors, step);
                nextCycleCheck = step + CycleLooks::Interval;
            }
            if (m_cursor.Empty() && m_nextSurvivor == m_survivorCount)
                vectors = Compact(vectors);
        }
        m_shades.Flush();
    }

private:
    // Steps between two escape tests while no pixel leaves: from the shortest,
    // doubling up to the longest as long as none does.
    static constexpr std::int64_t ShortestBlock = 8;
    static constexpr std::int64_t LongestBlock = 128;
    // A lane whose pixel leaves is set on a state that never leaves, and the
    // vectors run on; they stop to finish such pixels and refill their lanes
    // once this many wait. Stopping the vectors costs far more than a step: on a
    // boundary zoom, where a pixel left every two or three steps, most of the
    // per-lane stage went to stopping and starting.
    static constexpr std::size_t WaitingLanesBeforeRefill = LaneCount / 8;

    static bool LevelsOnly(const BandOutputs& outputs)
    {
        return outputs.iterations.empty() && outputs.potentials.empty();
    }

    // The steps each pixel runs at most. Where levels alone are asked for,
    // a pixel still running at the settled counter has its level already,
    // and the level its orbit has there is that one too (SettledCounter).
    static std::int64_t StepsToLimit(const BandWork& work)
    {
        std::int64_t limit = work.pipeline.maxIter;
        if (LevelsOnly(work.outputs)) {
            const double radius = work.pipeline.radius;
            limit = std::min<std::int64_t>(limit, SettledCounter(work.pipeline.intensity, radius * radius));
        }
        // At least one iteration runs whatever the limit.
        return std::max<std::int64_t>(limit - 1, 1);
    }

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
        // Every helper is inlined wherever it is used: called, it would keep
        // the vectors in memory rather than in registers.
        const auto load = [&]() POTENTIAL_INLINE {
#pragma GCC unroll 16
            for (std::size_t v = 0; v < Vectors; ++v) {
                zr[v] = hn::Load(d, m_zr + v * Lanes);
                zi[v] = hn::Load(d, m_zi + v * Lanes);
                diff[v] = hn::Load(d, m_diff + v * Lanes);
            }
        };
        const auto store = [&]() POTENTIAL_INLINE {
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
        const auto advance = [&](std::size_t v) POTENTIAL_INLINE {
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
        const auto stepAndTest = [&]() POTENTIAL_INLINE {
            const auto [x2, y2] = advance(0);
            auto allInside = hn::Lt(hn::Add(x2, y2), radiusSquared);
#pragma GCC unroll 16
            for (std::size_t v = 1; v < Vectors; ++v) {
                const auto [x2v, y2v] = advance(v);
                allInside = hn::And(allInside, hn::Lt(hn::Add(x2v, y2v), radiusSquared));
            }
            return hn::AllTrue(d, allInside);
        };
        const auto stepWithoutTest = [&]() POTENTIAL_INLINE {
#pragma GCC unroll 16
            for (std::size_t v = 0; v < Vectors; ++v)
                advance(v);
        };

        // Tested steps up to `end`. A lane that leaves waits on a state that
        // stays put (Wait); returns false once enough lanes wait, with the
        // vectors stored.
        const auto tested = [&](std::int64_t end) POTENTIAL_INLINE {
            while (step < end) {
                ++step;
                if (stepAndTest())
                    continue;
                store();
                if (Wait(Vectors, step) >= WaitingLanesBeforeRefill)
                    return false;
                load();
            }
            return true;
        };

        load();
        // Tested steps first after new pixels came in: while pixels leave
        // often, blocks would mostly be run twice. After a mere look for
        // cycles the lanes hold the same pixels as before.
        const bool newPixels = std::exchange(m_newPixels, false);
        bool goOn = tested(newPixels ? std::min(stopStep, step + ShortestBlock) : step);
        // Blocks tested only at their last step. Where every escape lasts, a
        // lane that left inside the block is still out at its end; then the
        // block is run again from its start with every step tested, which
        // finds the very step the lane left. Blocks grow while no pixel
        // leaves, so a block run twice costs at most the steps before it.
        if (goOn && m_lanesWithoutLastingEscape == 0) {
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
        if (goOn)
            tested(stopStep);
        store();
        return step;
    }

    // Called with the vectors stored after a step at which some lane left
    // the radius (or turned NaN). Keeps the last x2, m and step of every lane
    // that left, for Settle, and sets it on z = 0 with c = 0, where it stays
    // inside. Returns the number of lanes that wait so.
    std::size_t Wait(std::size_t vectors, std::int64_t step)
    {
        const hs::ScalableTag<double> d;
        const auto radiusSquared = hs::Set(d, m_radiusSquared);
        for (std::size_t v = 0; v < vectors; ++v) {
            const std::size_t first = v * Lanes;
            const auto zr = hs::Load(d, m_zr + first);
            const auto zi = hs::Load(d, m_zi + first);
            // The same products and sum as the vector step, so the same doubles.
            const auto x2 = hs::Mul(zr, zr);
            const auto m = hs::Add(x2, hs::Mul(zi, zi));
            std::uint8_t bits[8] = {};
            hs::StoreMaskBits(d, hs::Not(hs::Lt(m, radiusSquared)), bits);
            if (bits[0] == 0)
                continue;
            alignas(64) double laneX2[8];
            alignas(64) double laneM[8];
            hs::Store(x2, d, laneX2);
            hs::Store(m, d, laneM);
            for (unsigned leaving = bits[0]; leaving != 0; leaving &= leaving - 1u) {
                const auto i = static_cast<std::size_t>(std::countr_zero(leaving));
                const std::size_t lane = first + i;
                m_lastX2[lane] = laneX2[i];
                m_lastM[lane] = laneM[i];
                m_lastStep[lane] = step;
                m_zr[lane] = m_zi[lane] = m_diff[lane] = m_cr[lane] = m_ci[lane] = 0.0;
                SetEscapeLasts(lane, 0.0, 0.0);
            }
            m_waitingLanes[v] |= bits[0];
            m_waitingCount += static_cast<std::size_t>(std::popcount(unsigned{bits[0]}));
        }
        return m_waitingCount;
    }

    // Finishes every lane that waits or meets its limit at this step and
    // gives it a new pixel. Moves the next stop to the next step at which
    // some lane may meet its limit: an early guess costs one look at the
    // lanes, never a late one.
    void Settle(std::size_t vectors, std::int64_t step)
    {
        const bool limitReached = step >= m_stopStep;
        // Highway's own vectors, which the level bounds take: as wide as the
        // iteration's on every target.
        const hs::ScalableTag<double> d;
        const hs::RebindToSigned<decltype(d)> di;
        static_assert(hs::MaxLanes(hs::ScalableTag<double>()) == Lanes && Lanes <= 8);
        const auto one = hs::Set(di, 1);
        for (std::size_t v = 0; v < vectors; ++v) {
            const std::size_t first = v * Lanes;
            unsigned leaving = std::exchange(m_waitingLanes[v], std::uint8_t{0});
            if (limitReached) {
                for (std::size_t i = 0; i < Lanes; ++i) {
                    const std::size_t lane = first + i;
                    if (m_limitStep[lane] <= step && !((leaving >> i) & 1u)) {
                        // The same products and sum as the vector step.
                        m_lastX2[lane] = m_zr[lane] * m_zr[lane];
                        m_lastM[lane] = m_lastX2[lane] + m_zi[lane] * m_zi[lane];
                        m_lastStep[lane] = step;
                        leaving |= 1u << i;
                    }
                }
            }
            if (leaving == 0)
                continue;
            unsigned decided = 0;
            std::uint8_t levels[8] = {};
            if (m_levelsOnly) {
                // The scalar counter: one more than the steps from the start
                // to the last.
                const auto n = hs::ConvertTo(
                    d, hs::Sub(hs::Add(hs::Load(di, m_lastStep + first), one), hs::LoadU(di, m_startStep + first)));
                decided = m_levelBounds.StoreLevels(d, hs::Load(d, m_lastX2 + first), hs::Load(d, m_lastM + first), n,
                                                    levels);
            }
            for (; leaving != 0; leaving &= leaving - 1u) {
                const auto i = static_cast<std::size_t>(std::countr_zero(leaving));
                const std::size_t lane = first + i;
                if (m_pixel[lane] < 0)
                    continue;
                if ((decided >> i) & 1u)
                    FinishWithLevel(lane, levels[i]);
                else
                    Finish(lane, m_lastX2[lane], m_lastM[lane], m_lastStep[lane]);
                Refill(lane, step);
            }
        }
        m_waitingCount = 0;
        if (limitReached) {
            // A running minimum in a register, not min_element's pointer,
            // which goes through memory on every lane.
            std::int64_t stopStep = NoLimit;
            for (const std::int64_t limitStep : m_limitStep)
                stopStep = std::min(stopStep, limitStep);
            m_stopStep = stopStep;
        }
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
                m_cycles.Move(to, from);
                m_traps.Move(to, from);
                SetEscapeLasts(to, m_cr[to], m_ci[to]);
                Park(from);
            }
            ++to;
        }
        return needed;
    }

    // Saves the lanes' checkpoints that are due and looks at every lane that
    // may have come back to its saved state (see CycleChecks), then ends the
    // pixels caught in their traps (see InteriorTraps).
    void FindCycles(std::size_t vectors, std::int64_t step)
    {
        constexpr std::size_t LanesPerLook = CycleChecks::LanesPerLook;
        static_assert(LaneCount % LanesPerLook == 0 && InteriorTraps::LanesPerLook == LanesPerLook);
        for (std::size_t first = 0; first < vectors * Lanes; first += LanesPerLook) {
            for (unsigned lanes = m_cycles.SaveAndFindRepeats(first, m_zr, m_zi, m_startStep, step); lanes != 0;
                 lanes &= lanes - 1u) {
                const std::size_t lane = first + static_cast<std::size_t>(std::countr_zero(lanes));
                if (LookForCycle(lane, step) == CycleVerdict::Kind::Ended)
                    Refill(lane, step);
            }
            for (unsigned lanes = m_traps.FindCaught(first, m_zr, m_zi, m_cr, m_ci, m_limitStep, step); lanes != 0;
                 lanes &= lanes - 1u) {
                const std::size_t lane = first + static_cast<std::size_t>(std::countr_zero(lanes));
                FinishWithLevel(lane, static_cast<std::uint8_t>(m_trappedLevel));
                Refill(lane, step);
            }
        }
    }

    // Returns what the look found; a lane whose pixel ended is left empty.
    CycleVerdict::Kind LookForCycle(std::size_t lane, std::int64_t step)
    {
        if (m_pixel[lane] < 0)
            return CycleVerdict::Kind::Running;
        const Orbit orbit{m_zr[lane], m_zi[lane], m_diff[lane], m_cr[lane], m_ci[lane]};
        const CycleVerdict verdict =
            m_cycles.Look(lane, orbit, step, step - m_startStep[lane], m_limitStep[lane] - step);
        switch (verdict.kind) {
        case CycleVerdict::Kind::Running: break;
        case CycleVerdict::Kind::Ended: {
            m_startStep[lane] = step - m_stepsToLimit; // the counter ends at the limit
            const double x2 = verdict.end.zr * verdict.end.zr;
            Finish(lane, x2, x2 + verdict.end.zi * verdict.end.zi, step);
            break;
        }
        case CycleVerdict::Kind::Skipped:
            m_limitStep[lane] -= verdict.skipped;
            m_startStep[lane] -= verdict.skipped; // the counter still ends at the limit
            m_stopStep = std::min(m_stopStep, m_limitStep[lane]);
            break;
        }
        return verdict.kind;
    }

    // Finishes a lane whose level is known already.
    void FinishWithLevel(std::size_t lane, std::uint8_t level)
    {
        m_outputs.levels[static_cast<std::size_t>(m_pixel[lane])] = level;
        m_pixel[lane] = -1;
        --m_activeLanes;
    }

    void Finish(std::size_t lane, double x2, double m, std::int64_t step)
    {
        // The scalar counter starts at 1 and counts every iteration; it never
        // exceeds the limit (or 2), so it fits its 32 bits.
        const auto n = static_cast<std::int32_t>(step - m_startStep[lane] + 1);
        FinishPixel(m_pixel[lane], x2, m, n);
        m_pixel[lane] = -1;
        --m_activeLanes;
    }

    // Writes the outputs of a pixel whose last iterate gave x2 and m = x2 + y2
    // at counter n.
    void FinishPixel(PixelIndex pixel, double x2, double m, std::int32_t n)
    {
        if (!m_outputs.iterations.empty())
            m_outputs.iterations[static_cast<std::size_t>(pixel)] = n - 1;
        if (m_outputs.potentials.empty() && n > LastFiniteDivisorCounter &&
            (std::fabs(x2) < RealPartGuard || m <= MaxDouble)) {
            // The potential is zero: by the guard, or as a finite logarithm
            // (m >= x2 > 0) over the infinite divisor 2^n. Its sign cannot
            // matter: exp(-0 * intensity) and exp(+0 * intensity) are both 1, or
            // both NaN. So the level is the scalar one for zero, worked out once.
            m_outputs.levels[static_cast<std::size_t>(pixel)] = m_zeroPotentialLevel;
        } else if (m_outputs.potentials.empty() && n <= ShadeQueue::LastShadedCounter) {
            m_shades.Add(x2, m, n, pixel);
        } else {
            const double potential = PotentialFromOrbit(x2, m, n);
            m_outputs.levels[static_cast<std::size_t>(pixel)] = ShadeGray(potential, m_pipeline.intensity);
            if (!m_outputs.potentials.empty())
                m_outputs.potentials[static_cast<std::size_t>(pixel)] = potential;
        }
    }

    // The next pixel the first stage left running, or false once the band's
    // pixels are all taken.
    bool NextSurvivor(Survivor& survivor)
    {
        while (m_nextSurvivor == m_survivorCount) {
            if (m_cursor.Empty())
                return false;
            m_nextSurvivor = 0;
            m_survivorCount =
                m_firstStage.Run(m_cursor, m_survivors, [this](PixelIndex pixel, double x2, double m, std::int32_t n) {
                    // Where only levels are asked for, the
                    // bounds were tried already.
                    if (m_levelsOnly && n <= ShadeQueue::LastShadedCounter)
                        m_shades.Queue(x2, m, n, pixel);
                    else
                        FinishPixel(pixel, x2, m, n);
                });
        }
        survivor = m_survivors[m_nextSurvivor++];
        return true;
    }

    // Loads the next pixel still running into the lane, or parks the lane on
    // the origin when there is none. The pixel goes on as if this lane had
    // done its first steps. One whose state already came back ends here at
    // once, and the next one comes in.
    void Refill(std::size_t lane, std::int64_t step)
    {
        Survivor pixel;
        while (NextSurvivor(pixel)) {
            m_zr[lane] = pixel.zr;
            m_zi[lane] = pixel.zi;
            m_diff[lane] = pixel.zr * pixel.zr - pixel.zi * pixel.zi;
            m_cr[lane] = pixel.cr;
            m_ci[lane] = pixel.ci;
            SetEscapeLasts(lane, m_cr[lane], m_ci[lane]);
            m_pixel[lane] = pixel.pixel;
            m_newPixels = true;
            m_startStep[lane] = step - pixel.steps;
            m_limitStep[lane] = m_startStep[lane] + m_stepsToLimit;
            m_stopStep = std::min(m_stopStep, m_limitStep[lane]);
            ++m_activeLanes;
            // The earlier state is a checkpoint like any the lane would have
            // saved itself.
            m_cycles.Start(lane, pixel.earlierZr, pixel.earlierZi, step - pixel.earlierSteps);
            m_traps.Start(lane);
            const bool mayRepeat = pixel.earlierZr == pixel.zr && pixel.earlierZi == pixel.zi;
            if (!mayRepeat || LookForCycle(lane, step) != CycleVerdict::Kind::Ended)
                return;
        }
        Park(lane);
    }

    void Park(std::size_t lane)
    {
        m_pixel[lane] = -1;
        m_zr[lane] = m_zi[lane] = m_diff[lane] = m_cr[lane] = m_ci[lane] = 0.0;
        m_limitStep[lane] = NoLimit;
        m_cycles.Park(lane);
        m_traps.Park(lane);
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

    static constexpr double MaxDouble = std::numeric_limits<double>::max();

    const BandOutputs m_outputs;
    const PixelPipeline m_pipeline;
    const double m_radiusSquared;
    const std::uint8_t m_zeroPotentialLevel;
    const std::int64_t m_stepsToLimit;
    const bool m_levelsOnly;

    PixelCursor m_cursor;
    WholeVectorStage m_firstStage;
    Survivor m_survivors[LaneCount];
    std::size_t m_nextSurvivor = 0;
    std::size_t m_survivorCount = 0;
    // The earliest step at which some lane may meet its limit.
    std::int64_t m_stopStep = NoLimit;
    bool m_newPixels = false; // since the vectors last ran
    // Bit i of entry v where lane v * Lanes + i waits (see Wait).
    std::uint8_t m_waitingLanes[VectorsInFlight] = {};
    std::size_t m_waitingCount = 0;
    std::size_t m_activeLanes = 0;
    std::size_t m_lanesWithoutLastingEscape = LaneCount;

    // Lane state, one entry per lane; vector v holds lanes v * Lanes onward.
    alignas(64) double m_zr[LaneCount] = {};
    alignas(64) double m_zi[LaneCount] = {};
    alignas(64) double m_diff[LaneCount] = {}; // x2 - y2 of the current iterate
    alignas(64) double m_cr[LaneCount] = {};
    alignas(64) double m_ci[LaneCount] = {};
    PixelIndex m_pixel[LaneCount] = {};       // -1 for a parked lane
    std::int64_t m_startStep[LaneCount] = {}; // step at which the pixel was loaded
    std::int64_t m_limitStep[LaneCount] = {}; // step at which it meets the limit
    bool m_escapeLasts[LaneCount] = {};       // see SetEscapeLasts
    // The last x2, m and step of a lane that waits or met its limit.
    alignas(64) double m_lastX2[LaneCount] = {};
    alignas(64) double m_lastM[LaneCount] = {};
    alignas(64) std::int64_t m_lastStep[LaneCount] = {};
    CycleChecks m_cycles;
    // The level of every pixel caught in a trap, or -1 where it is not one.
    const int m_trappedLevel;
    InteriorTraps m_traps;
    ShadeQueue m_shades;
    const VectorLevelBounds m_levelBounds;
};

} // namespace HWY_NAMESPACE
} // namespace potential
HWY_AFTER_NAMESPACE();

#endif // POTENTIAL_CORE_LANE_ITERATION_INL_H_
