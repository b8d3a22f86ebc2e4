// A picture's size= and crop= of any bytes (the input split at the first
// NUL; no NUL: no crop; a leading NUL: no size): the window potential-render
// would make of --size and --crop, or a message naming the option that is
// wrong, read again plainly here.

#include "fuzz_check.h"
#include "serve/picture_window.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

using namespace fuzz_reference;

namespace {

constexpr long long LargestImageSide = 1000000;
constexpr long long LargestPictureSide = 1LL << 53;
constexpr std::int64_t MostPixels = 16777216;

// Plain digits worth from least to most.
std::optional<long long> Whole(std::string_view text, long long least, long long most)
{
    if (text.empty())
        return std::nullopt;
    long long value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        if (value > (most - (c - '0')) / 10)
            return std::nullopt; // past the largest, however many digits follow
        value = value * 10 + (c - '0');
    }
    if (value < least)
        return std::nullopt;
    return value;
}

std::optional<std::pair<long long, long long>> Sides(std::string_view text, long long most)
{
    const std::size_t cross = text.find_first_of("xX");
    if (cross == std::string_view::npos)
        return std::nullopt;
    const auto width = Whole(text.substr(0, cross), 1, most);
    const auto height = Whole(text.substr(cross + 1), 1, most);
    if (!width || !height)
        return std::nullopt;
    return std::pair{*width, *height};
}

struct Expected {
    std::optional<potential::PictureWindow> window;
    std::string option; // of the error
};

Expected ReadWindow(const std::optional<std::string_view>& sizeText, const std::optional<std::string_view>& cropText)
{
    std::pair<long long, long long> size{1024, 1024};
    if (sizeText) {
        const auto sides = Sides(*sizeText, LargestPictureSide);
        if (!sides)
            return {std::nullopt, "--size"};
        size = *sides;
    }
    potential::PictureWindow window{size.first, size.second, 0, 0, 0, 0};
    if (cropText) {
        const std::size_t first = cropText->find('+');
        const std::size_t second = first == std::string_view::npos ? first : cropText->find('+', first + 1);
        if (second == std::string_view::npos)
            return {std::nullopt, "--crop"};
        const auto sides = Sides(cropText->substr(0, first), LargestImageSide);
        const auto x = Whole(cropText->substr(first + 1, second - first - 1), 0, LargestPictureSide);
        const auto y = Whole(cropText->substr(second + 1), 0, LargestPictureSide);
        if (!sides || !x || !y || *x + sides->first > size.first || *y + sides->second > size.second)
            return {std::nullopt, "--crop"};
        window = {size.first, size.second, *x, *y, static_cast<int>(sides->first), static_cast<int>(sides->second)};
    } else {
        if (size.first > LargestImageSide || size.second > LargestImageSide)
            return {std::nullopt, "--size"};
        window.width = static_cast<int>(size.first);
        window.height = static_cast<int>(size.second);
    }
    if (static_cast<std::int64_t>(window.width) * window.height > MostPixels)
        return {std::nullopt, "--size"};
    return {window, ""};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t nul = input.find('\0');
    std::optional<std::string_view> sizeText = input.substr(0, nul);
    std::optional<std::string_view> cropText;
    if (nul != std::string_view::npos)
        cropText = input.substr(nul + 1);
    if (nul == 0)
        sizeText.reset();

    std::map<std::string, std::string> extras;
    if (sizeText)
        extras.emplace("size", std::string(*sizeText));
    if (cropText)
        extras.emplace("crop", std::string(*cropText));
    const Expected expected = ReadWindow(sizeText, cropText);
    const auto parsed = potential::serve::ParsePictureWindow(extras, MostPixels);
    Check(parsed.value.has_value() == expected.window.has_value(), "a window exactly when size and crop make one");
    if (!parsed.value) {
        Check(parsed.error.message.starts_with(expected.option + ": "), "the message names the option at fault");
        return 0;
    }
    const potential::PictureWindow& got = *parsed.value;
    const potential::PictureWindow& want = *expected.window;
    Check(got.pictureWidth == want.pictureWidth && got.pictureHeight == want.pictureHeight && got.x0 == want.x0 &&
              got.y0 == want.y0 && got.width == want.width && got.height == want.height,
          "the window of the picture");
    Check(got.FitsPicture(), "the window lies inside its picture");
    return 0;
}
