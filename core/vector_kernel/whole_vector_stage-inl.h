// The first stage of the kernel: whole vectors of consecutive pixels,
// compiled once per instruction set (simd_kernel.cpp includes it). Most
// pixels of a picture leave within a few dozen steps, and there the per-lane
// stage (lane_iteration-inl.h) spends more on finishing and replacing lanes
// than on iterating. Here a group of vectors takes consecutive pixels and
// iterates them together for at most WholeVectorSteps steps; a lane whose
// pixel leaves is frozen, and the group is finished only when every lane is
// done, the steps run out or every running orbit is seen to repeat. Pixels
// still running then go on in the per-lane stage, which suits the long orbits
// of the interior and the boundary.
//
// What it guarantees: a running lane performs exactly the operations of the
// scalar loop (ComputePotential), in the same order and rounding. A frozen
// lane keeps (zr, zi) by masked updates and recomputes the same x2, y2 and
// x2 - y2 from them, so it keeps failing the escape test and ends with the
// very last iterate of the scalar loop; its counter counts only the steps at
// whose start it was running, so it is the scalar counter too. A pixel handed
// on carries its state and the steps it has done, and the per-lane stage
// carries on from there exactly as if it had run them itself.

#if defined(POTENTIAL_CORE_WHOLE_VECTOR_STAGE_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef POTENTIAL_CORE_WHOLE_VECTOR_STAGE_INL_H_
#undef POTENTIAL_CORE_WHOLE_VECTOR_STAGE_INL_H_
#else
#define POTENTIAL_CORE_WHOLE_VECTOR_STAGE_INL_H_
#endif

#include "core/vector_kernel/kernel_vectors-inl.h"
#include "core/vector_kernel/pixel_cursor.h"
#include "core/pixel_pipeline.h"
#include "core/vector_kernel/simd_kernel.h"
#include "core/vector_kernel/vector_shading-inl.h"

HWY_BEFORE_NAMESPACE();
namespace potential {
namespace HWY_NAMESPACE {

// Steps a group of whole vectors runs at most before its pixels still running
// move to the per-lane stage: long enough that most pixels outside the set
// leave, short enough that orbits which cycle meet the cycle checks soon. A
// group whose lanes are mostly done hands on the rest earlier (FewLanes), so
// one slow pixel does not hold up its neighbours. Measured on the default
// view (limits 96 and 32767), a Julia set, a boundary zoom and a view inside
// the set against 128 and 512, 256 was best on the first four; 512 made the
// view inside the set 30 % slower.
constexpr std::int64_t WholeVectorSteps = 256;
// Orbits inside the set that settle on a short cycle do so within a few dozen
// steps, and the per-lane stage ends them early at its next cycle check: a
// group where at least half the running pixels hold at FirstLook the state
// they held at FirstLook / 2 hands them all on at once, and so at every
// doubling after.
constexpr std::int64_t FirstLook = 64;
// Every FewLanesLook steps the group counts its running lanes, and hands them
// on once no more than FewLanes of them run. Each pixel handed on costs the
// per-lane stage a stop of all its vectors when it leaves, so a group keeps
// its lanes until few run: an eighth was 2 to 6 % quicker than half on the
// default view, the Julia set and the boundary zoom; a quarter was close
// behind, and running on to the last lane was slower again.
constexpr std::int64_t FewLanesLook = 8;
constexpr std::size_t FewLanes = LaneCount / 8;

// A pixel still running after the first stage.
struct Survivor {
    PixelIndex pixel;
    double zr;
    double zi;
    double cr;
    double ci;
    std::int64_t steps; // iterations done
    // The state earlierSteps iterations before (zr, zi), a first checkpoint
    // for the cycle checks.
    double earlierZr;
    double earlierZi;
    std::int64_t earlierSteps;
};

class WholeVectorStage {
public:
    using D = IterationTag;
    static constexpr std::size_t Lanes = IterationLanes;
    static constexpr std::size_t MaxVectorLanes = 8;

