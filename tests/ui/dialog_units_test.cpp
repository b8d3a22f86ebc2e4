#include "ui/dialog_units.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace potential::ui {
namespace {

TEST(MulDivRounded, RoundsHalfAwayFromZero)
{
    EXPECT_EQ(MulDivRounded(1, 1, 2), 1);
    EXPECT_EQ(MulDivRounded(-1, 1, 2), -1);
    EXPECT_EQ(MulDivRounded(5, 7, 4), 9);                         // 8.75
    EXPECT_EQ(MulDivRounded(3, 7, 4), 5);                         // 5.25
    EXPECT_EQ(MulDivRounded(2, 7, 4), 4);                         // 3.5
    EXPECT_EQ(MulDivRounded(7, 1, -2), -4);                       // -3.5
    EXPECT_EQ(MulDivRounded(2'000'000'000, 3, 4), 1'500'000'000); // no overflow on the way
}

TEST(BaseWidthFromLetters, RoundsTheAverageOfFiftyTwoLetters)
{
    // 52 * 6 = 312 letters' width gives exactly 6; the next lines add 25 and 26 to sit on either
    // side of the half.
    EXPECT_EQ(BaseWidthFromLetters(52 * 6), 6);
    EXPECT_EQ(BaseWidthFromLetters(52 * 6 + 25), 6); // 6.48
    EXPECT_EQ(BaseWidthFromLetters(52 * 6 + 26), 7); // 6.5 rounds up
    EXPECT_EQ(BaseWidthFromLetters(0), 0);
}

TEST(DialogRectToPixels, ScalesEachCoordinateOnItsOwn)
{
    const DialogBaseUnits base{6, 13};
    // 77 * 6 / 4 = 115.5, 27 * 13 / 8 = 43.875, 203 * 6 / 4 = 304.5, 188 * 13 / 8 = 305.5
    EXPECT_EQ(DialogRectToPixels(77, 27, 203, 188, base), (PixelRect{116, 44, 305, 306}));
    // 366 * 6 / 4 is exactly 549, and 245 * 13 / 8 = 398.125 rounds down.
    EXPECT_EQ(HorizontalUnitsToPixels(366, base), 549);
    EXPECT_EQ(VerticalUnitsToPixels(245, base), 398);
}

// The area is given as x, y, width and height, not as two corners.
struct CentringCase {
    const char* name;
    PixelRect area;
    int width;
    int height;
    WindowOrigin expected;
};

// GoogleTest finds this by the argument's namespace and prints the name instead of raw bytes.
void PrintTo(const CentringCase& c, std::ostream* os)
{
    *os << c.name;
}

class CentredOriginTest : public testing::TestWithParam<CentringCase> {};

TEST_P(CentredOriginTest, PlacesTheWindow)
{
    const CentringCase& c = GetParam();
    EXPECT_EQ(CentredOrigin(c.area, c.width, c.height), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CentredOriginTest,
    testing::Values(CentringCase{"EvenSizes", {0, 0, 1024, 768}, 640, 400, {192, 184}},
                    // (0 + 1023) / 2 - 641 / 2 = 511 - 320; each division truncates.
                    CentringCase{"OddSizesTruncate", {0, 0, 1023, 767}, 641, 399, {191, 184}},
                    CentringCase{"OffsetArea", {100, 50, 800, 600}, 200, 100, {400, 300}},
                    // A screen left of the primary one: (-1280 + -1) / 2 - 101 / 2 = -640 - 50,
                    // where rounding down would give -641.
                    CentringCase{"NegativeAreaTruncatesTowardZero", {-1280, -1, 1279, 1024}, 101, 101, {-690, 461}},
                    CentringCase{"TooWideStartsAtTheLeftEdge", {10, 20, 300, 200}, 500, 100, {10, 70}},
                    CentringCase{"TooTallStartsAtTheTopEdge", {10, 20, 300, 200}, 100, 500, {110, 20}}),
    [](const testing::TestParamInfo<CentringCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace potential::ui
