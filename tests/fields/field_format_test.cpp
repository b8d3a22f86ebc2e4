#include "fields/data_exchange.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <string>

namespace potential::fields {
namespace {

struct RealFormatCase {
    const char* name;
    double value;
    const char* expected;
};

void PrintTo(const RealFormatCase& row, std::ostream* os)
{
    *os << row.name;
}

class RealFormat : public testing::TestWithParam<RealFormatCase> {};

TEST_P(RealFormat, WritesFifteenSignificantDigits)
{
    EXPECT_EQ(FormatRealField(GetParam().value), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Values, RealFormat,
    testing::Values(RealFormatCase{"Top", 2.1, "2.1"}, RealFormatCase{"Left", -2.1, "-2.1"},
                    RealFormatCase{"Radius", 1000.0, "1000"}, RealFormatCase{"Intensity", 200.0, "200"},
                    RealFormatCase{"Zero", 0.0, "0"}, RealFormatCase{"NegativeZero", -0.0, "-0"},
                    RealFormatCase{"RoundsToFifteenDigits", 0.1 + 0.2, "0.3"},
                    RealFormatCase{"Third", 1.0 / 3.0, "0.333333333333333"},
                    RealFormatCase{"LargestPlainNumber", 999999999999999.0, "999999999999999"},
                    RealFormatCase{"ExponentFromFifteenDigits", 1e15, "1e+15"},
                    RealFormatCase{"RoundingReachesExponentForm", 9999999999999995.0, "1e+16"},
                    RealFormatCase{"ManyDigits", 123456789012345678.0, "1.23456789012346e+17"},
                    RealFormatCase{"SmallestPlainNumber", 0.0001, "0.0001"},
                    RealFormatCase{"ExponentBelowMinusFour", 0.00001, "1e-05"},
                    RealFormatCase{"NegativeExponent", -1.5e-7, "-1.5e-07"},
                    RealFormatCase{"ThreeDigitExponent", 1e100, "1e+100"},
                    RealFormatCase{"Subnormal", std::numeric_limits<double>::denorm_min(), "4.94065645841247e-324"},
                    RealFormatCase{"LargestDouble", std::numeric_limits<double>::max(), "1.79769313486232e+308"},
                    RealFormatCase{"RadiusBound", 1000000000.0, "1000000000"},
                    RealFormatCase{"Infinity", std::numeric_limits<double>::infinity(), "inf"},
                    RealFormatCase{"NegativeInfinity", -std::numeric_limits<double>::infinity(), "-inf"},
                    RealFormatCase{"NotANumber", std::numeric_limits<double>::quiet_NaN(), "nan"},
                    RealFormatCase{"NegativeNotANumber", -std::numeric_limits<double>::quiet_NaN(), "-nan"}),
    [](const testing::TestParamInfo<RealFormatCase>& info) { return std::string(info.param.name); });

TEST(UnsignedFormat, WritesPlainDigits)
{
    EXPECT_EQ(FormatUnsignedField(96), "96");
    EXPECT_EQ(FormatUnsignedField(0), "0");
    EXPECT_EQ(FormatUnsignedField(4294967291u), "4294967291");
    EXPECT_EQ(FormatUnsignedField(18446744073709551615u), "18446744073709551615");
}

TEST(RangeMessage, NamesBothBounds)
{
    EXPECT_EQ(RealRangeMessage(2.0, 1000000000.0), "Please enter a number between 2 and 1000000000.");
    EXPECT_EQ(RealRangeMessage(-0.5, 1e20), "Please enter a number between -0.5 and 1e+20.");
    EXPECT_EQ(UnsignedRangeMessage(4, 32767), "Please enter an integer between 4 and 32767.");
}

// Switches the whole C locale for one test and always switches it back.
class LocaleGuard {
public:
    LocaleGuard() : m_saved(std::setlocale(LC_ALL, nullptr)) {}
    ~LocaleGuard() { std::setlocale(LC_ALL, m_saved.c_str()); }
    LocaleGuard(const LocaleGuard&) = delete;
    LocaleGuard& operator=(const LocaleGuard&) = delete;

private:
    std::string m_saved;
};

TEST(FieldLocale, CommaDecimalLocaleChangesNothing)
{
    LocaleGuard guard;
    if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr)
        GTEST_SKIP() << "locale de_DE.UTF-8 is not installed (scripts/install-deps.sh makes it)";

    EXPECT_EQ(ScanRealField("2.5"), 2.5);
    EXPECT_EQ(ScanRealField("2,5"), 2.0);
    EXPECT_EQ(ScanRealField("1.5e3"), 1500.0);
    EXPECT_EQ(FormatRealField(2.5), "2.5");
    EXPECT_EQ(FormatRealField(-1234567.25), "-1234567.25");
    EXPECT_EQ(FormatUnsignedField(1234567), "1234567");
    EXPECT_EQ(RealRangeMessage(2.5, 1e9), "Please enter a number between 2.5 and 1000000000.");
}

} // namespace
} // namespace potential::fields
