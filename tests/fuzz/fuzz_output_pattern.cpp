// An output name pattern from any text: accepted ones have one number
// field, copy everything else as it stands, and make names that hold the
// frame's digits and never shrink as the number grows.

#include "fuzz_check.h"
#include "render/output_pattern.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

using namespace fuzz_reference;
using namespace potential::render;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 8)
        return 0;
    long long frame = 0;
    for (int i = 0; i < 8; ++i)
        frame = (frame << 8) | data[i];
    frame &= (1LL << 53) - 1; // a frame number a sequence can reach
    const std::string_view text(reinterpret_cast<const char*>(data + 8), size - 8);
    const OutputPatternRead read = ParseOutputPattern(text);
    if (!read.pattern) {
        Check(!read.error.empty(), "a refusal says why");
        return 0;
    }
    const OutputPattern& pattern = *read.pattern;
    Check(pattern.width >= 0 && pattern.width <= MostPatternWidth, "a width within its bound");

    const std::string name = FrameFileName(pattern, frame);
    Check(name.starts_with(pattern.before) && name.ends_with(pattern.after), "the rest copied as it stands");
    const std::string number =
        name.substr(pattern.before.size(), name.size() - pattern.before.size() - pattern.after.size());
    const std::string digits = std::to_string(frame);
    Check(number.size() >= static_cast<std::size_t>(pattern.width), "at least the width");
    Check(number.find(digits) != std::string::npos, "the frame's digits");
    for (const char c : number)
        Check(c == ' ' || (c >= '0' && c <= '9'), "digits and padding only");
    Check(FrameFileName(pattern, frame + 1).size() >= name.size(), "a later name is never shorter");
    return 0;
}
