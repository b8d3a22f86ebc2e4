#pragma once

// The fast paths: log and exp in double-double arithmetic with proven bounds
// on their relative errors. The correctly rounded functions round these
// values where Ziv's test (RoundWithin) decides, and go to the accurate path
// where it does not.

#include "core/elementary/double_double.h"
#include "core/elementary/elementary_tables.h"

#include <bit>
#include <cstdint>

namespace potential::elementary {

// LogApproximation(x) is within LogBound of log(x), relatively.
//
// x = 2^e m, m in [1, 2) (subnormals scaled by 2^54 first). With r and -log r
// from m's cell (elementary_tables.h), z = m r - 1 is exact as a
// double-double (TwoProduct, then Sterbenz's lemma for m r - 1), |z| <=
// 2^-10, and log x = e log 2 - log r + log(1 + z). log(1 + z) is z - z^2/2
// in double-double (z^2 exact by TwoProduct but for the terms of zl, below
// 2^-105 z^2) plus z^3/3 - z^4/4 + ... + z^8/8 in double: the first omitted
// term is below 2^-83 |z|; the double terms are below 2^-21.5 |z| and carry
// five roundings or so, 2^-72.6 |z|; gathering them adds 2^-74 |z|. The
// double-double operations and the table add less than 2^-98. Outside cells
// 0 and 1023 (and outside e = 0) |log x| is at least |z| / 0.51, so relatively
// to log x the error stays below 2^-72.1. LogBound takes 2^-71.
inline constexpr double LogBound = 0x1p-71;

inline DoubleDouble LogApproximation(double x)
{
    std::uint64_t bits = std::bit_cast<std::uint64_t>(x);
    int e = static_cast<int>(bits >> 52) - 1023;
    if (e == -1023) { // subnormal
        bits = std::bit_cast<std::uint64_t>(x * 0x1p54);
        e = static_cast<int>(bits >> 52) - 1023 - 54;
    }
    const auto cell = static_cast<int>((bits >> (52 - LogTableBits)) & (LogTableSize - 1));
    double m = std::bit_cast<double>((bits & 0x000FFFFFFFFFFFFFull) | 0x3FF0000000000000ull);
    if (cell >= LogFirstHalvedCell) {
        m *= 0.5;
        ++e;
    }
    const LogCell& entry = LogTable[static_cast<std::size_t>(cell)];
    const DoubleDouble product = TwoProduct(m, entry.reciprocal);
    const DoubleDouble z = TwoSum(product.hi - 1.0, product.lo);
    const double zh = z.hi;
    const DoubleDouble square = TwoProduct(zh, zh);
    const double halfSquareLow = 0.5 * square.lo + zh * z.lo;
    const double tail =
        (square.hi * zh) * (1.0 / 3 + zh * (-0.25 + zh * (0.2 + zh * (-1.0 / 6 + zh * (1.0 / 7 + zh * -0.125)))));
    const DoubleDouble head = TwoSum(zh, -0.5 * square.hi);
    const DoubleDouble log1p = FastTwoSum(head.hi, head.lo + ((z.lo - halfSquareLow) + tail));
    const DoubleDouble sum = Add(entry.minusLog, log1p);
    if (e == 0)
        return sum;
    return Add(Multiply(Ln2, static_cast<double>(e)), sum);
}

// exp(z) = (value.hi + value.lo) 2^scale (1 + d), |d| <= ExpBound, value in
// [0.99, 1.99], for |z.hi| <= 746 and |z.lo| <= 2^-40.
//
// Tang's reduction: z = (64 k + j) ln2 / 64 + r with N = 64 k + j the integer
// nearest to z 64 / ln 2, |r| <= ln 2 / 128 + 2^-40 < 0.0055. N ln2/64 is
// subtracted as N times a double-double, the first product exact
// (TwoProduct) and its difference with z exact (TwoSum): r is within 2^-93
// absolutely, which is the relative error it gives exp. exp(r) = 1 + r + r^2/2
// in double-double plus r^3/6 .. r^8/8! in double (below 2^-25, six
// roundings: 2^-75.5); the first omitted term is below 2^-86; the table and
// the two products add less than 2^-98. ExpBound takes 2^-74.
inline constexpr double ExpBound = 0x1p-74;

struct ScaledDoubleDouble {
    DoubleDouble value;
    int scale;
};

inline ScaledDoubleDouble ExpApproximation(DoubleDouble z)
{
    constexpr double Steps = ExpTableSize / 0.6931471805599453; // 64 / ln 2, roughly: any N near works
    const double t = z.hi * Steps;
    const int n = static_cast<int>(t < 0 ? t - 0.5 : t + 0.5);
    const double dn = static_cast<double>(n);
    const DoubleDouble step = TwoProduct(dn, ExpReductionStep.hi);
    const DoubleDouble head = TwoSum(z.hi, -step.hi);
    const double tailSum = ((head.lo - step.lo) - dn * ExpReductionStep.lo) + z.lo;
    const DoubleDouble r = TwoSum(head.hi, tailSum);
    const double rh = r.hi;
    const DoubleDouble square = TwoProduct(rh, rh);
    const double cubic =
        rh * square.hi *
        (1.0 / 6 + rh * (1.0 / 24 + rh * (1.0 / 120 + rh * (1.0 / 720 + rh * (1.0 / 5040 + rh / 40320)))));
    const DoubleDouble halfSquare{0.5 * square.hi, 0.5 * (square.lo + 2.0 * rh * r.lo)};
    const DoubleDouble expR = Add(FastTwoSum(1.0, rh), Add(halfSquare, r.lo + cubic));
    const DoubleDouble value = Multiply(ExpTable[static_cast<std::size_t>(n & (ExpTableSize - 1))], expR);
    return {value, n >> ExpTableBits};
}

} // namespace potential::elementary
