// A request path of any bytes: read as a tile's address exactly when it is
// "/tile/Z/X/Y.png" in plain decimal digits (at most 18 each), Z at most 44
// and X, Y inside level Z; the window is then that tile's, inside its picture.

#include "fuzz_check.h"
#include "serve/tile_address.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

using namespace fuzz_reference;

namespace {

struct Address {
    long long zoom, x, y;
};

// Digits up to `stop`, taken off the front of the text.
std::optional<long long> TakeDigits(std::string_view& text, char stop)
{
    std::size_t length = 0;
    long long value = 0;
    while (length < text.size() && text[length] >= '0' && text[length] <= '9') {
        if (length == 18)
            return std::nullopt;
        value = value * 10 + (text[length] - '0');
        ++length;
    }
    if (length == 0 || length == text.size() || text[length] != stop)
        return std::nullopt;
    text.remove_prefix(length + 1);
    return value;
}

std::optional<Address> ReadTilePath(std::string_view path)
{
    const std::string_view prefix = "/tile/";
    const std::string_view suffix = ".png";
    if (path.size() < prefix.size() + suffix.size() || path.substr(0, prefix.size()) != prefix ||
        path.substr(path.size() - suffix.size()) != suffix)
        return std::nullopt;
    // The last number ends where ".png" begins: read it with a '/' in its place.
    std::string_view rest = path.substr(prefix.size());
    const auto zoom = TakeDigits(rest, '/');
    const auto x = zoom ? TakeDigits(rest, '/') : std::nullopt;
    const auto y = x ? TakeDigits(rest, '.') : std::nullopt;
    if (!y || rest != "png" || *zoom > 44)
        return std::nullopt;
    const long long across = 1LL << *zoom;
    if (*x >= across || *y >= across)
        return std::nullopt;
    return Address{*zoom, *x, *y};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view path(reinterpret_cast<const char*>(data), size);
    const auto expected = ReadTilePath(path);
    const auto address = potential::serve::ParseTilePath(path);
    Check(address.has_value() == expected.has_value(), "a tile exactly when the path is one");
    if (!address)
        return 0;
    Check(address->zoom == expected->zoom && address->x == expected->x && address->y == expected->y,
          "the level, column and row the path names");
    const potential::PictureWindow window = address->Window();
    Check(window.FitsPicture(), "the tile lies inside its picture");
    Check(window.width == 256 && window.height == 256 && window.pictureWidth == (256LL << expected->zoom) &&
              window.pictureHeight == window.pictureWidth && window.x0 == expected->x * 256 &&
              window.y0 == expected->y * 256,
          "the window of the tile");
    return 0;
}
