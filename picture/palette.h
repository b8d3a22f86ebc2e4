#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace potential::picture {

struct PaletteColour {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;

    friend bool operator==(const PaletteColour&, const PaletteColour&) = default;
};

// The colour of each grey level, level 0 first.
using Palette = std::array<PaletteColour, 256>;

// The built-in name of the plain grey picture, which is written without a
// palette.
inline constexpr std::string_view GreyPaletteName = "grey";

// Every built-in name, grey first.
std::span<const std::string_view> BuiltInPaletteNames();

// "grey, viridis, ...": the built-in names for help and messages.
std::string BuiltInPaletteList();

// The colours of a built-in palette; nothing for another name.
std::optional<Palette> BuiltInPalette(std::string_view name);

// The name of a built-in palette with exactly these colours, if there is one.
std::optional<std::string_view> BuiltInPaletteName(const Palette& palette);

struct PaletteTextRead {
    Palette palette;
    std::optional<std::string> error;
};

// A colour map as fractal programs write it: 256 lines, each three decimal
// numbers from 0 to 255 (red, green, blue) separated by blanks, and after
// them anything (a comment) behind a blank. Blank lines are skipped.
PaletteTextRead ParsePaletteText(std::string_view text);

} // namespace potential::picture
