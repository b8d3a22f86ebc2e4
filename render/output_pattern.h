#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace potential::render {

// A file name with one printf-style integer field for the frame number,
// such as "frame-%05d.png". Only that one field is ever formatted; the rest
// of the text is copied, never interpreted.
struct OutputPattern {
    std::string before;
    std::string after;
    int width = 0;        // the least number of characters of the number
    bool zeroPad = false; // pad with zeros instead of blanks
    bool leftAlign = false;
};

struct OutputPatternRead {
    std::optional<OutputPattern> pattern;
    std::string error;
};

// Accepts exactly one field "%[flags][width]d" (or i or u; flags 0 and -;
// width up to MostPatternWidth) and "%%" for a percent sign; anything else
// after a '%' is an error. The field may also lie in a folder's name
// ("run-%d/frame.png"): each frame's folder must then exist already.
inline constexpr int MostPatternWidth = 20;
OutputPatternRead ParseOutputPattern(std::string_view text);

// The pattern with the frame number (from 0) in its field. A later frame's
// name is never shorter than an earlier one's.
std::string FrameFileName(const OutputPattern& pattern, long long frame);

} // namespace potential::render
