#pragma once

#include "core/pixel_pipeline.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace potential::serve {

// Tiles are 256 pixels square, as every web map takes them.
inline constexpr int TileSide = 256;
// The deepest level: its picture is 256 * 2^44 = 2^52 pixels across, where
// every column is still a whole double.
inline constexpr int DeepestZoom = 44;

struct TileAddress {
    int zoom = 0;
    std::int64_t x = 0;
    std::int64_t y = 0;

    // The tile's window of the square picture 256 * 2^zoom pixels across.
    PictureWindow Window() const;
};

// "/tile/Z/X/Y.png" with plain decimal digits, 0 <= Z <= DeepestZoom and
// 0 <= X, Y < 2^Z; nothing for any other path.
std::optional<TileAddress> ParseTilePath(std::string_view path);

} // namespace potential::serve
