#include "core/elementary/correctly_rounded.h"

#include "core/elementary/accurate_path.h"
#include "core/elementary/elementary_tables.h"
#include "core/elementary/fast_paths.h"
#include "tests/core/elementary/hardest_arguments.h"
#include "tests/core/elementary/mpfr_oracle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstdio>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace potential::elementary::test {
namespace {

constexpr double Inf = std::numeric_limits<double>::infinity();
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double Max = std::numeric_limits<double>::max();
constexpr double MinNormal = 0x1p-1022;
constexpr double MinSubnormal = 0x1p-1074;

struct UnaryCase {
    const char* name;
    double (*ours)(double);
    UnaryFunction oracle;
};

const UnaryCase UnaryFunctions[] = {
    {"exp", CorrectlyRoundedExp, mpfr_exp},
    {"log", CorrectlyRoundedLog, mpfr_log},
    {"log10", CorrectlyRoundedLog10, mpfr_log10},
};

std::string Hex(double v)
{
    char text[64];
    const auto end = std::to_chars(text, text + sizeof text, v, std::chars_format::hex).ptr;
    return std::string(text, end);
}

// Counts and reports the arguments where a function and MPFR differ.
class Disagreements {
public:
    void Check(const char* name, double x, double ours, double oracle)
    {
        ++m_checked;
        if (SameDouble(ours, oracle))
            return;
        if (++m_failures <= 10)
            ADD_FAILURE() << name << "(" << Hex(x) << ") = " << Hex(ours) << ", MPFR " << Hex(oracle);
    }
    void Check(double x, double y, double ours, double oracle)
    {
        ++m_checked;
        if (SameDouble(ours, oracle))
            return;
        if (++m_failures <= 10)
            ADD_FAILURE() << "pow(" << Hex(x) << ", " << Hex(y) << ") = " << Hex(ours) << ", MPFR " << Hex(oracle);
    }
    std::uint64_t Failures() const { return m_failures; }
    std::uint64_t Checked() const { return m_checked; }

private:
    std::uint64_t m_failures = 0;
    std::uint64_t m_checked = 0;
};

void CheckUnary(const UnaryCase& f, double x, Disagreements& d)
{
    d.Check(f.name, x, f.ours(x), Reference(f.oracle, x));
}

void CheckPow(double x, double y, Disagreements& d)
{
    d.Check(x, y, CorrectlyRoundedPow(x, y), Reference(mpfr_pow, x, y));
}

double RelativeError(DoubleDouble approximation, int scale, mpfr_ptr exact)
{
    MpfrNumber a(300), e(300);
    mpfr_set_d(a.get(), approximation.hi, MPFR_RNDN);
    mpfr_add_d(a.get(), a.get(), approximation.lo, MPFR_RNDN);
    mpfr_mul_2si(a.get(), a.get(), scale, MPFR_RNDN);
    mpfr_sub(e.get(), a.get(), exact, MPFR_RNDN);
    mpfr_div(e.get(), e.get(), exact, MPFR_RNDN);
    return std::fabs(mpfr_get_d(e.get(), MPFR_RNDU));
}

// Uniform over the bit patterns of the positive finite doubles.
double RandomPositive(std::mt19937_64& random)
{
    for (;;) {
        const double x = std::bit_cast<double>(random() >> 1);
        if (x > 0.0 && x <= Max)
            return x;
    }
}

double Uniform(std::mt19937_64& random, double low, double high)
{
    return std::uniform_real_distribution<double>(low, high)(random);
}

TEST(ElementaryTables, EveryEntryIsWithinTwoToTheMinus100)
{
    MpfrNumber exact(300);
    const auto check = [&](DoubleDouble value, const std::string& what) {
        EXPECT_LE(RelativeError(value, 0, exact.get()), 0x1p-100) << what;
    };
    mpfr_const_log2(exact.get(), MPFR_RNDN);
    check(Ln2, "ln 2");
    mpfr_set_ui(exact.get(), 10, MPFR_RNDN);
    mpfr_log(exact.get(), exact.get(), MPFR_RNDN);
    check(Ln10, "ln 10");
    mpfr_ui_div(exact.get(), 1, exact.get(), MPFR_RNDN);
    check(InverseLn10, "1 / ln 10");
    mpfr_set_ui(exact.get(), 1, MPFR_RNDN);
    mpfr_div_ui(exact.get(), exact.get(), 3, MPFR_RNDN);
    check(OneThird, "1/3");
    for (int j = 0; j < ExpTableSize; ++j) {
        mpfr_set_si(exact.get(), j, MPFR_RNDN);
        mpfr_div_ui(exact.get(), exact.get(), ExpTableSize, MPFR_RNDN);
        mpfr_exp2(exact.get(), exact.get(), MPFR_RNDN);
        check(ExpTable[static_cast<std::size_t>(j)], "2^(" + std::to_string(j) + "/64)");
    }
    for (int i = 0; i < LogTableSize; ++i) {
        const LogCell& cell = LogTable[static_cast<std::size_t>(i)];
        if (cell.reciprocal == 1.0) {
            EXPECT_EQ(cell.minusLog.hi, 0.0);
            continue;
        }
        mpfr_set_d(exact.get(), cell.reciprocal, MPFR_RNDN);
        mpfr_log(exact.get(), exact.get(), MPFR_RNDN);
        mpfr_neg(exact.get(), exact.get(), MPFR_RNDN);
        check(cell.minusLog, "-log r of cell " + std::to_string(i));
    }
}

// The bounds that the rounding tests rely on hold on many arguments, with the
// largest error seen printed beside each.
TEST(ElementaryFastPaths, StayWithinTheirErrorBounds)
{
    std::mt19937_64 random(20270102);
    MpfrNumber exact(300), argument(300);
    double largestLog = 0.0;
    double largestExp = 0.0;
    for (int i = 0; i < 20000; ++i) {
        const double x = i % 2 == 0 ? RandomPositive(random) : 1.0 + Uniform(random, -0x1p-6, 0x1p-6);
        mpfr_set_d(argument.get(), x, MPFR_RNDN);
        mpfr_log(exact.get(), argument.get(), MPFR_RNDN);
        if (x != 1.0)
            largestLog = std::max(largestLog, RelativeError(LogApproximation(x), 0, exact.get()));

        const double z = i % 2 == 0 ? Uniform(random, -745.0, 709.7) : Uniform(random, -1.0, 1.0);
        const double zl = i % 3 == 0 ? z * 0x1p-54 : 0.0;
        mpfr_set_d(argument.get(), z, MPFR_RNDN);
        mpfr_add_d(argument.get(), argument.get(), zl, MPFR_RNDN);
        mpfr_exp(exact.get(), argument.get(), MPFR_RNDN);
        const ScaledDoubleDouble e = ExpApproximation({z, zl});
        largestExp = std::max(largestExp, RelativeError(e.value, e.scale, exact.get()));
    }
    EXPECT_LE(largestLog, LogBound);
    EXPECT_LE(largestExp, ExpBound);
    std::printf("largest relative errors: log 2^%.1f (bound 2^%.0f), exp 2^%.1f (bound 2^%.0f)\n",
                std::log2(largestLog), std::log2(LogBound), std::log2(largestExp), std::log2(ExpBound));
}

TEST(CorrectlyRounded, SpecialArgumentsFollowAnnexF)
{
    const double arguments[] = {0.0,
                                -0.0,
                                Inf,
                                -Inf,
                                NaN,
                                -NaN,
                                1.0,
                                -1.0,
                                MinSubnormal,
                                -MinSubnormal,
                                MinNormal,
                                0x1.ffffffffffffep-1023,
                                Max,
                                -Max,
                                10.0,
                                1e22,
                                1e23,
                                0.1,
                                2.0,
                                0x1p-54,
                                -0x1p-54,
                                0x1.fffffffffffffp-55,
                                709.782712893384,
                                709.7827128933841,
                                -708.3964185322641,
                                -745.1332191019411,
                                -745.1332191019412,
                                -745.2,
                                709.8};
    Disagreements d;
    for (const UnaryCase& f : UnaryFunctions) {
        for (const double x : arguments)
            CheckUnary(f, x, d);
    }
    EXPECT_EQ(d.Failures(), 0u);
    EXPECT_TRUE(std::signbit(CorrectlyRoundedLog(1.0)) == false);
    EXPECT_EQ(CorrectlyRoundedLog(-0.0), -Inf);
    EXPECT_EQ(CorrectlyRoundedExp(-Inf), 0.0);
    EXPECT_EQ(CorrectlyRoundedLog10(1e22), 22.0);
}

TEST(CorrectlyRounded, PowSpecialAndExactCasesFollowAnnexF)
{
    const double values[] = {0.0,   -0.0,   Inf,          -Inf,          NaN,    1.0,    -1.0,    0.5,        -0.5,
                             2.0,   -2.0,   3.0,          -3.0,          0.25,   1.5,    -1.5,    9.0,        81.0,
                             1e300, -1e300, MinSubnormal, -MinSubnormal, Max,    0x1p53, -0x1p53, 0x1p53 + 2, 34.0,
                             17.0,  8.5,    -1075.0,      -1074.0,       1024.0, 1023.0, 0.75,    1.0 / 3};
    Disagreements d;
    for (const double x : values) {
        for (const double y : values)
            CheckPow(x, y, d);
    }
    // Exact powers and midpoints: 3^34 has 54 bits and is a midpoint (ties
    // to even), 81^8.5 and 9^17 are the same number; 2^-1075 is half the
    // smallest subnormal; roots of perfect powers.
    const std::pair<double, double> exact[] = {
        {3.0, 34.0},
        {9.0, 17.0},
        {81.0, 8.5},
        {6561.0, 4.25},
        {2.0, -1075.0},
        {2.0, -1074.0},
        {0.5, 1075.0},
        {4.0, -537.5},
        {MinSubnormal, 0.5},
        {9.0, 0.5},
        {0x1p-1000, 1.25},
        {2.0, 1024.0},
        {2.0, 1023.5},
        {-3.0, 33.0},
        {-3.0, 34.0},
        {6.25, 0.5},
        {0x1.8p+1, 33.0},
        {1e10, 0.5},
        {1e16, 0.25},
        {1e22, 0.5},
        {3.0, 35.0},
        {243.0, 0.2},
        {0x1.fffffffffffffp+1023, 1.0},
        {5.0, -3.0},
        {2.0, 0.5},
        {0x1p-1073, 0.5},
        {0x1.8p-1074, 2.0},
        {0x1.8p-537, 2.0},
        {0x1.8p-538, 2.0},
        {10.0, 22.0},
    };
    for (const auto& [x, y] : exact)
        CheckPow(x, y, d);
    EXPECT_EQ(d.Failures(), 0u);
    EXPECT_TRUE(std::signbit(CorrectlyRoundedPow(-0.0, 3.0)));
    EXPECT_EQ(CorrectlyRoundedPow(-0.0, -3.0), -Inf);
    EXPECT_EQ(CorrectlyRoundedPow(-1.0, Inf), 1.0);
    EXPECT_EQ(CorrectlyRoundedPow(NaN, 0.0), 1.0);
    EXPECT_EQ(CorrectlyRoundedPow(1.0, NaN), 1.0);
    EXPECT_TRUE(std::isnan(CorrectlyRoundedPow(-8.0, 1.0 / 3)));
}

// Whether f(x) lies within 2^-90 of a midpoint between two doubles,
// relatively (f(x) normal).
bool NearMidpoint(UnaryFunction f, double x)
{
    MpfrNumber exact(200), grid(54), distance(200);
    mpfr_set_d(distance.get(), x, MPFR_RNDN);
    f(exact.get(), distance.get(), MPFR_RNDN);
    mpfr_set(grid.get(), exact.get(), MPFR_RNDN); // nearest double or midpoint
    MpfrNumber asDouble(53);
    if (mpfr_set(asDouble.get(), grid.get(), MPFR_RNDN) == 0)
        return false; // nearest to a double, not to a midpoint
    mpfr_sub(distance.get(), exact.get(), grid.get(), MPFR_RNDN);
    mpfr_div(distance.get(), distance.get(), exact.get(), MPFR_RNDN);
    mpfr_abs(distance.get(), distance.get(), MPFR_RNDN);
    return mpfr_cmp_d(distance.get(), 0x1p-90) < 0;
}

// The lists hold arguments hard for every rounding direction: those whose
// results lie near a double are easy to round to nearest, and the fast path
// rounds them; those near a midpoint must be settled by the accurate path.
TEST(CorrectlyRounded, HardestKnownArguments)
{
    Disagreements d;
    int nearMidpoints = 0;
    const auto check = [&](const UnaryCase& f, std::uint64_t AccuratePathCounts::*counter, double x) {
        const std::uint64_t before = AccuratePathCalls().*counter;
        CheckUnary(f, x, d);
        if (NearMidpoint(f.oracle, x)) {
            ++nearMidpoints;
            EXPECT_EQ(AccuratePathCalls().*counter - before, 1u) << f.name << "(" << Hex(x) << ")";
        }
    };
    for (const double x : HardExpArguments) {
        check(UnaryFunctions[0], &AccuratePathCounts::exp, x);
        check(UnaryFunctions[0], &AccuratePathCounts::exp, -x);
    }
    for (const double x : HardLogArguments) {
        check(UnaryFunctions[1], &AccuratePathCounts::log, x);
        check(UnaryFunctions[2], &AccuratePathCounts::log10, x);
    }
    for (const auto& [x, y] : HardPowArguments)
        CheckPow(x, y, d);
    EXPECT_EQ(d.Failures(), 0u) << d.Checked() << " checked";
    EXPECT_GT(nearMidpoints, 20) << "the lists should hold cases hard to round to nearest";
    std::printf("%d of the hardest arguments lie within 2^-90 of a midpoint\n", nearMidpoints);
}

// The accurate path alone, on arguments the fast path would mostly decide.
TEST(CorrectlyRounded, AccuratePathAgreesWithMpfr)
{
    std::mt19937_64 random(7);
    Disagreements d;
    for (int i = 0; i < 400; ++i) {
        const double e = i % 2 ? Uniform(random, -745.1, 709.7) : Uniform(random, -2.0, 2.0);
        if (std::fabs(e) >= 0x1p-54)
            d.Check("accurate exp", e, AccurateExp(e), Reference(mpfr_exp, e));
        const double x = i % 2 ? RandomPositive(random) : 1.0 + Uniform(random, -0x1p-20, 0x1p-20);
        if (x != 1.0) {
            d.Check("accurate log", x, AccurateLog(x), Reference(mpfr_log, x));
            d.Check("accurate log10", x, AccurateLog10(x), Reference(mpfr_log10, x));
        }
        const double base = RandomPositive(random);
        const double logBase = std::log(base);
        if (base == 1.0 || logBase == 0.0)
            continue;
        const double y = Uniform(random, -700.0, 700.0) / logBase;
        double exact;
        if (!ExactPower(base, y, exact))
            d.Check(base, y, AccuratePow(base, y), Reference(mpfr_pow, base, y));
    }
    EXPECT_EQ(d.Failures(), 0u);
}

TEST(CorrectlyRounded, RandomArgumentsAcrossTheRange)
{
    std::mt19937_64 random(2000);
    Disagreements d;
    constexpr int Count = 60000;
    for (int i = 0; i < Count; ++i) {
        const double e = i % 2 ? Uniform(random, -746.0, 710.0) : std::bit_cast<double>(random());
        CheckUnary(UnaryFunctions[0], e, d);
        const double x = i % 4 == 0 ? std::bit_cast<double>(random()) : RandomPositive(random);
        CheckUnary(UnaryFunctions[1], x, d);
        CheckUnary(UnaryFunctions[2], x, d);
        // pow: results across the whole range, integer exponents, and
        // anything at all.
        const double base = RandomPositive(random);
        const double logBase = std::log(base);
        double y;
        switch (i % 3) {
        case 0: y = logBase == 0.0 ? 1.5 : Uniform(random, -760.0, 720.0) / logBase; break;
        case 1: y = std::floor(Uniform(random, -60.0, 60.0)); break;
        default: y = std::bit_cast<double>(random());
        }
        CheckPow(i % 5 == 0 ? -base : base, y, d);
    }
    EXPECT_EQ(d.Failures(), 0u) << d.Checked() << " checked";
}

// Runs of consecutive doubles where the functions change behaviour: around
// 1, the binade edges, the subnormals, and the overflow and underflow
// thresholds.
TEST(CorrectlyRounded, ContiguousRunsAtTheEdges)
{
    constexpr int Run = 2000;
    const auto sweep = [](double centre, auto&& check) {
        double up = centre;
        double down = centre;
        for (int i = 0; i < Run; ++i) {
            check(up);
            check(down);
            up = std::nextafter(up, Inf);
            down = std::nextafter(down, -Inf);
        }
    };
    Disagreements d;
    for (const double centre :
         {0.0, 0x1p-54, -0x1p-54, 709.782712893384, -708.3964185322641, -745.1332191019411, 0.6931471805599453, -1.0}) {
        sweep(centre, [&](double x) { CheckUnary(UnaryFunctions[0], x, d); });
    }
    for (const double centre : {1.0, MinNormal, MinSubnormal * 2000, Max, 10.0, 0.1, 2.0, 1e22}) {
        sweep(centre, [&](double x) {
            CheckUnary(UnaryFunctions[1], x, d);
            CheckUnary(UnaryFunctions[2], x, d);
        });
    }
    sweep(1.0, [&](double x) {
        CheckPow(x, 0x1p52, d);
        CheckPow(x, -0x1.8p51, d);
    });
    sweep(0.5, [&](double y) { CheckPow(10.0, y, d); });
    EXPECT_EQ(d.Failures(), 0u) << d.Checked() << " checked";
}

} // namespace
} // namespace potential::elementary::test
