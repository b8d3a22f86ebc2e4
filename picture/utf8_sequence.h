#pragma once

#include <cstddef>
#include <string_view>

namespace potential::picture {

// The length of the well-formed UTF-8 sequence of two to four bytes at the
// start of text, and its code point; 0 when text starts with none (an ASCII
// byte, a stray continuation byte, a cut sequence, an overlong form, a
// surrogate or a value past U+10FFFF).
std::size_t Utf8Sequence(std::string_view text, char32_t& codePoint);

} // namespace potential::picture
