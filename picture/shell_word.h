#pragma once

#include <string>
#include <string_view>

namespace potential::picture {

// The text as one word of a POSIX shell command line (bash, dash, zsh) that
// holds only printable ASCII, so that pasting it into any terminal sends the
// terminal nothing it acts on: as it stands when it is not empty and every
// character is a letter, a digit or one of _ - . , + / = : @ %; otherwise
// in single quotes, each ' inside written as '\'', and each byte outside
// printable ASCII but the newline written in octal as "$(printf '\NNN')"
// between the quoted pieces. A newline stays as it is inside the quotes
// (a command substitution would drop it); the field rules refuse one.
std::string ShellWord(std::string_view text);

} // namespace potential::picture
