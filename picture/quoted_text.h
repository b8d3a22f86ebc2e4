#pragma once

#include <string>
#include <string_view>

namespace potential::picture {

// Text a user gave, in single quotes and safe to print on a terminal:
// control characters are shown as escapes ("\e", "\n", "\t", "\r", else
// "\xHH"), C1 controls as "\u0080".."\u009F", and bytes that are not
// UTF-8 as "\xHH", so an argument can never send a terminal a command.
std::string QuotedText(std::string_view text);

} // namespace potential::picture