    // Where `levels` is not empty, only levels are asked for: the stage
    // writes there itself every level that the bounds decide.
    WholeVectorStage(const PixelPipeline& pipeline, double radiusSquared, std::int64_t stepsToLimit,
                     std::span<std::uint8_t> levels)
        : m_pipeline(pipeline),
          m_radiusSquared(radiusSquared),
          m_steps(std::min(stepsToLimit, WholeVectorSteps)),
          m_stepsToLimit(stepsToLimit),
          m_levels(levels),
          m_bounds(pipeline.intensity)
    {
    }

    // Runs the next LaneCount pixels of the cursor (fewer at its end, none
    // once it is empty). Calls finish(pixel, x2, m, n) for each pixel that
    // left or met its limit and whose level is not written yet, and writes
    // the pixels still running to survivors. Returns the number of survivors.
    template <class Finish>
    std::size_t Run(PixelCursor& cursor, Survivor* survivors, Finish&& finish)
    {
        const std::size_t filled = Load(cursor);
        if (filled == 0)
            return 0;
        // Looks at FirstLook / 2, FirstLook, 2 FirstLook and so on: a
        // checkpoint at each, and from the second on, the pixels still
        // running go on at once where most of them are back at the last one.
        std::int64_t steps = std::min(m_steps, FirstLook / 2);
        std::int64_t checkpoint = -1; // none yet
        bool goOn = Iterate(steps, true);
        while (goOn && steps < m_steps) {
            if (checkpoint >= 0 && MostRepeat())
                break;
            std::copy_n(m_zr, LaneCount, m_earlierZr);
            std::copy_n(m_zi, LaneCount, m_earlierZi);
            checkpoint = steps;
            const std::int64_t next = std::min(m_steps, 2 * steps);
            goOn = Iterate(next - steps, false);
            steps = next;
        }
        const std::uint64_t filledLanes = filled == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << filled) - 1u;
        std::uint64_t decided = 0;
        const std::uint64_t done = ExamineLanes(decided) & filledLanes;
        decided &= done;
        if (decided != 0) {
            // Every lane's level goes out, decided or not: the others are
            // written again when their pixels are shaded or finish running,
            // and no pixel is another lane's.
            if (m_pixel[filled - 1] - m_pixel[0] == static_cast<PixelIndex>(filled - 1)) {
                std::copy_n(m_levelBytes, filled, m_levels.begin() + m_pixel[0]);
            } else {
                for (std::size_t lane = 0; lane < filled; ++lane)
                    m_levels[static_cast<std::size_t>(m_pixel[lane])] = m_levelBytes[lane];
            }
        }
        for (std::uint64_t lanes = done & ~decided; lanes != 0; lanes &= lanes - 1u) {
            const auto lane = static_cast<std::size_t>(std::countr_zero(lanes));
            // The scalar counter starts at 1 and counts every iteration.
            finish(m_pixel[lane], m_x2[lane], m_m[lane], static_cast<std::int32_t>(m_count[lane]) + 1);
        }
        std::size_t count = 0;
        for (std::uint64_t lanes = filledLanes & ~done; lanes != 0; lanes &= lanes - 1u) {
            const auto lane = static_cast<std::size_t>(std::countr_zero(lanes));
            // A running lane has run every step, perhaps fewer than planned
            // where few lanes were left: the checkpoint is that many steps
            // back from its count.
            const auto laneSteps = static_cast<std::int64_t>(m_count[lane]);
            const bool checked = checkpoint >= 0;
            survivors[count++] = {m_pixel[lane],
                                  m_zr[lane],
                                  m_zi[lane],
                                  m_cr[lane],
                                  m_ci[lane],
                                  laneSteps,
                                  checked ? m_earlierZr[lane] : m_zr[lane],
                                  checked ? m_earlierZi[lane] : m_zi[lane],
                                  checked ? laneSteps - checkpoint : 0};
        }
        return count;
    }

private:
    // Fills the lanes with the next pixels; a lane without one is frozen from
    // the start. Returns the number of lanes with a pixel, the first ones.
    std::size_t Load(PixelCursor& cursor)
    {
        std::size_t filled = 0;
        while (filled < LaneCount) {
            const PixelCursor::Piece piece = cursor.TakePiece(LaneCount - filled);
            if (piece.count == 0)
                break;
            const hs::ScalableTag<PixelIndex> di;
            // Iota once, as a constant: formed anew at each vector it went
            // through memory lane by lane and stalled the load after it.
            const auto offsets = hs::Iota(di, 0);
            for (std::size_t k = 0; k < piece.count; k += hs::Lanes(di))
                hs::StoreU(hs::Add(hs::Set(di, piece.first + static_cast<PixelIndex>(k)), offsets), di,
                           m_pixel + filled + k);
            for (std::size_t s = 0; s < SourceCount; ++s)
                FillSource(m_source[s] + filled, m_pipeline.sources[s], cursor.Plane(), piece);
            filled += piece.count;
        }
        if (filled == 0)
            return 0;
        Fill(m_count, filled, 0.0);
        for (std::size_t lane = filled; lane < LaneCount; ++lane) {
            // NaN fails every escape test, so the lane never starts.
            m_zr[lane] = m_zi[lane] = std::numeric_limits<double>::quiet_NaN();
            m_cr[lane] = m_ci[lane] = 0.0;
            m_count[lane] = -1.0;
        }
        return filled;
    }

