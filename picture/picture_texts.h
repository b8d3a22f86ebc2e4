#pragma once

#include "picture/image_size.h"
#include "picture/png_text.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace potential::picture {

// Keywords of the texts a picture carries about itself.
inline constexpr std::string_view ParameterKeywordPrefix = "potential:";
inline constexpr std::string_view SizeKeyword = "potential:size";
inline constexpr std::string_view SoftwareKeyword = "Software";
inline constexpr std::string_view CommentKeyword = "Comment";

// What makes a picture: the eleven field texts by control ID and the size.
struct PictureParameters {
    std::map<int, std::string> fieldTexts;
    ImageSize size;
};

// A potential-render command line that writes the picture again, byte for
// byte, to standard output: every field text and the size, each a shell
// word. It names no file, so a picture is the same whatever its name, and
// a sequence's frames are the same wherever each piece of it is made.
std::string ReproducingCommand(const PictureParameters& picture);

// The texts a picture carries: one per field (potential:top, ...), its size,
// the program and version (Software), and the reproducing command (Comment).
std::vector<PngText> PictureTexts(const PictureParameters& picture);

struct PictureParametersRead {
    PictureParameters picture;
    std::optional<std::string> missing; // the first keyword not found or not readable
};

// The field texts and size back from a picture's texts.
PictureParametersRead PictureParametersFromTexts(const std::vector<PngText>& texts);

} // namespace potential::picture
