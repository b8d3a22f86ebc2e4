#include "core/elementary/accurate_path.h"

#include "core/elementary/double_double.h"
#include "core/elementary/fast_paths.h"
#include "core/elementary/multiprecision.h"
#include "core/elementary/rounding.h"

#include <atomic>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace potential::elementary {

namespace {
// Fraction limbs of Ziv's rounds: 192, 384 and 960 bits. The hardest
// arguments of exp and log known for binary64 need about 120 bits; pow's
// rounds stop only at an exact case, which ExactPower takes out first.
constexpr int Rounds[] = {6, 12, 30};

std::atomic<std::uint64_t> g_expCalls{0};
std::atomic<std::uint64_t> g_logCalls{0};
std::atomic<std::uint64_t> g_log10Calls{0};
std::atomic<std::uint64_t> g_powCalls{0};

// A value within `error` units 2^-F of the true one.
struct Approximation {
    Fixed value;
    double error;
};

// Sets out and returns true where every value within the error, scaled by
// 2^scale, rounds to the same double.
bool Decided(const Approximation& a, int scale, double& out)
{
    // The bound as a number of the same format, rounded up to whole units:
    // the double's bits all lie at or above the last unit, so it is exact.
    const double units = std::ceil(a.error) + 1.0;
    if (!(units < std::ldexp(1.0, a.value.FractionBits() - 60)))
        return false;
    const Fixed bound = Fixed::FromDouble(std::ldexp(units, -a.value.FractionBits()), a.value.FractionLimbs());
    const double low = (a.value - bound).Rounded(scale);
    const double high = (a.value + bound).Rounded(scale);
    if (std::bit_cast<std::uint64_t>(low) != std::bit_cast<std::uint64_t>(high))
        return false;
    out = low;
    return true;
}

Fixed One(int fractionLimbs)
{
    return Fixed::FromDouble(1.0, fractionLimbs);
}

// ln 2 = 2 sum 1 / ((2j + 1) 3^(2j + 1)). Each power 3^-(2j+1) carries at most
// 9/8 units (one truncation a division by 9, the earlier ones shrunk by it),
// each term one more; the tail after the last nonzero power is below a unit.
Approximation FixedLn2(int fractionLimbs)
{
    Fixed power = One(fractionLimbs).Over(3u);
    double powerError = 1.0;
    Fixed sum(fractionLimbs);
    double error = 0.0;
    for (std::uint32_t j = 0; !power.IsZero(); ++j) {
        sum = sum + power.Over(2 * j + 1);
        error += powerError / (2 * j + 1) + 1.0;
        power = power.Over(9u);
        powerError = powerError / 9 + 1.0;
    }
    error += 1.0;
    return {sum.Times(2u), 2.0 * error};
}

// exp(z) = (mantissa +- error units) 2^exponent, mantissa in [0.7, 1.42], for
// |z| <= 760 known within zError units.
struct ExpResult {
    Approximation mantissa;
    int exponent;
};

ExpResult ExpFixed(const Fixed& z, double zError, const Approximation& ln2)
{
    const int limbs = z.FractionLimbs();
    const int bits = z.FractionBits();
    // Any k near z / ln 2 keeps |r| below 0.35.
    const double q = z.Approximate() / 0.6931471805599453;
    const int k = static_cast<int>(q < 0 ? q - 0.5 : q + 0.5);
    const auto size = static_cast<std::uint32_t>(std::abs(k));
    const Fixed multiple = ln2.value.Times(size);
    const Fixed r = k < 0 ? z + multiple : z - multiple;
    const double rError = zError + size * ln2.error;
    // exp(r) = exp(r / 256)^256: the series converges at once, and each
    // squaring below at most multiplies the error by 2 exp(0.35) < 2.85 and
    // adds the truncation's unit.
    constexpr int Halvings = 8;
    const Fixed s = r.ShiftedRight(Halvings);
    const double sError = rError / (1 << Halvings) + 1.0;
    // Taylor's series of the computed s: each term carries at most 2 units
    // (a product and a division truncated, the earlier error shrunk by |s| /
    // i); the tail after a term below a unit is below a unit. s's own error
    // moves the sum by at most exp(|s|) <= 1.002 times it.
    Fixed sum = One(limbs) + s;
    Fixed term = s;
    int terms = 1;
    for (std::uint32_t i = 2; term.Units() >= 1.0; ++i) {
        term = term.Times(s).Over(i);
        sum = sum + term;
        ++terms;
    }
    double error = 2.0 * terms + 1.0 + 1.002 * sError;
    for (int i = 0; i < Halvings; ++i) {
        sum = sum.Times(sum);
        error = error * (2.85 + std::ldexp(error, -bits)) + 1.0;
    }
    return {{sum, error}, k};
}

// log(x) for positive finite x, with x = 2^e m, m in [1, 2): e ln 2 + log m,
// log m by Newton's step y <- y + m exp(-y) - 1 from the fast path's value.
// Each step's own correction c bounds the error d of the y it started from:
// c = exp(-d) - 1 within the error of c, so |d| <= |c*| / (1 - |c*|); the new
// y is then within d^2 / 2 exp(|d|) plus c's error. The steps stop once d^2 is
// below a unit.
Approximation LogFixed(double x, int fractionLimbs, const Approximation& ln2)
{
    const int bits = 32 * fractionLimbs;
    int e = 0;
    if (x < 0x1p-1022) {
        x *= 0x1p54;
        e = -54;
    }
    const std::uint64_t raw = std::bit_cast<std::uint64_t>(x);
    e += static_cast<int>(raw >> 52) - 1023;
    const double m = std::bit_cast<double>((raw & 0x000FFFFFFFFFFFFFull) | 0x3FF0000000000000ull);
    const Fixed significand = Fixed::FromDouble(m, fractionLimbs);
    const Fixed one = One(fractionLimbs);
    const DoubleDouble start = LogApproximation(m);
    Fixed y = Fixed::FromDouble(start.hi, fractionLimbs) + Fixed::FromDouble(start.lo, fractionLimbs);
    double yError = std::numeric_limits<double>::infinity(); // no bound until a step gives one
    for (int step = 0; step < 12; ++step) {
        const ExpResult inverse = ExpFixed(-y, 0.0, ln2);
        Fixed w = significand.Times(inverse.mantissa.value);
        double wError = 2.0 * inverse.mantissa.error + 1.0;
        if (inverse.exponent < 0) {
            w = w.ShiftedRight(-inverse.exponent);
            wError = std::ldexp(wError, inverse.exponent) + 1.0;
        } else if (inverse.exponent > 0) {
            w = w.Times(std::uint32_t{1} << inverse.exponent);
            wError = std::ldexp(wError, inverse.exponent);
        }
        const Fixed c = w - one;
        const double cStar = c.Units() * (1.0 + 0x1p-49) + wError;
        const double cAbsolute = std::ldexp(cStar, -bits);
        if (!(cAbsolute < 0.5))
            break;
        const double d = cStar / (1.0 - cAbsolute) * (1.0 + 0x1p-49);
        const double quadratic = 0.51 * d * std::ldexp(d, -bits);
        y = y + c;
        yError = quadratic + wError;
        if (quadratic < 1.0)
            break;
    }
    const auto size = static_cast<std::uint32_t>(std::abs(e));
    const Fixed multiple = ln2.value.Times(size);
    return {e < 0 ? y - multiple : y + multiple, yError + size * ln2.error};
}

// The fraction limbs pow needs beyond a round's for |y|'s integer bits.
int PowExtraLimbs(double y)
{
    const int field = static_cast<int>((std::bit_cast<std::uint64_t>(y) >> 52) & 0x7FF);
    const int bitsAbove = field - 1023 + 1;
    return bitsAbove > 0 ? (bitsAbove + 31) / 32 : 0;
}
// Ziv's rounds for one call of a function, counted: each round's attempt at
// more bits either decides the rounding into out or hands on to the next.
template <class Attempt>
double ZivRounds(std::atomic<std::uint64_t>& calls, Attempt attempt)
{
    calls.fetch_add(1, std::memory_order_relaxed);
    double out = 0.0;
    for (const int limbs : Rounds) {
        if (attempt(limbs, out))
            return out;
    }
    return out;
}

} // namespace