    // SourceValue for the pixels of the piece. A write may run on past them by
    // up to a vector; the lanes after them are filled later.
    static void FillSource(double* to, const Source& source, const PlaneMapping& plane, const PixelCursor::Piece& piece)
    {
        switch (source.kind) {
        case SourceKind::Real: {
            // PlaneMapping::RealAt's operations: the column as a double (a
            // whole number below 2^53, so each sum here is exact), times the
            // step, plus the left edge.
            const hs::ScalableTag<double> d;
            const auto firstColumn = hs::Set(d, static_cast<double>(plane.x0 + piece.column));
            const auto dx = hs::Set(d, plane.dx);
            const auto left = hs::Set(d, plane.left);
            const auto offsets = hs::Iota(d, 0.0); // see Load
            for (std::size_t k = 0; k < piece.count; k += hs::Lanes(d)) {
                const auto column = hs::Add(firstColumn, hs::Add(hs::Set(d, static_cast<double>(k)), offsets));
                hs::StoreU(hs::Add(left, hs::Mul(column, dx)), d, to + k);
            }
            return;
        }
        case SourceKind::Imag: Fill(to, piece.count, piece.imag); return;
        case SourceKind::Fixed: break;
        }
        Fill(to, piece.count, SourceValue(source, 0.0, 0.0));
    }

    // `count` copies of the value, and up to a vector more.
    static void Fill(double* to, std::size_t count, double value)
    {
        const hs::ScalableTag<double> d;
        const auto values = hs::Set(d, value);
        for (std::size_t k = 0; k < count; k += hs::Lanes(d))
            hs::StoreU(values, d, to + k);
    }

    // Bit i for lane i where the pixel left or met its limit; keeps x2 and m
    // of every lane, the same products and sum as the vector step. Where only
    // levels are asked for, sets bit i of `decided` where the bounds decide
    // lane i's level, and keeps that level.
    std::uint64_t ExamineLanes(std::uint64_t& decided)
    {
        const hs::ScalableTag<double> d;
        constexpr std::size_t ExamineLanes = hs::MaxLanes(hs::ScalableTag<double>());
        static_assert(LaneCount <= 64 && LaneCount % ExamineLanes == 0 && ExamineLanes <= 8);
        const auto radiusSquared = hs::Set(d, m_radiusSquared);
        const auto limit = hs::Set(d, static_cast<double>(m_stepsToLimit));
        const auto one = hs::Set(d, 1.0);
        const bool levelsOnly = !m_levels.empty();
        std::uint64_t done = 0;
        decided = 0;
        for (std::size_t i = 0; i < LaneCount; i += ExamineLanes) {
            const auto zr = hs::Load(d, m_zr + i);
            const auto zi = hs::Load(d, m_zi + i);
            const auto count = hs::Load(d, m_count + i);
            const auto x2 = hs::Mul(zr, zr);
            const auto m = hs::Add(x2, hs::Mul(zi, zi));
            hs::Store(x2, d, m_x2 + i);
            hs::Store(m, d, m_m + i);
            const auto running = hs::And(hs::Lt(m, radiusSquared), hs::Lt(count, limit));
            std::uint8_t bits[8] = {};
            hs::StoreMaskBits(d, hs::Not(running), bits);
            done |= std::uint64_t{bits[0]} << i;
            if (levelsOnly) {
                // The scalar counter starts at 1 and counts every iteration.
                const unsigned decidedLanes = m_bounds.StoreLevels(d, x2, m, hs::Add(count, one), m_levelBytes + i);
                decided |= std::uint64_t{decidedLanes} << i;
            }
        }
        return done;
    }

