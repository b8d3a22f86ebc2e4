// Exact early exit for orbits that cycle, compiled once per instruction set
// (simd_kernel.cpp includes it). The lanes of lane_iteration-inl.h call it
// every CycleLooks::Interval steps.
//
// What it guarantees: an orbit whose state (zr, zi) comes back bit for bit
// repeats forever (the step is a fixed function of the state and c) and never
// leaves, so the scalar loop runs it to the limit. If the state at step s
// came back at step t, the state at any step k >= s is the one at
// s + (k - s) mod (t - s); skipping whole periods and running the rest ends
// the lane on the very iterate, and therefore x2, m and counter, of the full
// loop. There is no tolerance: an orbit that only comes close runs on.

#if defined(POTENTIAL_CORE_CYCLE_DETECTION_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef POTENTIAL_CORE_CYCLE_DETECTION_INL_H_
#undef POTENTIAL_CORE_CYCLE_DETECTION_INL_H_
#else
#define POTENTIAL_CORE_CYCLE_DETECTION_INL_H_
#endif

#include "core/vector_kernel/kernel_vectors-inl.h"

HWY_BEFORE_NAMESPACE();
namespace potential {
namespace HWY_NAMESPACE {

// The tuning of the looks for orbits that repeat, in one place.
struct CycleLooks {
    // Steps between two looks for orbits that repeat. Every look falls on a
    // multiple of it, so a lane's looks are a whole number of these apart and a
    // period p shows once the span between two looks is a multiple of p. A look
    // costs a few operations per lane, a step of the vectors far more.
    static constexpr std::int64_t Interval = 32;
    // The longest period a lane looks for on its own once its orbit repeats; a
    // longer one it skips in the vectors, whole spans between its looks at a
    // time, and runs the rest there. A scalar step waits on a chain of a dozen
    // cycles, so a search over up to 32 periods (and the rest of one) cost more
    // than the vectors' few more steps; most orbits inside the set settle on a
    // period of 1 to 4.
    static constexpr std::int64_t LongestScalarPeriod = 4;
};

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

// What a look at one lane found.
struct CycleVerdict {
    enum class Kind {
        Running, // no repeat seen yet
        Ended,   // a short period: `end` is the orbit at the limit
        Skipped, // a long period: `skipped` whole periods' steps were cut
    };
    Kind kind = Kind::Running;
    Orbit end{};
    std::int64_t skipped = 0;
};

// Checkpoints of every lane, in the manner of Brent's: each lane's state is
// saved again once its age has grown by a quarter since the last save, so the
// span between a checkpoint and the looks after it grows with the age and any
// period is found once that span is a multiple of it. A quarter rather than
// Brent's doubling finds an orbit that has settled sooner after it settles:
// modelled on the interior of the default view at limit 32767, 1.38 times the
// steps to the first repeat against 1.51 for doubling. The saves are vector
// work (SaveAndFindRepeats), so saving more often costs little.
constexpr int SaveAgeShift = 2; // a quarter

class CycleChecks {
public:
    // The lane starts (or goes on with) a pixel whose state is (zr, zi) now.
    void Start(std::size_t lane, double zr, double zi, std::int64_t step)
    {
        m_savedZr[lane] = zr;
        m_savedZi[lane] = zi;
        m_savedStep[lane] = step;
        m_nextSaveStep[lane] = step;
    }

    void Park(std::size_t lane) { m_nextSaveStep[lane] = NoLimit; }

    void Move(std::size_t to, std::size_t from)
    {
        m_savedZr[to] = m_savedZr[from];
        m_savedZi[to] = m_savedZi[from];
        m_savedStep[to] = m_savedStep[from];
        m_nextSaveStep[to] = m_nextSaveStep[from];
    }

    static constexpr std::size_t LanesPerLook = hs::MaxLanes(hs::ScalableTag<double>());

