#include "picture/shell_word.h"

namespace potential::picture {

namespace {

bool IsPlainCharacter(char c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    return std::string_view("_-.,+/=:@%").find(c) != std::string_view::npos;
}

// Printed inside single quotes as it is.
bool IsQuotable(unsigned char byte)
{
    return (byte >= 0x20 && byte < 0x7F) || byte == '\n';
}

} // namespace

std::string ShellWord(std::string_view text)
{
    bool plain = !text.empty();
    for (const char c : text)
        plain = plain && IsPlainCharacter(c);
    if (plain)
        return std::string(text);
    if (text.empty())
        return "''";

    std::string word;
    bool quoted = false; // inside a single-quoted piece
    std::size_t i = 0;
    while (i < text.size()) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (IsQuotable(byte)) {
            if (!quoted)
                word += '\'';
            quoted = true;
            word += byte == '\'' ? std::string("'\\''") : std::string(1, text[i]);
            ++i;
            continue;
        }
        if (quoted)
            word += '\'';
        quoted = false;
        // One substitution for the whole run of such bytes.
        word += "\"$(printf '";
        for (; i < text.size() && !IsQuotable(static_cast<unsigned char>(text[i])); ++i) {
            const auto value = static_cast<unsigned char>(text[i]);
            word += '\\';
            word += static_cast<char>('0' + (value >> 6));
            word += static_cast<char>('0' + ((value >> 3) & 7));
            word += static_cast<char>('0' + (value & 7));
        }
        word += "')\"";
    }
    if (quoted)
        word += '\'';
    return word;
}

} // namespace potential::picture