    // Whether at least half the running lanes hold the state they held at
    // the checkpoint (equal as numbers is enough for a hint: the cycle checks
    // compare bits). The per-lane stage ends those at once and carries the
    // others on as well as this stage would.
    bool MostRepeat() const
    {
        const hs::ScalableTag<double> d;
        const auto radiusSquared = hs::Set(d, m_radiusSquared);
        std::size_t running = 0;
        std::size_t repeating = 0;
        for (std::size_t i = 0; i < LaneCount; i += hs::Lanes(d)) {
            const auto zr = hs::Load(d, m_zr + i);
            const auto zi = hs::Load(d, m_zi + i);
            const auto runs = hs::Lt(hs::Add(hs::Mul(zr, zr), hs::Mul(zi, zi)), radiusSquared);
            const auto same =
                hs::And(hs::Eq(zr, hs::Load(d, m_earlierZr + i)), hs::Eq(zi, hs::Load(d, m_earlierZi + i)));
            running += hs::CountTrue(d, runs);
            repeating += hs::CountTrue(d, hs::And(runs, same));
        }
        return 2 * repeating >= running;
    }

    // Runs the lanes for `steps` steps from the state in the arrays; at the
    // start every lane with a pixel runs, later the lanes inside the radius.
    // Stops early once few lanes still run: the per-lane stage carries those
    // on at less cost than whole vectors of mostly frozen lanes. Returns
    // whether the lanes are to run on here (also where the last step ended
    // every lane: a next call finds so at its first step).
    bool Iterate(std::int64_t steps, bool start)
    {
        const D d;
        constexpr std::size_t Vectors = VectorsInFlight;
        // The compiler forms 2 * zr as zr + zr: the same double, exactly.
        const auto two = hn::Set(d, 2.0);
        const auto one = hn::Set(d, 1.0);
        const auto radiusSquared = hn::Set(d, m_radiusSquared);
        // Only (zr, zi) and the counters live from step to step: each step
        // forms x2 and y2 afresh, so x2 - y2 need not stay in a register, and
        // the eight vectors' state fits the registers without spilling.
        hn::Vec<D> zr[Vectors];
        hn::Vec<D> zi[Vectors];
        hn::Vec<D> count[Vectors];
#pragma GCC unroll 16
        for (std::size_t v = 0; v < Vectors; ++v) {
            zr[v] = hn::Load(d, m_zr + v * Lanes);
            zi[v] = hn::Load(d, m_zi + v * Lanes);
            count[v] = hn::Load(d, m_count + v * Lanes);
        }
        // One step of vector v for the lanes that run: the scalar loop's
        // operations, zi = (2 * zr) * zi + ci; zr = (x2 - y2) + cr, with x2
        // and y2 the products its escape test formed.
        const auto advance = [&](std::size_t v, hn::Mask<D> running, hn::Vec<D> x2, hn::Vec<D> y2) POTENTIAL_INLINE {
            const auto twiceZr = hn::Mul(two, zr[v]);
            zi[v] = hn::IfThenElse(running, hn::Add(hn::Mul(twiceZr, zi[v]), hn::Load(d, m_ci + v * Lanes)), zi[v]);
            zr[v] = hn::IfThenElse(running, hn::Add(hn::Sub(x2, y2), hn::Load(d, m_cr + v * Lanes)), zr[v]);
            count[v] = hn::IfThenElse(running, hn::Add(count[v], one), count[v]);
        };
        std::int64_t step = 0;
        if (start && steps > 0) {
            // A lane with a pixel iterates at least once, wherever it starts.
#pragma GCC unroll 16
            for (std::size_t v = 0; v < Vectors; ++v)
                advance(v, hn::Eq(count[v], hn::Zero(d)), hn::Mul(zr[v], zr[v]), hn::Mul(zi[v], zi[v]));
            step = 1;
        }
        // A frozen lane forms the m it left with, and fails again. The loop
        // ends at the first step where no lane runs, having changed nothing.
        // One step of every vector; false where no lane ran. Counting the
        // running lanes is left out of the steps that do not look, which
        // would otherwise test for it at every vector.
        std::size_t runningLanes = 0;
        const auto stepAll = [&]<bool CountLanes>() POTENTIAL_INLINE {
            const auto stepVector = [&](std::size_t v) POTENTIAL_INLINE {
                const auto x2 = hn::Mul(zr[v], zr[v]);
                const auto y2 = hn::Mul(zi[v], zi[v]);
                const auto running = hn::Lt(hn::Add(x2, y2), radiusSquared);
                if constexpr (CountLanes)
                    runningLanes += hn::CountTrue(d, running);
                advance(v, running, x2, y2);
                return running;
            };
            auto any = stepVector(0);
#pragma GCC unroll 16
            for (std::size_t v = 1; v < Vectors; ++v)
                any = hn::Or(any, stepVector(v));
            return !hn::AllFalse(d, any);
        };
        bool anyRunning = true;
        bool few = false;
        for (; step < steps; ++step) {
            const bool look = step % FewLanesLook == 0 && step > 0;
            runningLanes = 0;
            anyRunning = look ? stepAll.template operator()<true>() : stepAll.template operator()<false>();
            if (!anyRunning)
                break;
            // Counted before this step, which they have run too: their
            // counters say so.
            if (look && runningLanes <= FewLanes) {
                few = true;
                break;
            }
        }
#pragma GCC unroll 16
        for (std::size_t v = 0; v < Vectors; ++v) {
            hn::Store(zr[v], d, m_zr + v * Lanes);
            hn::Store(zi[v], d, m_zi + v * Lanes);
            hn::Store(count[v], d, m_count + v * Lanes);
        }
        return anyRunning && !few;
    }

