#pragma once

#include "picture/palette.h"
#include "picture/png_text_reader.h"

#include <optional>
#include <string>
#include <string_view>

namespace potential::picture {

struct PngPaletteRead {
    std::optional<Palette> palette; // absent when the picture has no palette of its own
    std::optional<std::string> error;
};

// The palette of an indexed-colour PNG (colour type 3), read from its PLTE
// chunk without decoding anything: the chunks in front of the image data
// are walked, those of no interest skipped, and the walk stops at the image
// data, after MostPaletteSearchBytes or after MostPngChunksBesidesImageData
// chunks, read in blocks. A grey or true-colour picture has no
// palette of its own (a PLTE there is only a suggestion). The error says
// when the file cannot be read, is not a PNG, or its palette is damaged or
// not of 256 colours.
PngPaletteRead ReadPngPalette(const std::string& path);
// The same from an input the messages call `name` (already quoted).
PngPaletteRead ReadPngPalette(PngInput& input, const std::string& name);

// Bytes of chunks walked before the palette is given up on.
inline constexpr long long MostPaletteSearchBytes = 64LL * 1024 * 1024;

// Whether the text begins as every PNG file does.
bool StartsLikePng(std::string_view bytes);

} // namespace potential::picture
