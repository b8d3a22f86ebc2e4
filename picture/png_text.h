#pragma once

#include <string>
#include <string_view>

namespace potential::picture {

// One PNG text chunk: a Latin-1 keyword of 1 to 79 characters and its text.
struct PngText {
    std::string keyword;
    std::string text;
};

// True when a text is UTF-8 with at least one character beyond ASCII, and so
// goes into an international (iTXt) chunk. Any other text goes into a tEXt
// chunk byte for byte, which PNG reads as Latin-1; either way the bytes read
// back are the bytes written.
bool IsInternationalText(std::string_view text);

} // namespace potential::picture
