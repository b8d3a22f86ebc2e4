// Exact early exit for orbits caught near an attracting fixed point or
// 2-cycle, compiled once per instruction set (simd_kernel.cpp includes it).
// The lanes of lane_iteration-inl.h look for caught orbits along with their
// looks for cycles.
//
// What it guarantees: an orbit inside its trap (interior_trap.h) stays there
// in the very arithmetic of the scalar loop and never leaves the radius, so
// the scalar loop runs it to the limit and ends it with m below
// TrapLargestSquare. Where every such ending gives one level (TrappedLevel),
// that is the pixel's level. An orbit near its cycle comes back bit for bit
// only once rounding has nothing left to move, many times the steps that
// bring it into the trap where the cycle attracts weakly.

#if defined(POTENTIAL_CORE_INTERIOR_TRAPS_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef POTENTIAL_CORE_INTERIOR_TRAPS_INL_H_
#undef POTENTIAL_CORE_INTERIOR_TRAPS_INL_H_
#else
#define POTENTIAL_CORE_INTERIOR_TRAPS_INL_H_
#endif

#include "core/vector_kernel/interior_trap.h"
#include "core/vector_kernel/kernel_vectors-inl.h"

HWY_BEFORE_NAMESPACE();
namespace potential {
namespace HWY_NAMESPACE {

// A pixel with fewer steps than this left to its limit is run out rather
// than given a trap: working one out costs a few square roots and a
// division, about as much as a hundred steps of a lane.
constexpr std::int64_t ShortestTrappedRun = 512;

class InteriorTraps {
public:
    static constexpr std::size_t LanesPerLook = hs::MaxLanes(hs::ScalableTag<double>());

    // enabled: whether a caught pixel's level is known (TrappedLevel).
    InteriorTraps(bool enabled, double radiusSquared) : m_enabled(enabled), m_radiusSquared(radiusSquared) {}

    // The lane takes a new pixel; its trap is worked out at its next look.
    void Start(std::size_t lane)
    {
        m_due[lane] = m_enabled ? 1 : 0;
        SetTrap(lane, InteriorTrap{});
    }

    void Park(std::size_t lane)
    {
        m_due[lane] = 0;
        SetTrap(lane, InteriorTrap{});
    }

    void Move(std::size_t to, std::size_t from)
    {
        m_due[to] = m_due[from];
        for (std::size_t k = 0; k < 2; ++k) {
            m_re[k][to] = m_re[k][from];
            m_im[k][to] = m_im[k][from];
            m_discRadiusSquared[k][to] = m_discRadiusSquared[k][from];
        }
    }

    // For the lanes first .. first + LanesPerLook - 1, which hold the states
    // (zr, zi) with constants (cr, ci): works out the traps that are due for
    // pixels with at least ShortestTrappedRun steps to go, and returns bit i
    // where lane first + i is inside its trap.
    unsigned FindCaught(std::size_t first, const double* zr, const double* zi, const double* cr, const double* ci,
                        const std::int64_t* limitStep, std::int64_t step)
    {
        if (!m_enabled)
            return 0;
        for (std::size_t i = 0; i < LanesPerLook; ++i) {
            const std::size_t lane = first + i;
            if (m_due[lane] == 0)
                continue;
            m_due[lane] = 0;
            if (limitStep[lane] - step >= ShortestTrappedRun)
                SetTrap(lane, TrapFor(cr[lane], ci[lane]));
        }
        const hs::ScalableTag<double> d;
        const auto stateZr = hs::Load(d, zr + first);
        const auto stateZi = hs::Load(d, zi + first);
        const auto inDisc = [&](std::size_t k) {
            const auto dr = hs::Sub(stateZr, hs::Load(d, m_re[k] + first));
            const auto di = hs::Sub(stateZi, hs::Load(d, m_im[k] + first));
            const auto distanceSquared = hs::Add(hs::Mul(dr, dr), hs::Mul(di, di));
            return hs::Le(distanceSquared, hs::Load(d, m_discRadiusSquared[k] + first));
        };
        const auto caught = hs::Or(inDisc(0), inDisc(1));
        std::uint8_t bits[8] = {};
        hs::StoreMaskBits(d, caught, bits);
        return bits[0];
    }

private:
    // Pixels of a Julia set or of a row or column of fixed constants share
    // one constant: its trap is worked out once.
    const InteriorTrap& TrapFor(double cr, double ci)
    {
        if (!m_haveLast || cr != m_lastCr || ci != m_lastCi) {
            m_last = FindInteriorTrap(cr, ci, m_radiusSquared);
            m_lastCr = cr;
            m_lastCi = ci;
            m_haveLast = true;
        }
        return m_last;
    }

    void SetTrap(std::size_t lane, const InteriorTrap& trap)
    {
        for (std::size_t k = 0; k < 2; ++k) {
            m_re[k][lane] = trap.discs[k].re;
            m_im[k][lane] = trap.discs[k].im;
            m_discRadiusSquared[k][lane] = trap.discs[k].radiusSquared;
        }
    }

    const bool m_enabled;
    const double m_radiusSquared;
    InteriorTrap m_last;
    double m_lastCr = 0.0;
    double m_lastCi = 0.0;
    bool m_haveLast = false;
    // Per lane: its two discs (a lane without a trap holds discs that hold
    // nothing), and whether its trap is still to be worked out.
    alignas(64) double m_re[2][LaneCount] = {};
    alignas(64) double m_im[2][LaneCount] = {};
    alignas(64) double m_discRadiusSquared[2][LaneCount] = {};
    std::uint8_t m_due[LaneCount] = {};
};

} // namespace HWY_NAMESPACE
} // namespace potential
HWY_AFTER_NAMESPACE();

#endif // POTENTIAL_CORE_INTERIOR_TRAPS_INL_H_
