#include "fields/data_exchange.h"
#include "fields/field_text.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

namespace potential::fields {
namespace {

constexpr double Infinity = std::numeric_limits<double>::infinity();

struct RealScanCase {
    const char* name;
    std::string text;
    std::optional<double> expected; // nullopt: the scan must fail
};

void PrintTo(const RealScanCase& row, std::ostream* os)
{
    *os << row.name;
}

class RealScan : public testing::TestWithParam<RealScanCase> {};

TEST_P(RealScan, TakesTheLeadingNumber)
{
    const RealScanCase& row = GetParam();
    const std::optional<double> scanned = ScanRealField(row.text);
    ASSERT_EQ(scanned.has_value(), row.expected.has_value()) << "text: \"" << row.text << '"';
    if (row.expected) {
        // Bit patterns, so that -0 and +0 are told apart.
        EXPECT_EQ(std::bit_cast<std::uint64_t>(*scanned), std::bit_cast<std::uint64_t>(*row.expected))
            << "text: \"" << row.text << "\" gave " << *scanned;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Texts, RealScan,
    testing::Values(
        RealScanCase{"Default", "2.1", 2.1}, RealScanCase{"NegativeDefault", "-2.1", -2.1},
        RealScanCase{"MinusZeroIsNegativeZero", "-0", -0.0}, RealScanCase{"PlusZeroIsPositiveZero", "+0", 0.0},
        RealScanCase{"MinusZeroPointZero", "-0.000", -0.0}, RealScanCase{"TrailingLettersIgnored", "1.5abc", 1.5},
        RealScanCase{"CommaEndsTheNumber", "1,5", 1.0}, RealScanCase{"NoIntegerDigits", ".5", 0.5},
        RealScanCase{"NoFractionDigits", "5.", 5.0}, RealScanCase{"PlusSkipped", "+2", 2.0},
        RealScanCase{"ExponentWithoutDigits", "1e", 1.0}, RealScanCase{"ExponentSignWithoutDigits", "1e+", 1.0},
        RealScanCase{"UpperExponentMinusWithoutDigits", "1E-", 1.0}, RealScanCase{"ExponentThenLetter", "2e-3x", 0.002},
        RealScanCase{"UpperExponent", "3E2", 300.0}, RealScanCase{"LowerDIsNoExponent", "1d5", 1.0},
        RealScanCase{"UpperDIsNoExponent", "1D5", 1.0}, RealScanCase{"SecondPointEnds", "1.2.3", 1.2},
        RealScanCase{"SecondExponentEnds", "1e5e6", 1e5}, RealScanCase{"InnerBlankEnds", "1 000", 1.0},
        RealScanCase{"HexStopsAtX", "0x1A", 0.0}, RealScanCase{"LeadingZeros", "00012.50", 12.5},
        RealScanCase{"AllSixBlanksSkipped", " \t\n\v\f\r7", 7.0}, RealScanCase{"TrailingBlanks", "7  ", 7.0},
        RealScanCase{"OverflowIsInfinity", "1e999", Infinity}, RealScanCase{"NegativeOverflow", "-1e999", -Infinity},
        RealScanCase{"UnderflowIsZero", "1e-999", 0.0},
        RealScanCase{"NegativeUnderflowIsNegativeZero", "-1e-999", -0.0},
        RealScanCase{"Subnormal", "4.9406564584124654e-324", std::numeric_limits<double>::denorm_min()},
        RealScanCase{"LargestDouble", "1.7976931348623157e308", std::numeric_limits<double>::max()},
        RealScanCase{"NearestDouble", "0.1", 0.1}, RealScanCase{"Empty", "", std::nullopt},
        RealScanCase{"BlanksOnly", " \t ", std::nullopt}, RealScanCase{"PointOnly", ".", std::nullopt},
        RealScanCase{"MinusOnly", "-", std::nullopt}, RealScanCase{"PlusOnly", "+", std::nullopt},
        RealScanCase{"BlankAfterSign", "- 2", std::nullopt}, RealScanCase{"TwoSigns", "+-1", std::nullopt},
        RealScanCase{"ExponentWithoutMantissa", "e5", std::nullopt},
        RealScanCase{"PointThenExponent", ".e5", std::nullopt}, RealScanCase{"Infinity", "inf", std::nullopt},
        RealScanCase{"NotANumber", "nan", std::nullopt}, RealScanCase{"Letters", "abc", std::nullopt},
        RealScanCase{"NoBreakSpaceIsNoBlank", "\u00A05", std::nullopt},
        RealScanCase{"UnicodeMinusIsNoSign", "\u22125", std::nullopt},
        RealScanCase{"ArabicDigitIsNoDigit", "\u0663", std::nullopt}),
    [](const testing::TestParamInfo<RealScanCase>& info) { return std::string(info.param.name); });

std::string Repeat(char c, std::size_t count)
{
    return std::string(count, c);
}

TEST(RealScanLength, ReadsOnlyTheFirst399Characters)
{
    EXPECT_EQ(ScanRealField(Repeat(' ', 398) + "5"), 5.0);
    EXPECT_EQ(ScanRealField(Repeat(' ', 399) + "5"), std::nullopt);
    // The cut also shortens a number that straddles it.
    EXPECT_EQ(ScanRealField(Repeat(' ', 397) + "25"), 25.0);
    EXPECT_EQ(ScanRealField(Repeat(' ', 398) + "25"), 2.0);
}

TEST(RealScanLength, CutCountsCharactersNotBytes)
{
    // Non-ASCII text cannot belong to a number, but the cut must still keep
    // whole characters: 399 of them, however many bytes they take.
    const std::string twoByte = "\u00E9";
    std::string text;
    for (int i = 0; i < 399; ++i)
        text += twoByte;
    EXPECT_EQ(LeadingCharacters(text + "x", 399), text);
    EXPECT_EQ(LeadingCharacters("a\u00E9\u20AC\U0001F600b", 4), "a\u00E9\u20AC\U0001F600");
    EXPECT_EQ(LeadingCharacters("a\u00E9b", 1), "a");
    EXPECT_EQ(LeadingCharacters("ab", 5), "ab");
    EXPECT_EQ(LeadingCharacters("ab", 0), "");
}

TEST(RealScanLength, TakesAtMost349CharactersAfterTheSign)
{
    EXPECT_EQ(ScanRealField(Repeat('0', 347) + "25"), 25.0);
    EXPECT_EQ(ScanRealField(Repeat('0', 348) + "25"), 2.0);
    // Neither the sign nor the blanks before it count.
    EXPECT_EQ(ScanRealField("-" + Repeat('0', 348) + "25"), -2.0);
    EXPECT_EQ(ScanRealField(Repeat(' ', 40) + "+" + Repeat('0', 348) + "25"), 2.0);
    // The limit can fall inside the exponent.
    EXPECT_EQ(ScanRealField(Repeat('0', 346) + "1e5"), 1e5);
    EXPECT_EQ(ScanRealField(Repeat('0', 347) + "1e5"), 1.0);
    // Digits past the limit are dropped even when they carry the whole value.
    EXPECT_EQ(ScanRealField(Repeat('0', 349) + "7"), 0.0);
}

} // namespace
} // namespace potential::fields
