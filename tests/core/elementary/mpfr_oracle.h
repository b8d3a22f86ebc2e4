#pragma once

// MPFR as the oracle of the tests and benchmarks, never linked into a
// program: the exact function rounded once to binary64, subnormals included.

#include <mpfr.h>

#include <bit>
#include <cmath>
#include <cstdint>

namespace potential::elementary::test {

class MpfrNumber {
public:
    explicit MpfrNumber(mpfr_prec_t precision) { mpfr_init2(m_value, precision); }
    ~MpfrNumber() { mpfr_clear(m_value); }
    MpfrNumber(const MpfrNumber&) = delete;
    MpfrNumber& operator=(const MpfrNumber&) = delete;
    mpfr_ptr get() { return m_value; }

private:
    mpfr_t m_value;
};

// The binary64 exponent range, for the rounding to double of one result.
class DoubleRange {
public:
    DoubleRange() : m_emin(mpfr_get_emin()), m_emax(mpfr_get_emax())
    {
        mpfr_set_emin(-1073);
        mpfr_set_emax(1024);
    }
    ~DoubleRange()
    {
        mpfr_set_emin(m_emin);
        mpfr_set_emax(m_emax);
    }

private:
    mpfr_exp_t m_emin;
    mpfr_exp_t m_emax;
};

using UnaryFunction = int (*)(mpfr_ptr, mpfr_srcptr, mpfr_rnd_t);
using BinaryFunction = int (*)(mpfr_ptr, mpfr_srcptr, mpfr_srcptr, mpfr_rnd_t);

inline double Reference(UnaryFunction f, double x)
{
    const DoubleRange range;
    MpfrNumber a(53), r(53);
    mpfr_set_d(a.get(), x, MPFR_RNDN);
    const int t = f(r.get(), a.get(), MPFR_RNDN);
    mpfr_subnormalize(r.get(), t, MPFR_RNDN);
    return mpfr_get_d(r.get(), MPFR_RNDN);
}

inline double Reference(BinaryFunction f, double x, double y)
{
    const DoubleRange range;
    MpfrNumber a(53), b(53), r(53);
    mpfr_set_d(a.get(), x, MPFR_RNDN);
    mpfr_set_d(b.get(), y, MPFR_RNDN);
    const int t = f(r.get(), a.get(), b.get(), MPFR_RNDN);
    mpfr_subnormalize(r.get(), t, MPFR_RNDN);
    return mpfr_get_d(r.get(), MPFR_RNDN);
}

// The same double, bit for bit (the sign of a zero counts), or NaN for NaN.
inline bool SameDouble(double a, double b)
{
    if (std::isnan(a) || std::isnan(b))
        return std::isnan(a) && std::isnan(b);
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

} // namespace potential::elementary::test