    // For the lanes first .. first + LanesPerLook - 1: saves the state of each
    // one that is due to save one and does not hold its saved state, as Look
    // would, and returns bit i where lane first + i holds a state equal to its
    // saved one as numbers (a superset of equal bits, as no running lane
    // holds a NaN): those need Look. startStep is the lanes' Look step minus
    // their age.
    unsigned SaveAndFindRepeats(std::size_t first, const double* zr, const double* zi, const std::int64_t* startStep,
                                std::int64_t step)
    {
        const hs::ScalableTag<double> d;
        const hs::RebindToSigned<decltype(d)> di;
        const auto stateZr = hs::Load(d, zr + first);
        const auto stateZi = hs::Load(d, zi + first);
        const auto savedZr = hs::Load(d, m_savedZr + first);
        const auto savedZi = hs::Load(d, m_savedZi + first);
        const auto equal = hs::And(hs::Eq(stateZr, savedZr), hs::Eq(stateZi, savedZi));
        const auto now = hs::Set(di, step);
        const auto nextSave = hs::Load(di, m_nextSaveStep + first);
        const auto save = hs::AndNot(equal, hs::RebindMask(d, hs::Not(hs::Lt(now, nextSave))));
        const auto saveI = hs::RebindMask(di, save);
        hs::Store(hs::IfThenElse(save, stateZr, savedZr), d, m_savedZr + first);
        hs::Store(hs::IfThenElse(save, stateZi, savedZi), d, m_savedZi + first);
        hs::Store(hs::IfThenElse(saveI, now, hs::Load(di, m_savedStep + first)), di, m_savedStep + first);
        const auto age = hs::Sub(now, hs::LoadU(di, startStep + first));
        const auto next = hs::Add(now, hs::Max(hs::Set(di, CycleLooks::Interval), hs::ShiftRight<SaveAgeShift>(age)));
        hs::Store(hs::IfThenElse(saveI, next, nextSave), di, m_nextSaveStep + first);
        std::uint8_t bits[8] = {};
        hs::StoreMaskBits(d, equal, bits);
        return bits[0];
    }

    // A close look at a running lane whose orbit is `orbit` at `step`, which
    // started `age` steps ago and meets its limit `remaining` steps from now.
    CycleVerdict Look(std::size_t lane, const Orbit& orbit, std::int64_t step, std::int64_t age, std::int64_t remaining)
    {
        const Orbit saved{m_savedZr[lane], m_savedZi[lane], 0.0, 0.0, 0.0};
        if (orbit.SameState(saved) && step > m_savedStep[lane]) {
            // Every state of the period passed the escape test: the lane is
            // still running. Looks for the shortest period, a divisor of this
            // one that the looks on the grid of steps cannot see; a short one
            // lets the lane finish right here.
            Orbit end = orbit;
            for (std::int64_t period = 1; period <= CycleLooks::LongestScalarPeriod; ++period) {
                end.Step();
                if (end.SameState(orbit)) {
                    for (std::int64_t i = remaining % period; i > 0; --i)
                        end.Step();
                    return {CycleVerdict::Kind::Ended, end, 0};
                }
            }
            m_nextSaveStep[lane] = NoLimit;
            return {CycleVerdict::Kind::Skipped, {}, remaining - remaining % (step - m_savedStep[lane])};
        }
        if (step >= m_nextSaveStep[lane]) {
            m_savedZr[lane] = orbit.zr;
            m_savedZi[lane] = orbit.zi;
            m_savedStep[lane] = step;
            m_nextSaveStep[lane] = step + std::max(CycleLooks::Interval, age >> SaveAgeShift);
        }
        return {};
    }

private:
    alignas(64) double m_savedZr[LaneCount] = {};
    alignas(64) double m_savedZi[LaneCount] = {};
    alignas(64) std::int64_t m_savedStep[LaneCount] = {};
    alignas(64) std::int64_t m_nextSaveStep[LaneCount] = {};
};

} // namespace HWY_NAMESPACE
} // namespace potential
HWY_AFTER_NAMESPACE();

#endif // POTENTIAL_CORE_CYCLE_DETECTION_INL_H_
