#pragma once

#include "picture/palette.h"

#include <optional>
#include <string>

namespace potential::render {

// A colour map text is a few kilobytes; a larger file is not one.
inline constexpr std::size_t LargestPaletteFileBytes = 1024 * 1024;

struct PaletteChoice {
    std::optional<picture::Palette> colours; // nothing for grey
    std::optional<std::string> error;
};

// What --palette names: a built-in palette, or else a file, either a colour
// map text (ParsePaletteText) or a PNG whose own palette to take.
PaletteChoice ChoosePalette(const std::string& argument);

using picture::BuiltInPaletteList;

} // namespace potential::render
