#include "picture/image_size.h"

#include "core/number_text.h"

#include <charconv>
#include <optional>

namespace potential::picture {

namespace {

// Plain digits from smallest to largest, nothing else.
std::optional<std::int64_t> ParseWhole(std::string_view text, std::int64_t smallest, std::int64_t largest)
{
    if (text.empty() || !IsDigit(text.front()))
        return std::nullopt;
    unsigned long long value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc{} || end != text.data() + text.size())
        return std::nullopt;
    if (value < static_cast<unsigned long long>(smallest) || value > static_cast<unsigned long long>(largest))
        return std::nullopt;
    return static_cast<std::int64_t>(value);
}

std::optional<int> ParseImageSide(std::string_view text)
{
    const auto side = ParseWhole(text, 1, LargestImageSide);
    return side ? std::optional<int>(static_cast<int>(*side)) : std::nullopt;
}

// Both sides of "WxH", each from 1 to largest.
bool ParseSides(std::string_view text, std::int64_t largest, std::int64_t& width, std::int64_t& height)
{
    const std::size_t cross = text.find_first_of("xX");
    if (cross == std::string_view::npos)
        return false;
    const auto parsedWidth = ParseWhole(text.substr(0, cross), 1, largest);
    const auto parsedHeight = ParseWhole(text.substr(cross + 1), 1, largest);
    if (!parsedWidth || !parsedHeight)
        return false;
    width = *parsedWidth;
    height = *parsedHeight;
    return true;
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

bool ParsePictureSize(std::string_view text, PictureSize& size)
{
    return ParseSides(text, PictureWindow::LargestPictureSide, size.width, size.height);
}

bool ParseCropGeometry(std::string_view text, CropGeometry& crop)
{
    const std::size_t firstPlus = text.find('+');
    if (firstPlus == std::string_view::npos)
        return false;
    const std::size_t secondPlus = text.find('+', firstPlus + 1);
    if (secondPlus == std::string_view::npos)
        return false;
    std::int64_t width = 0;
    std::int64_t height = 0;
    if (!ParseSides(text.substr(0, firstPlus), LargestImageSide, width, height))
        return false;
    const auto x =
        ParseWhole(text.substr(firstPlus + 1, secondPlus - firstPlus - 1), 0, PictureWindow::LargestPictureSide);
    const auto y = ParseWhole(text.substr(secondPlus + 1), 0, PictureWindow::LargestPictureSide);
    if (!x || !y)
        return false;
    crop = {static_cast<int>(width), static_cast<int>(height), *x, *y};
    return true;
}

std::optional<PictureWindow> PlaceCrop(const PictureSize& picture, const CropGeometry& crop)
{
    const PictureWindow window{picture.width, picture.height, crop.x, crop.y, crop.width, crop.height};
    if (!window.FitsPicture())
        return std::nullopt;
    return window;
}

std::string CropText(const PictureWindow& window)
{
    return IntegerText(window.width) + "x" + IntegerText(window.height) + "+" + IntegerText(window.x0) + "+" +
           IntegerText(window.y0);
}

std::string PictureSizeText(const PictureWindow& window)
{
    return IntegerText(window.pictureWidth) + "x" + IntegerText(window.pictureHeight);
}

} // namespace potential::picture
