#pragma once

// What a fuzz target does when a property fails: say which and abort, so
// that libFuzzer keeps the input as a crash artifact.

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace fuzz_reference {

[[noreturn]] inline void Fail(std::string_view what)
{
    std::fprintf(stderr, "property failed: %.*s\n", static_cast<int>(what.size()), what.data());
    std::abort();
}

inline void Check(bool condition, std::string_view what)
{
    if (!condition)
        Fail(what);
}

// The same double, bit for bit: tells -0 from +0 and would tell NaNs apart.
inline void CheckSameDouble(double actual, double expected, std::string_view what)
{
    if (std::bit_cast<std::uint64_t>(actual) == std::bit_cast<std::uint64_t>(expected))
        return;
    std::fprintf(stderr, "got %a (%.17g), expected %a (%.17g)\n", actual, actual, expected, expected);
    Fail(what);
}

} // namespace fuzz_reference
