#pragma once

#include "core/pixel_pipeline.h"
#include "picture/png_text.h"

#include <map>
#include <string>
#include <vector>

namespace potential::serve {

// "WxH+X+Y", ImageMagick's geometry of a window.
std::string CropText(const PictureWindow& window);

// The potential-render command that writes the window again, byte for byte:
// the picture's command with --size of the whole and, for a part of it,
// --crop.
std::string WindowCommand(const std::map<int, std::string>& fieldTexts, const PictureWindow& window);

// The texts a window's PNG carries: a picture's texts with potential:size of
// the whole picture and, for a part of it, potential:crop.
std::vector<picture::PngText> WindowTexts(const std::map<int, std::string>& fieldTexts, const PictureWindow& window);

} // namespace potential::serve