double AccurateExp(double x)
{
    return ZivRounds(g_expCalls, [x](int limbs, double& out) {
        const Approximation ln2 = FixedLn2(limbs);
        const ExpResult e = ExpFixed(Fixed::FromDouble(x, limbs), 0.0, ln2);
        return Decided(e.mantissa, e.exponent, out);
    });
}

double AccurateLog(double x)
{
    return ZivRounds(g_logCalls,
                     [x](int limbs, double& out) { return Decided(LogFixed(x, limbs, FixedLn2(limbs)), 0, out); });
}

double AccurateLog10(double x)
{
    return ZivRounds(g_log10Calls, [x](int limbs, double& out) {
        const Approximation ln2 = FixedLn2(limbs);
        const Approximation log = LogFixed(x, limbs, ln2);
        const Approximation ln10 = LogFixed(10.0, limbs, ln2);
        // |q~ - q| <= (error(log) + |q| error(ln 10)) / ln 10 + the division's
        // unit, with |q| < 330 and ln 10 > 2.3.
        const Approximation q{log.value.Over(ln10.value), (log.error + 330.0 * ln10.error) / 2.3 + 1.0};
        return Decided(q, 0, out);
    });
}

double AccuratePow(double x, double y)
{
    return ZivRounds(g_powCalls, [x, y](int round, double& out) {
        const int limbs = round + PowExtraLimbs(y);
        const Approximation ln2 = FixedLn2(limbs);
        const Approximation log = LogFixed(x, limbs, ln2);
        const Fixed z = log.value.TimesDouble(y);
        const double zError = std::fabs(y) * log.error + 1.0;
        const ExpResult e = ExpFixed(z, zError, ln2);
        return Decided(e.mantissa, e.exponent, out);
    });
}

