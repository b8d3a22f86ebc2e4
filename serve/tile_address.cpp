/*
 * Reads a tile path from left to right, each helper removing what it took from the front of a
 * shared view, and turns the address into a pixel window.
 */
#include "serve/tile_address.h"

#include "core/number_text.h"

#include <algorithm>
#include <charconv>

namespace potential::serve {

namespace {

constexpr std::string_view TilePrefix = "/tile/";
constexpr std::string_view TileSuffix = ".png";

// Plain digits up to the next '/' or the end; the rest of the text follows.
std::optional<std::int64_t> TakeNumber(std::string_view& text)
{
    const std::size_t end = std::min(text.find('/'), text.size());
    const std::string_view digits = text.substr(0, end);
    // Eighteen digits stay below 10^18 and fit 64 bits, so the from_chars result needs no check.
    if (digits.empty() || digits.size() > 18 || !std::all_of(digits.begin(), digits.end(), IsDigit))
        return std::nullopt;
    std::int64_t value = 0;
    std::from_chars(digits.data(), digits.data() + digits.size(), value);
    text.remove_prefix(end);
    return value;
}

bool TakeSlash(std::string_view& text)
{
    if (!text.starts_with('/'))
        return false;
    text.remove_prefix(1);
    return true;
}

} // namespace

PictureWindow TileAddress::Window() const
{
    // At zoom 3 the side is 256 * 8 = 2048, and x = 5 starts at column 1280. The shift is done in
    // 64 bits because deep levels exceed an int.
    const std::int64_t side = std::int64_t{TileSide} << zoom;
    return {side, side, x * TileSide, y * TileSide, TileSide, TileSide};
}

std::optional<TileAddress> ParseTilePath(std::string_view path)
{
    if (!path.starts_with(TilePrefix) || !path.ends_with(TileSuffix))
        return std::nullopt;
    // The prefix ends in '/' and the suffix has none, so they can't overlap and the length can't
    // wrap below zero.
    std::string_view rest = path.substr(TilePrefix.size(), path.size() - TilePrefix.size() - TileSuffix.size());
    const auto zoom = TakeNumber(rest);
    if (!zoom || !TakeSlash(rest))
        return std::nullopt;
    const auto x = TakeNumber(rest);
    if (!x || !TakeSlash(rest))
        return std::nullopt;
    const auto y = TakeNumber(rest);
    // The zoom limit must be tested before the shift below, which is undefined for counts of 64 or
    // more.
    if (!y || !rest.empty() || *zoom > DeepestZoom)
        return std::nullopt;
    const std::int64_t tilesAcross = std::int64_t{1} << *zoom;
    if (*x >= tilesAcross || *y >= tilesAcross)
        return std::nullopt;
    return TileAddress{static_cast<int>(*zoom), *x, *y};
}

} // namespace potential::serve
