#pragma once

// The accurate path: Ziv's strategy in the fixed-point arithmetic of
// multiprecision.h. Each function computes its value with a rigorous error
// bound at 192 bits, tests whether the bound decides the rounding, and
// starts again at 384 and then 960 bits where it does not. The fast paths
// come here only for the rare arguments whose rounding their bound cannot
// decide; none of these functions ever calls the C library's.

#include <cstdint>

namespace potential::elementary {

// exp(x), rounded to nearest, for x in [-746, 710] and |x| >= 2^-54.
double AccurateExp(double x);
// log(x), rounded to nearest, for positive finite x other than 1.
double AccurateLog(double x);
// log10(x), rounded to nearest, for positive finite x that is not a power of
// ten (whose logarithms are exact and never straddle a boundary).
double AccurateLog10(double x);
// x^y, rounded to nearest, for positive finite x other than 1, finite
// nonzero y with |y log x| <= 760, where x^y is neither a double nor the
// midpoint of two (ExactPower says which).
double AccuratePow(double x, double y);

// Where x^y is a double or the midpoint between two (for positive finite x
// and finite nonzero y), sets out to its rounding and returns true; returns
// false where x^y is irrational or has more than 54 significant bits.
bool ExactPower(double x, double y, double& out);

// How often each function has taken the accurate path since the program
// started (for the benchmarks' fallback rates).
struct AccuratePathCounts {
    std::uint64_t exp = 0;
    std::uint64_t log = 0;
    std::uint64_t log10 = 0;
    std::uint64_t pow = 0;
};
AccuratePathCounts AccuratePathCalls();

} // namespace potential::elementary
