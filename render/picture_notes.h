#pragma once

#include "core/level_histogram.h"
#include "fields/resolved_view.h"

#include <optional>
#include <string_view>
#include <string>
#include <vector>

namespace potential::render {

// What a picture that is nearly one level (IsNearlyUniform) shows and what
// to try instead; nothing for any other picture.
std::optional<std::string> NearlyUniformWarning(const CommonLevel& common);

// One frame of a sequence and its most common level.
struct FrameLevel {
    long long frame = 0;
    CommonLevel common;
};

// One line for all frames of a sequence that are nearly one level, with
// their numbers; nothing when none is.
std::optional<std::string> NearlyUniformFramesWarning(const std::vector<FrameLevel>& frames);

// What an automatic intensity came to, for the option that asked:
// "--intensity auto chose 18400000", or that the initial text was kept.
std::string AutoIntensityNote(std::string_view option, const fields::AutoIntensity& choice,
                              std::string_view chosenText);

// Frame numbers in ascending order as short ranges: "3, 5-9, 12".
std::string FrameListText(const std::vector<long long>& frames);

} // namespace potential::render