    const PixelPipeline& m_pipeline;
    const double m_radiusSquared;
    const std::int64_t m_steps;
    const std::int64_t m_stepsToLimit;
    const std::span<std::uint8_t> m_levels;
    const VectorLevelBounds m_bounds;

    // Each source's lanes, with room for a vector's writes past the last.
    alignas(64) double m_source[SourceCount][LaneCount + MaxVectorLanes] = {};
    double* const m_zr = m_source[SourceZr];
    double* const m_zi = m_source[SourceZi];
    double* const m_cr = m_source[SourceCr];
    double* const m_ci = m_source[SourceCi];
    alignas(64) double m_count[LaneCount + MaxVectorLanes] = {}; // steps done; whole numbers, exact
    alignas(64) double m_earlierZr[LaneCount] = {};
    alignas(64) double m_earlierZi[LaneCount] = {};
    alignas(64) double m_x2[LaneCount] = {};
    alignas(64) double m_m[LaneCount] = {};
    std::uint8_t m_levelBytes[LaneCount] = {}; // where decided
    PixelIndex m_pixel[LaneCount + MaxVectorLanes] = {};
};

} // namespace HWY_NAMESPACE
} // namespace potential
HWY_AFTER_NAMESPACE();

#endif // POTENTIAL_CORE_WHOLE_VECTOR_STAGE_INL_H_
