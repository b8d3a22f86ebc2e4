#include "core/source.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <string>

namespace potential {
namespace {

struct NumberTextRow {
    const char* text;
    double value;
    bool negative;
};

void PrintTo(const NumberTextRow& row, std::ostream* os)
{
    *os << testing::PrintToString(std::string(row.text));
}

class NumberText : public ::testing::TestWithParam<NumberTextRow> {};

TEST_P(NumberText, ReadsTheLongestNumberPrefix)
{
    const NumberTextRow& row = GetParam();
    const double value = ReadNumberText(row.text);
    EXPECT_EQ(value, row.value) << '"' << row.text << '"';
    // The sign needs its own check because -0.0 == 0.0 holds: "-1e-999" would pass the comparison
    // above even if its minus were lost.
    EXPECT_EQ(std::signbit(value), row.negative) << '"' << row.text << '"';
}

constexpr double Inf = std::numeric_limits<double>::infinity();

INSTANTIATE_TEST_SUITE_P(
    Source, NumberText,
    ::testing::Values(
        NumberTextRow{"5", 5.0, false}, NumberTextRow{"5.", 5.0, false}, NumberTextRow{".5", 0.5, false},
        NumberTextRow{"05.50", 5.5, false}, NumberTextRow{"2e", 2.0, false}, NumberTextRow{"2e+", 2.0, false},
        NumberTextRow{"2e5x", 200000.0, false}, NumberTextRow{"1d3", 1000.0, false}, NumberTextRow{"1D-2", 0.01, false},
        NumberTextRow{"2E+2", 200.0, false}, NumberTextRow{"2,5", 2.0, false}, NumberTextRow{"1.2.3", 1.2, false},
        NumberTextRow{"- 2", 0.0, false}, NumberTextRow{"+-1", 0.0, false}, NumberTextRow{"+7", 7.0, false},
        NumberTextRow{"-.25", -0.25, true}, NumberTextRow{"e5", 0.0, false}, NumberTextRow{"inf", 0.0, false},
        NumberTextRow{"nan", 0.0, false}, NumberTextRow{"abc", 0.0, false}, NumberTextRow{"0x1A", 0.0, false},
        NumberTextRow{".", 0.0, false}, NumberTextRow{"-", 0.0, false}, NumberTextRow{"-.", 0.0, false},
        NumberTextRow{"", 0.0, false}, NumberTextRow{"   ", 0.0, false}, NumberTextRow{" \t\n\v\f\r-1.5", -1.5, true},
        NumberTextRow{"1e999", Inf, false}, NumberTextRow{"-1e999", -Inf, true}, NumberTextRow{"1e-999", 0.0, false},
        NumberTextRow{"-1e-999", 0.0, true}, NumberTextRow{"-0", 0.0, true}, NumberTextRow{"0.1", 0.1, false},
        NumberTextRow{"-0.75", -0.75, true}));

TEST(Source, ClassifiesLettersWithoutTrimming)
{
    struct Row {
        const char* text;
        SourceKind kind;
        double value;
    };
    const Row rows[] = {
        {"r", SourceKind::Real, 0.0},      {"R", SourceKind::Real, 0.0},        {"i", SourceKind::Imag, 0.0},
        {"I", SourceKind::Imag, 0.0},      {"r ", SourceKind::Fixed, 0.0},      {" i", SourceKind::Fixed, 0.0},
        {"re", SourceKind::Fixed, 0.0},    {"rparm", SourceKind::Fixed, 0.0},   {"", SourceKind::Fixed, 0.0},
        {"-0.8", SourceKind::Fixed, -0.8}, {"0.156", SourceKind::Fixed, 0.156}, {"1e999", SourceKind::Fixed, Inf},
    };
    for (const Row& row : rows) {
        const Source source = ClassifySource(row.text);
        EXPECT_EQ(source.kind, row.kind) << '"' << row.text << '"';
        if (row.kind == SourceKind::Fixed) {
            EXPECT_EQ(source.value, row.value) << '"' << row.text << '"';
        }
    }
}

TEST(Source, ValueFollowsTheKind)
{
    // The stored 9.0 differs from both arguments, so returning it for a letter kind would show.
    EXPECT_EQ(SourceValue({SourceKind::Real, 9.0}, 1.5, -2.5), 1.5);
    EXPECT_EQ(SourceValue({SourceKind::Imag, 9.0}, 1.5, -2.5), -2.5);
    EXPECT_EQ(SourceValue({SourceKind::Fixed, 9.0}, 1.5, -2.5), 9.0);
}

TEST(Source, VeryLongTextsAreReadWhole)
{
    // A mantissa of a million digits is still one number.
    std::string text = "0." + std::string(1000000, '0') + "5e1000001";
    // The digits stand for 5e-1000001 and the exponent multiplies by 1e1000001, which gives
    // exactly 5. Cutting the text or rounding the mantissa to 0 early would lose it.
    EXPECT_EQ(ReadNumberText(text), 5.0);
    EXPECT_EQ(ReadNumberText(std::string(100000, ' ') + "r"), 0.0);
}

} // namespace
} // namespace potential
