#pragma once

#include "render/command_line.h"
#include "picture/auto_intensity.h"
#include "picture/picture_texts.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace potential::render {

// How much of a --from picture is read at most: its texts usually come
// first, and another program may have moved them behind the image data.
inline constexpr std::uint64_t MostFromBytesRead = 256ULL << 20;

struct PictureRequest {
    picture::PictureParameters picture;
    picture::AutoIntensity intensity; // what --intensity auto chose
    std::optional<std::string> error; // a --from file or --palette that cannot serve, a text too long, a crop outside
                                      // the picture
};

// Why one of the texts given for fields is refused: one longer than
// picture::MostFieldTextBytes, named by its option (prefix + option name).
std::optional<std::string> CheckFieldTextLengths(const std::map<int, std::string>& texts,
                                                 std::string_view optionPrefix);

// The picture the options ask for: every field text, the size and the
// palette given on the command line; for the rest those the --from picture
// carries, if one is given; for the rest the dialog's initial texts, the
// default size and grey. An intensity of "auto" is then chosen for the
// picture of those texts (ResolveAutoIntensity).
PictureRequest RequestedPicture(const RenderOptions& options);

} // namespace potential::render
