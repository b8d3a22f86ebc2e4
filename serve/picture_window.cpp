#include "serve/picture_window.h"

#include "core/number_text.h"
#include "picture/image_size.h"

namespace potential::serve {

Parsed<PictureWindow> ParsePictureWindow(const std::map<std::string, std::string>& extras, std::int64_t maxPixels)
{
    Parsed<PictureWindow> parsed;
    const auto fail = [&parsed](std::string message) {
        parsed.error.message = std::move(message);
        return parsed;
    };
    picture::PictureSize size;
    const auto sizeText = extras.find("size");
    if (sizeText != extras.end() && !picture::ParsePictureSize(sizeText->second, size))
        return fail("--size: Please enter WxH, each side from 1 to " + IntegerText(picture::LargestImageSide) + ".");
    PictureWindow window{size.width, size.height, 0, 0, 0, 0};
    if (const auto cropText = extras.find("crop"); cropText != extras.end()) {
        picture::CropGeometry crop;
        const auto placed = picture::ParseCropGeometry(cropText->second, crop) ? picture::PlaceCrop(size, crop)
                                                                               : std::nullopt;
        if (!placed)
            return fail("--crop: Please enter WxH+X+Y inside the picture's --size.");
        window = *placed;
    } else if (size.width > picture::LargestImageSide || size.height > picture::LargestImageSide) {
        return fail("--size: Please enter WxH, each side from 1 to " + IntegerText(picture::LargestImageSide) + ".");
    } else {
        window = PictureWindow::Whole(static_cast<int>(size.width), static_cast<int>(size.height));
    }
    if (std::int64_t{window.width} * window.height > maxPixels)
        return fail("--size: Please ask for at most " + IntegerText(maxPixels) +
                    " pixels; a --crop of the picture can be made on its own.");
    parsed.value = window;
    return parsed;
}

} // namespace potential::serve
