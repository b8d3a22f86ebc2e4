#include "grey_png.h"

#include <png.h>

namespace potential::test_png {

std::optional<GreyImage> DecodeGreyPng(const std::string& bytes)
{
    // The header fields sit at fixed offsets: bit depth 24, colour type 25,
    // interlace method 28.
    constexpr std::size_t HeaderEnd = 29;
    if (bytes.size() < HeaderEnd || bytes.compare(12, 4, "IHDR") != 0)
        return std::nullopt;
    if (bytes[24] != 8 || bytes[25] != PNG_COLOR_TYPE_GRAY || bytes[28] != PNG_INTERLACE_NONE)
        return std::nullopt;

    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()))
        return std::nullopt;
    image.format = PNG_FORMAT_GRAY;
    GreyImage decoded;
    decoded.width = static_cast<int>(image.width);
    decoded.height = static_cast<int>(image.height);
    decoded.levels.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, decoded.levels.data(), 0, nullptr)) {
        png_image_free(&image);
        return std::nullopt;
    }
    return decoded;
}

} // namespace potential::test_png
