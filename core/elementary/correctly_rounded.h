#pragma once

// exp, log, log10 and pow of binary64, correctly rounded to nearest (ties to
// even): each result is the double nearest to the exact value, on every
// processor and with every C library. Special arguments (zeros, subnormals,
// infinities, NaN, pow's exact and integer cases, overflow and underflow)
// get the results that IEEE 754 and C's Annex F give. No function traps,
// raises an exception it relies on, or reads the floating-point environment.
//
// Each one rounds a double-double approximation with a proven error bound
// where Ziv's test decides (fast_paths.h), and otherwise computes again with
// a multi-precision error bound until the rounding is decided
// (accurate_path.h).

namespace potential {

double CorrectlyRoundedExp(double x);
double CorrectlyRoundedLog(double x);
double CorrectlyRoundedLog10(double x);
double CorrectlyRoundedPow(double x, double y);

} // namespace potential
