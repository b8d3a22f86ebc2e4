#include "ui/dialog_units.h"

#include <cstdint>

namespace potential::ui {

int MulDivRounded(int value, int numerator, int denominator)
{
    // 64 bits hold the product of any two ints.
    const std::int64_t product = std::int64_t{value} * numerator;
    const bool negative = (product < 0) != (denominator < 0);
    const std::int64_t magnitude = product < 0 ? -product : product;
    const std::int64_t divisor = denominator < 0 ? -std::int64_t{denominator} : denominator;
    // Rounding works on magnitudes, with the sign put back afterwards: 7 * 6 / 4 becomes (42 + 2)
    // / 4 = 11, and -7 gives -11.
    const std::int64_t rounded = (magnitude + divisor / 2) / divisor;
    return static_cast<int>(negative ? -rounded : rounded);
}

int BaseWidthFromLetters(int advanceOfAllLetters)
{
    // An advance of 312 gives 12, then 13 / 2 = 6; 338 gives 13, then 14 / 2 = 7.
    return (advanceOfAllLetters / 26 + 1) / 2;
}

int HorizontalUnitsToPixels(int units, DialogBaseUnits base)
{
    return MulDivRounded(units, base.width, 4);
}

int VerticalUnitsToPixels(int units, DialogBaseUnits base)
{
    return MulDivRounded(units, base.height, 8);
}

PixelRect DialogRectToPixels(int x, int y, int width, int height, DialogBaseUnits base)
{
    return {HorizontalUnitsToPixels(x, base), VerticalUnitsToPixels(y, base), HorizontalUnitsToPixels(width, base),
            VerticalUnitsToPixels(height, base)};
}

WindowOrigin CentredOrigin(PixelRect area, int windowWidth, int windowHeight)
{
    const int areaRight = area.x + area.width;
    const int areaBottom = area.y + area.height;
    WindowOrigin origin{(area.x + areaRight) / 2 - windowWidth / 2, (area.y + areaBottom) / 2 - windowHeight / 2};
    // The left edge is checked last and wins when the window is too wide: 120 in an area from 0 to
    // 100 goes from -10 to -20, then to 0.
    if (origin.x + windowWidth > areaRight)
        origin.x = areaRight - windowWidth;
    if (origin.x < area.x)
        origin.x = area.x;
    if (origin.y + windowHeight > areaBottom)
        origin.y = areaBottom - windowHeight;
    if (origin.y < area.y)
        origin.y = area.y;
    return origin;
}

} // namespace potential::ui
