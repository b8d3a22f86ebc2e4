// The correctly rounded functions against MPFR on any two doubles: exp, log
// and log10 of the first, pow of the two, and pow of the first to a short
// fraction from two more bytes (so that the powers stay in range).

#include "core/elementary/correctly_rounded.h"
#include "tests/core/elementary/mpfr_oracle.h"
#include "tests/fuzz/fuzz_check.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace potential;
    using potential::elementary::test::Reference;
    using potential::elementary::test::SameDouble;
    if (size < 18)
        return 0;
    double x, y;
    std::int16_t fraction;
    std::memcpy(&x, data, 8);
    std::memcpy(&y, data + 8, 8);
    std::memcpy(&fraction, data + 16, 2);
    const double shortY = fraction / 64.0;
    fuzz_reference::Check(SameDouble(CorrectlyRoundedExp(x), Reference(mpfr_exp, x)), "exp");
    fuzz_reference::Check(SameDouble(CorrectlyRoundedLog(x), Reference(mpfr_log, x)), "log");
    fuzz_reference::Check(SameDouble(CorrectlyRoundedLog10(x), Reference(mpfr_log10, x)), "log10");
    fuzz_reference::Check(SameDouble(CorrectlyRoundedPow(x, y), Reference(mpfr_pow, x, y)), "pow");
    fuzz_reference::Check(SameDouble(CorrectlyRoundedPow(x, shortY), Reference(mpfr_pow, x, shortY)), "pow, short y");
    return 0;
}
