#pragma once

#include <string>
#include <string_view>

namespace potential::picture {

inline constexpr int DefaultImageWidth = 1024;
inline constexpr int DefaultImageHeight = 1024;
// libpng's own default limit for either side of an image it writes.
inline constexpr int LargestImageSide = 1000000;

struct ImageSize {
    int width = DefaultImageWidth;
    int height = DefaultImageHeight;
};

// "WxH" with decimal digits only ('x' or 'X' between), each side from 1 to
// LargestImageSide; nothing else is accepted.
bool ParseImageSize(std::string_view text, ImageSize& size);

// "WxH" in plain digits.
std::string ImageSizeText(ImageSize size);

} // namespace potential::picture
