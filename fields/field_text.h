#pragma once

#include "core/number_text.h"

#include <cstddef>
#include <string_view>

namespace potential::fields {

// The first `count` characters of a UTF-8 field text. A field reads a fixed
// number of characters, not bytes, so the cut never splits a multi-byte
// character; a stray continuation byte goes with the character before it.
constexpr std::string_view LeadingCharacters(std::string_view text, std::size_t count)
{
    std::size_t characters = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool continuation = (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80;
        if (continuation && i > 0)
            continue;
        if (characters == count)
            return text.substr(0, i);
        ++characters;
    }
    return text;
}

} // namespace potential::fields
