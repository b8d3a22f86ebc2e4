#include "core/elementary/correctly_rounded.h"

#include "core/elementary/accurate_path.h"
#include "core/elementary/fast_paths.h"
#include "core/elementary/rounding.h"

#include <array>
#include <cmath>
#include <limits>

namespace potential {

namespace {
using elementary::DoubleDouble;

// 10^0 .. 10^22, every one exact (5^22 < 2^53).
constexpr std::array<double, 23> PowersOfTen = [] {
    std::array<double, 23> powers{};
    double p = 1.0;
    for (double& power : powers) {
        power = p;
        p *= 10.0;
    }
    return powers;
}();

// The logarithms of x <= 0, infinity and NaN, as Annex F gives them; false
// for positive finite x.
bool SpecialLog(double x, double& out)
{
    if (x > 0.0 && x <= std::numeric_limits<double>::max())
        return false;
    if (std::isnan(x))
        out = x + x;
    else if (x == 0.0)
        out = -std::numeric_limits<double>::infinity();
    else if (x < 0.0)
        out = std::numeric_limits<double>::quiet_NaN();
    else
        out = x;
    return true;
}
} // namespace

double CorrectlyRoundedLog(double x)
{
    using namespace elementary;
    double out;
    if (SpecialLog(x, out))
        return out;
    if (x == 1.0)
        return 0.0;
    const DoubleDouble l = LogApproximation(x);
    if (RoundWithin(l.hi, l.lo, LogBound, out))
        return out;
    return AccurateLog(x);
}

double CorrectlyRoundedLog10(double x)
{
    using namespace elementary;
    double out;
    if (SpecialLog(x, out))
        return out;
    const DoubleDouble l = Multiply(LogApproximation(x), InverseLn10);
    // LogBound, and 2^-101 for the product and the constant.
    constexpr double Log10Bound = LogBound + 0x1p-100;
    if (RoundWithin(l.hi, l.lo, Log10Bound, out))
        return out;
    for (std::size_t k = 0; k < PowersOfTen.size(); ++k) {
        if (x == PowersOfTen[k])
            return static_cast<double>(k);
    }
    return AccurateLog10(x);
}

} // namespace potential