bool ExactPower(double x, double y, double& out)
{
    int scale = 0;
    if (x < 0x1p-1022) {
        x *= 0x1p54;
        scale = -54;
    }
    const std::uint64_t raw = std::bit_cast<std::uint64_t>(x);
    const std::uint64_t significand = (raw & 0x000FFFFFFFFFFFFFull) | (std::uint64_t{1} << 52);
    const int zeros = std::countr_zero(significand);
    const std::uint64_t odd = significand >> zeros; // x = odd 2^alpha
    const int alpha = static_cast<int>(raw >> 52) - 1075 + zeros + scale;
    if (odd == 1) {
        // 2^(alpha y): a double or a midpoint where alpha y is an integer,
        // irrational otherwise.
        if (!(std::fabs(y) <= 4096.0))
            return false;
        const DoubleDouble p = TwoProduct(static_cast<double>(alpha), y);
        if (p.lo != 0.0 || p.hi != static_cast<double>(static_cast<std::int64_t>(p.hi)))
            return false;
        out = RoundBits(std::uint64_t{1} << 63, false, static_cast<int>(p.hi) - 63, false);
        return true;
    }
    // odd >= 3: x^y has at most 54 significant bits only where y = n / 2^k,
    // 0 <= k <= 5, 1 <= n <= 34 (n odd where k > 0), odd = g^(2^k) and
    // alpha n / 2^k is an integer; it is then g^n 2^(alpha n / 2^k). Elsewhere
    // it is irrational, or rational with an odd denominator or more than 54
    // bits.
    if (!(y > 0.0 && y <= 34.0))
        return false;
    const double scaled = y * 32.0; // exact
    if (scaled != static_cast<double>(static_cast<std::int64_t>(scaled)))
        return false;
    auto n = static_cast<std::int64_t>(scaled);
    int k = 5;
    while (k > 0 && n % 2 == 0) {
        n /= 2;
        --k;
    }
    std::uint64_t g = odd;
    for (int i = 0; i < k; ++i) {
        auto root = static_cast<std::uint64_t>(std::sqrt(static_cast<double>(g)));
        while (root * root > g)
            --root;
        while ((root + 1) * (root + 1) <= g)
            ++root;
        if (root * root != g)
            return false;
        g = root;
    }
    constexpr std::uint64_t Limit = std::uint64_t{1} << 54;
    std::uint64_t b = 1;
    for (std::int64_t i = 0; i < n; ++i) {
        if (b > Limit / g)
            return false;
        b *= g;
    }
    if (b >= Limit)
        return false;
    const std::int64_t exponentTimes = static_cast<std::int64_t>(alpha) * n;
    if (exponentTimes % (std::int64_t{1} << k) != 0)
        return false;
    const auto exponent = static_cast<int>(exponentTimes / (std::int64_t{1} << k));
    const int shift = std::countl_zero(b);
    out = RoundBits(b << shift, false, exponent - shift, false);
    return true;
}

AccuratePathCounts AccuratePathCalls()
{
    return {g_expCalls.load(std::memory_order_relaxed), g_logCalls.load(std::memory_order_relaxed),
            g_log10Calls.load(std::memory_order_relaxed), g_powCalls.load(std::memory_order_relaxed)};
}

} // namespace potential::elementary
