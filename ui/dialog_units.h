#pragma once

namespace potential::ui {

// Pixels per base unit of the dialog font: the average width of its letters
// and its height. A dialog unit is a quarter of the first across and an
// eighth of the second down.
struct DialogBaseUnits {
    int width = 0;
    int height = 0;
};

struct PixelRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

// value * numerator / denominator, rounded half away from zero, as the
// dialog manager scales its units. The denominator must not be 0.
int MulDivRounded(int value, int numerator, int denominator);

// The base width from the advance of "A".."Z" "a".."z" written as one text:
// (advance / 26 + 1) / 2, the dialog manager's rounding of advance / 52.
int BaseWidthFromLetters(int advanceOfAllLetters);

int HorizontalUnitsToPixels(int units, DialogBaseUnits base);
int VerticalUnitsToPixels(int units, DialogBaseUnits base);
// Each of x, y, width and height is scaled on its own, as a template is.
PixelRect DialogRectToPixels(int x, int y, int width, int height, DialogBaseUnits base);

// Where a window of the given size goes to be centred in an area (x, y, width,
// height): left = (area left + area right) / 2 - width / 2, top likewise, each
// division truncating toward zero; then moved back inside the area where it
// would stick out past the right or bottom edge, and past the left or top edge.
struct WindowOrigin {
    int x = 0;
    int y = 0;

    friend bool operator==(const WindowOrigin&, const WindowOrigin&) = default;
};
WindowOrigin CentredOrigin(PixelRect area, int windowWidth, int windowHeight);

} // namespace potential::ui
