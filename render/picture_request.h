#pragma once

#include "render/command_line.h"
#include "picture/picture_texts.h"

#include <optional>
#include <string>

namespace potential::render {

struct PictureRequest {
    picture::PictureParameters picture;
    std::optional<std::string> error; // a --from file that cannot serve
};

// The picture the options ask for: every field text and the size given on
// the command line; for the rest those the --from picture carries, if one
// is given; for the rest the dialog's initial texts and the default size.
PictureRequest RequestedPicture(const RenderOptions& options);

} // namespace potential::render
