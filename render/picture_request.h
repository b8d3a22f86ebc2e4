#pragma once

#include "render/command_line.h"
#include "picture/auto_intensity.h"
#include "picture/picture_texts.h"

#include <optional>
#include <string>

namespace potential::render {

struct PictureRequest {
    picture::PictureParameters picture;
    picture::AutoIntensity intensity; // what --intensity auto chose
    std::optional<std::string> error; // a --from file or --palette that cannot serve
};

// The picture the options ask for: every field text, the size and the
// palette given on the command line; for the rest those the --from picture
// carries, if one is given; for the rest the dialog's initial texts, the
// default size and grey. An intensity of "auto" is then chosen for the
// picture of those texts (ResolveAutoIntensity).
PictureRequest RequestedPicture(const RenderOptions& options);

} // namespace potential::render
