#include "core/decimal_conversion.h"
#include "core/source.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

namespace potential {
namespace {

// Decimal digits of 5^k: 2^-k = 5^k x 10^-k, an exact halfway point when k is
// one past the precision.
std::string PowerOfFiveDigits(int k)
{
    std::vector<int> digits{1}; // least significant first
    for (int i = 0; i < k; ++i) {
        int carry = 0;
        for (int& d : digits) {
            const int v = d * 5 + carry;
            d = v % 10;
            carry = v / 10;
        }
        while (carry) {
            digits.push_back(carry % 10);
            carry /= 10;
        }
    }
    std::string text;
    for (auto it = digits.rbegin(); it != digits.rend(); ++it)
        text.push_back(static_cast<char>('0' + *it));
    return text;
}

// "0.000...ddd" for 2^-k written out in full.
std::string ExactPowerOfTwoInverse(int k)
{
    const std::string digits = PowerOfFiveDigits(k);
    return "0." + std::string(static_cast<std::size_t>(k) - digits.size(), '0') + digits;
}

TEST(DecimalConversion, HalfwayCasesRoundToEvenAcrossHundredsOfDigits)
{
    const double minSubnormal = std::numeric_limits<double>::denorm_min();
    // 2^-1075 lies exactly halfway between 0 and the smallest subnormal.
    const std::string half = ExactPowerOfTwoInverse(1075);
    ASSERT_GT(half.size(), 1000u);
    EXPECT_EQ(DecimalToDouble(half), 0.0);
    EXPECT_EQ(DecimalToDouble(half + std::string(2000, '0') + "1"), minSubnormal);
    EXPECT_EQ(DecimalToDouble("-" + half + std::string(2000, '0') + "1"), -minSubnormal);
    EXPECT_TRUE(std::signbit(DecimalToDouble("-" + half)));

    // 1 + 2^-53 lies halfway between 1 and the next double; ties go to even (1).
    const std::string tail = ExactPowerOfTwoInverse(53).substr(1); // ".000...1110223..."
    const double next = std::nextafter(1.0, 2.0);
    EXPECT_EQ(DecimalToDouble("1" + tail), 1.0);
    EXPECT_EQ(DecimalToDouble("1" + tail + std::string(900, '0') + "1"), next);
    // 3 x 2^-53 above 1 is halfway between next and next-next; ties go to even (next-next).
    EXPECT_EQ(DecimalToDouble("1.00000000000000033306690738754696212708950042724609375"), std::nextafter(next, 2.0));
}

TEST(DecimalConversion, RangeEnds)
{
    const double inf = std::numeric_limits<double>::infinity();
    struct Row {
        const char* text;
        double value;
    };
    const Row rows[] = {
        {"1.7976931348623157e308", std::numeric_limits<double>::max()},
        {"1.7976931348623159e308", inf}, // rounds past the largest double
        {"-1.8e308", -inf},
        {"2.2250738585072014e-308", std::numeric_limits<double>::min()},
        {"4.9e-324", std::numeric_limits<double>::denorm_min()},
        {"2e-324", 0.0},
        {"1e99999999999999999999999", inf},
        {"1e-99999999999999999999999", 0.0},
        {"0e99999999999999999999999", 0.0},
        {"0.000000000000000000000000000000000001e36", 1.0},
        {"123456789012345678901234567890", 1.2345678901234568e29},
        {"1d3", 1000.0},
        {"1e", 1.0},
        {"+.5e+1", 5.0},
        {"", 0.0},
        {".", 0.0},
    };
    for (const Row& row : rows)
        EXPECT_EQ(DecimalToDouble(row.text), row.value) << row.text;
}

TEST(DecimalConversion, IgnoresTheCLocale)
{
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8"))
        GTEST_SKIP() << "de_DE.UTF-8 is not installed (scripts/install-deps.sh generates it)";
    // The library's own reader now wants a comma: this is what we must not depend on.
    EXPECT_EQ(std::strtod("2.5", nullptr), 2.0);
    EXPECT_EQ(DecimalToDouble("2.5"), 2.5);
    EXPECT_EQ(ReadNumberText("2.5"), 2.5);
    EXPECT_EQ(ReadNumberText("2,5"), 2.0);
    std::setlocale(LC_ALL, previous.c_str());
}

} // namespace
} // namespace potential
