#pragma once

#include "core/pixel_pipeline.h"
#include "serve/view_request.h"

#include <cstdint>
#include <map>
#include <string>

namespace potential::serve {

// The window of /picture.png and /command from a query's size=WxH and
// crop=WxH+X+Y, read as potential-render reads --size and --crop: the whole
// picture of that size, or the crop placed inside it (a picture larger than
// an image may be only cropped); at most maxPixels pixels either way. The
// size defaults to potential-render's. An error names the option.
Parsed<PictureWindow> ParsePictureWindow(const std::map<std::string, std::string>& extras, std::int64_t maxPixels);

} // namespace potential::serve
