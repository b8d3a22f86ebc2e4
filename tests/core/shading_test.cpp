#include "core/shading.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace potential {
namespace {

constexpr double Inf = std::numeric_limits<double>::infinity();
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

TEST(Shading, TruncationToInt64)
{
    constexpr std::int64_t Min = std::numeric_limits<std::int64_t>::min();
    struct Row {
        double v;
        std::int64_t expected;
    };
    const Row rows[] = {
        {300.7, 300},
        {-300.7, -300},
        {255.0, 255},
        {0.99, 0},
        {-0.0, 0},
        {9223372036854774784.0, 9223372036854774784}, // largest double below 2^63
        {9223372036854775808.0, Min},                 // 2^63 is already out of range
        {-9223372036854775808.0, Min},                // -2^63 itself is in range
        {1e300, Min},
        {-1e300, Min},
        {Inf, Min},
        {-Inf, Min},
        {NaN, Min},
    };
    for (const Row& row : rows)
        EXPECT_EQ(TruncateToInt64(row.v), row.expected) << row.v;
}

TEST(Shading, GreyLevels)
{
    struct Row {
        const char* name;
        double potential;
        double intensity;
        int level;
    };
    const Row rows[] = {
        {"zero potential is white", 0.0, 200.0, 255},
        {"far outside is black", 1.0, 200.0, 0},
        {"truncates, never rounds", std::log(255.0 / 254.5) / 200.0, 200.0, 254},
        {"tiny negative rounds to exactly 255", -1e-30, 200.0, 255},
        {"above 255 keeps the low byte", -std::log(300.7 / 255.0), 1.0, 44},
        {"negative intensity wraps too", 0.01, -20.0,
         static_cast<int>(static_cast<std::int64_t>(std::exp(0.2) * 255.0) & 0xFF)},
        {"zero intensity is white", 123.0, 0.0, 255},
        {"infinite potential is black", Inf, 200.0, 0},
        {"infinite potential times zero intensity is black", Inf, 0.0, 0},
        {"NaN potential is black", NaN, 200.0, 0},
        {"huge negative product overflows to black", -1e300, 1.0, 0},
        {"infinite intensity on a positive potential underflows to black", 1e-300, Inf, 0},
        {"underflow of exp gives black", 10.0, 1e6, 0},
    };
    for (const Row& row : rows)
        EXPECT_EQ(ShadeGray(row.potential, row.intensity), row.level) << row.name;
}

TEST(Shading, GreyColourRepeatsTheLevelInEveryByte)
{
    EXPECT_EQ(GreyFromLevel(0), 0x000000u);
    // A middle level proves the byte itself is copied; 0 and 255 alone would also pass with a mere
    // black-or-white choice.
    EXPECT_EQ(GreyFromLevel(0x2C), 0x2C2C2Cu);
    EXPECT_EQ(GreyFromLevel(255), 0xFFFFFFu);
}

} // namespace
} // namespace potential
