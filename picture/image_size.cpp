/*
 * Converts an image size between its "WxH" text and two numbers; both sides pass the same check,
 * and a failed parse leaves the caller's size as it was.
 */
#include "picture/image_size.h"

#include "core/number_text.h"

#include <charconv>
#include <optional>

namespace potential::picture {

namespace {

std::optional<int> ParseImageSide(std::string_view text)
{
    if (text.empty() || !IsDigit(text.front()))
        return std::nullopt;
    unsigned long long value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The number must fill the text: "640 " stops at the blank and is refused, as are digits that
    // overflow the type.
    if (ec != std::errc{} || end != text.data() + text.size())
        return std::nullopt;
    if (value < 1 || value > static_cast<unsigned long long>(LargestImageSide))
        return std::nullopt;
    return static_cast<int>(value);
}

} // namespace

bool ParseImageSize(std::string_view text, ImageSize& size)
{
    // A second cross falls into the height, so "10x20x30" fails on "20x30".
    const std::size_t cross = text.find_first_of("xX");
    if (cross == std::string_view::npos)
        return false;
    const std::optional<int> width = ParseImageSide(text.substr(0, cross));
    const std::optional<int> height = ParseImageSide(text.substr(cross + 1));
    if (!width || !height)
        return false;
    size.width = *width;
    size.height = *height;
    return true;
}

std::string ImageSizeText(ImageSize size)
{
    return IntegerText(size.width) + "x" + IntegerText(size.height);
}

} // namespace potential::picture
