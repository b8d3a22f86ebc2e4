#pragma once

#include "fields/field_texts.h"
#include "picture/image_size.h"
#include "picture/palette.h"
#include "picture/png_text.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace potential::picture {

// Keywords of the texts a picture carries about itself.
inline constexpr std::string_view ParameterKeywordPrefix = "potential:";
inline constexpr std::string_view SizeKeyword = "potential:size";
inline constexpr std::string_view PaletteKeyword = "potential:palette";
inline constexpr std::string_view CropKeyword = "potential:crop";
inline constexpr std::string_view SoftwareKeyword = "Software";
inline constexpr std::string_view CommentKeyword = "Comment";

// The keywords PictureParametersFromTexts reads: one per field, the size,
// the crop and the palette.
std::vector<std::string> ParameterKeywords();

// What makes a picture: the eleven field texts, the size and
// the colours of its levels. A picture cut from a larger one also has its
// place there; its size is then the crop's.
struct PictureParameters {
    fields::FieldTexts fieldTexts;
    ImageSize size;
    std::optional<PictureWindow> crop = std::nullopt;
    // The --palette text: a built-in name or a file; empty for grey.
    std::string palette = {};
    // The palette's colours, written as the PNG's PLTE; absent for grey.
    std::optional<Palette> colours = std::nullopt;
};

// The window of the whole picture the parameters make: the crop, or all of it.
PictureWindow WindowOf(const PictureParameters& picture);
// The parameters of a window: a crop unless it is the whole picture.
PictureParameters PictureOfWindow(const fields::FieldTexts& fieldTexts, const PictureWindow& window);

// Where the reproducing command's --palette reads colours that are not a
// built-in palette's: the pipe from printf in front of it.
inline constexpr std::string_view PipedPaletteName = "/dev/stdin";

// A potential-render command line that writes the picture again, byte for
// byte, to standard output: every field text and the size, each a shell
// word; with --crop for a crop and the palette where there is one, a
// built-in one by name, any other as its 256 lines printed into a pipe
// ("printf '%s %s %s\n' 0 0 0 ... | potential-render ... --palette
// /dev/stdin"). It names no file, so a picture is the same whatever its
// name and wherever it was made, and tells nothing of the folders of the
// machine that made it.
std::string ReproducingCommand(const PictureParameters& picture);

// The texts a picture carries: one per field (potential:top, ...), its size
// (of the whole picture, for a crop) and its crop if it is one, the name of a
// built-in palette other than grey (potential:palette), the program and
// version (Software), and the reproducing command (Comment).
std::vector<PngText> PictureTexts(const PictureParameters& picture);

struct PictureParametersRead {
    PictureParameters picture;
    std::optional<std::string> missing; // the first keyword not found or not readable
};

// The field texts, size and built-in palette back from a picture's texts;
// a palette name that is not built in counts as not readable.
PictureParametersRead PictureParametersFromTexts(const std::vector<PngText>& texts);

} // namespace potential::picture
