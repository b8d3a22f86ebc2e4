/*
 * Tests each character against a short list of plain ones and quotes the whole text when one falls
 * outside it.
 */
#include "picture/shell_word.h"

namespace potential::picture {

namespace {

bool IsPlainCharacter(char c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    return std::string_view("_-.,+/=:@%").find(c) != std::string_view::npos;
}

} // namespace

std::string ShellWord(std::string_view text)
{
    // An empty text counts as not plain and becomes '', since bare it would vanish from the
    // command line.
    bool plain = !text.empty();
    for (const char c : text)
        plain = plain && IsPlainCharacter(c);
    if (plain)
        return std::string(text);

    std::string word = "'";
    for (const char c : text) {
        if (c == '\'')
            word += "'\\''";
        else
            word += c;
    }
    return word + "'";
}

} // namespace potential::picture
