#pragma once

#include <cstdint>
#include <vector>

namespace potential::icon {

// The sizes the program installs and sets on its window, in pixels.
inline constexpr int IconSizes[] = {16, 32, 48, 256};

// The program's icon at size x size pixels: a grey potential picture of the
// Mandelbrot set inside a round, anti-aliased mask. Returns size * size * 4
// bytes of non-premultiplied RGBA, rows from top to bottom; empty for a size
// below 1.
std::vector<std::uint8_t> IconRgba(int size);

} // namespace potential::icon
