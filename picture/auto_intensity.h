#pragma once

#include "picture/image_size.h"
#include "picture/option_fields.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace potential::picture {

// The intensity text that asks for the intensity to be chosen from the
// picture itself.
inline constexpr std::string_view AutoIntensityText = "auto";

struct AutoIntensity {
    bool asked = false;            // the intensity text was AutoIntensityText
    std::optional<double> chosen;  // what was chosen; nothing when no sampled pixel escaped
    std::optional<FieldError> error; // another field the save exchange rejected
};

// Where the intensity text is AutoIntensityText, puts in its place the
// shortest text of ChooseIntensity for the picture of these texts and size,
// or the field's initial text when no sampled pixel escapes. The picture is
// then made from, and records, that number. Any other text is left alone.
// On an error in another field the texts are left alone and the error says
// which.
AutoIntensity ResolveAutoIntensity(std::map<int, std::string>& fieldTexts, ImageSize size);

} // namespace potential::picture
