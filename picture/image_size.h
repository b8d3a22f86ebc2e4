#pragma once

#include "core/pixel_pipeline.h"

#include <cstdint>
#include <optional>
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

// The size of a picture of which only a crop is made: far larger than an
// image can be, up to PictureWindow::LargestPictureSide a side.
struct PictureSize {
    std::int64_t width = DefaultImageWidth;
    std::int64_t height = DefaultImageHeight;
};

// "WxH" as ParseImageSize reads it, each side from 1 to
// PictureWindow::LargestPictureSide.
bool ParsePictureSize(std::string_view text, PictureSize& size);

// A crop in ImageMagick's geometry, "WxH+X+Y", before it is placed in a
// picture: W and H from 1 to LargestImageSide, X and Y from 0, all in plain
// digits.
struct CropGeometry {
    int width = 1;
    int height = 1;
    std::int64_t x = 0;
    std::int64_t y = 0;
};

bool ParseCropGeometry(std::string_view text, CropGeometry& crop);

// The crop's window of the picture; nothing when it does not lie inside.
std::optional<PictureWindow> PlaceCrop(const PictureSize& picture, const CropGeometry& crop);

// "WxH+X+Y" of a window, and "WxH" of the picture it is cut from.
std::string CropText(const PictureWindow& window);
std::string PictureSizeText(const PictureWindow& window);

} // namespace potential::picture
