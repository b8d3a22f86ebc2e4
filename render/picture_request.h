#pragma once

#include "fields/resolved_view.h"
#include "render/command_line.h"
#include "picture/picture_texts.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace potential::render {

// How much of a --from picture is read at most: its texts usually come
// first, and another program may have moved them behind the image data.
inline constexpr std::uint64_t MostFromBytesRead = 256ULL << 20;

struct PictureRequest {
    // Its field texts are those the picture records: the view's, once resolved.
    picture::PictureParameters picture;
    // The one resolution of the picture's texts: the view, or the first
    // field the save exchange rejects.
    fields::ViewResolution view;
    std::optional<std::string>
        error; // a --from file or --palette that cannot serve, a text too long, a crop outside the picture
};

// The picture the options ask for: every field text, the size and the
// palette given on the command line; for the rest those the --from picture
// carries, if one is given; for the rest the dialog's initial texts, the
// default size and grey. The texts are then resolved for the whole picture
// (fields::ResolveView), which chooses an intensity of "auto".
PictureRequest RequestedPicture(const RenderOptions& options);

} // namespace potential::render
