#include "fields/data_exchange.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

namespace potential::fields {
namespace {

struct UnsignedScanCase {
    const char* name;
    std::string text;
    std::optional<std::uint32_t> expected; // nullopt: the scan must fail
};

void PrintTo(const UnsignedScanCase& row, std::ostream* os)
{
    *os << row.name;
}

class UnsignedScan : public testing::TestWithParam<UnsignedScanCase> {};

TEST_P(UnsignedScan, TakesTheLeadingDigits)
{
    const UnsignedScanCase& row = GetParam();
    EXPECT_EQ(ScanUnsignedField(row.text), row.expected) << "text: \"" << row.text << '"';
}

INSTANTIATE_TEST_SUITE_P(
    Texts, UnsignedScan,
    testing::Values(
        UnsignedScanCase{"Default", "96", 96u}, UnsignedScanCase{"Zero", "0", 0u},
        UnsignedScanCase{"Largest", "4294967295", 4294967295u}, UnsignedScanCase{"WrapsToZero", "4294967296", 0u},
        UnsignedScanCase{"WrapsModulo2To32", "4294967300", 4u},
        UnsignedScanCase{"LongRunKeepsWrapping", "99999999999999999999", 1661992959u},
        UnsignedScanCase{"MinusNegatesModulo2To32", "-5", 4294967291u}, UnsignedScanCase{"MinusZero", "-0", 0u},
        UnsignedScanCase{"MinusLargest", "-4294967295", 1u}, UnsignedScanCase{"Plus", "+7", 7u},
        UnsignedScanCase{"StopsAtPoint", "12.9", 12u}, UnsignedScanCase{"StopsAtExponent", "1e3", 1u},
        UnsignedScanCase{"HexStopsAtX", "0x20", 0u}, UnsignedScanCase{"BlankPlusAndWords", " +50 words", 50u},
        UnsignedScanCase{"AllSixBlanksSkipped", " \t\n\v\f\r8", 8u}, UnsignedScanCase{"LeadingZeros", "000123", 123u},
        UnsignedScanCase{"Empty", "", std::nullopt}, UnsignedScanCase{"BlanksOnly", "   ", std::nullopt},
        UnsignedScanCase{"Letters", "abc", std::nullopt}, UnsignedScanCase{"PlusOnly", "+", std::nullopt},
        UnsignedScanCase{"MinusOnly", "-", std::nullopt}, UnsignedScanCase{"BlankAfterSign", "- 5", std::nullopt},
        UnsignedScanCase{"TwoSigns", "+-5", std::nullopt}, UnsignedScanCase{"PointFirst", ".5", std::nullopt},
        UnsignedScanCase{"ArabicDigitIsNoDigit", "\u0663", std::nullopt}),
    [](const testing::TestParamInfo<UnsignedScanCase>& info) { return std::string(info.param.name); });

TEST(UnsignedScanLength, ReadsOnlyTheFirst63Characters)
{
    EXPECT_EQ(ScanUnsignedField(std::string(61, ' ') + "50"), 50u);
    EXPECT_EQ(ScanUnsignedField(std::string(62, ' ') + "50"), 5u);
    EXPECT_EQ(ScanUnsignedField(std::string(63, ' ') + "50"), std::nullopt);
}

} // namespace
} // namespace potential::fields
