#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace potential::test_png {

// A decoded 8-bit grey PNG, rows top to bottom.
struct GreyImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> levels;

    std::uint8_t At(int x, int y) const
    {
        return levels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)];
    }
};

// Decodes a PNG held in memory. Fails (nullopt) unless the file is a valid
// PNG whose header says 8-bit greyscale without alpha or interlacing.
std::optional<GreyImage> DecodeGreyPng(const std::string& bytes);

// A decoded 8-bit indexed-colour PNG: its pixel bytes (the palette indices)
// and its palette as red, green, blue triples.
struct IndexedImage {
    GreyImage indices;
    std::vector<std::array<std::uint8_t, 3>> palette;
};

// Fails (nullopt) unless the file is a valid 8-bit indexed-colour PNG
// without interlacing.
std::optional<IndexedImage> DecodeIndexedPng(const std::string& bytes);

} // namespace potential::test_png
