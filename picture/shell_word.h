#pragma once

#include <string>
#include <string_view>

namespace potential::picture {

// The text as one word of a POSIX shell command line: as it stands when it
// is not empty and every character is a letter, a digit or one of
// _ - . , + / = : @ %; otherwise in single quotes, each ' inside written
// as '\''.
std::string ShellWord(std::string_view text);

} // namespace potential::picture
