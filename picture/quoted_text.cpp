/*
 * Puts a text in single quotes for use in messages, with control characters and bytes that are not
 * UTF-8 written as visible escapes. QuotedText takes one character at a time off the front; ASCII
 * is decided on the byte itself, and the rest goes through Utf8Sequence, whose code point shows
 * whether it is a C1 control.
 */
#include "picture/quoted_text.h"

#include <cstdint>

namespace potential::picture {

namespace {

constexpr char HexDigits[] = "0123456789ABCDEF";
constexpr char32_t FirstC1Control = 0x80;
constexpr char32_t LastC1Control = 0x9F;

// Goes from the highest digit down and keeps leading zeros: 0x9B with 4 digits uses the shifts 12,
// 8, 4 and 0 and gives 009B.
void AppendHex(std::string& out, const char* prefix, unsigned value, int digits)
{
    out += prefix;
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4)
        out += HexDigits[(value >> shift) & 0xFu];
}

// The length of the well-formed UTF-8 sequence at the start of text and its
// code point; 0 when the first byte starts none (overlong forms, surrogates
// and values past U+10FFFF included).
std::size_t Utf8Sequence(std::string_view text, char32_t& codePoint)
{
    // Reads the first byte unchecked, so text must not be empty; the loop in QuotedText sees to
    // that.
    const auto lead = static_cast<std::uint8_t>(text[0]);
    std::size_t length = 0;
    char32_t smallest = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        codePoint = lead & 0x1Fu;
        smallest = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        codePoint = lead & 0x0Fu;
        smallest = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        codePoint = lead & 0x07u;
        smallest = 0x10000;
    } else {
        return 0;
    }
    if (text.size() < length)
        return 0;
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<std::uint8_t>(text[i]);
        if ((next & 0xC0u) != 0x80u)
            return 0;
        codePoint = (codePoint << 6) | (next & 0x3Fu);
    }
    // An overlong form shows by its value: E0 80 AF decodes to 0x2F, below the 0x800 that three
    // bytes start at.
    if (codePoint < smallest || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
        return 0;
    return length;
}

} // namespace

std::string QuotedText(std::string_view text)
{
    std::string out = "'";
    while (!text.empty()) {
        const auto byte = static_cast<std::uint8_t>(text[0]);
        std::size_t used = 1;
        if (byte == 0x1B) {
            out += "\\e";
        } else if (byte == '\n') {
            out += "\\n";
        } else if (byte == '\t') {
            out += "\\t";
        } else if (byte == '\r') {
            out += "\\r";
        } else if (byte < 0x20 || byte == 0x7F) {
            AppendHex(out, "\\x", byte, 2);
        } else if (byte < 0x80) {
            out += text[0];
        } else {
            char32_t codePoint = 0;
            used = Utf8Sequence(text, codePoint);
            if (used == 0) {
                // Only the one bad byte is escaped and the next is tried afresh, so C3 followed by
                // A becomes \xC3 and a plain A.
                used = 1;
                AppendHex(out, "\\x", byte, 2);
            } else if (codePoint >= FirstC1Control && codePoint <= LastC1Control) {
                AppendHex(out, "\\u", static_cast<unsigned>(codePoint), 4);
            } else {
                out.append(text.substr(0, used));
            }
        }
        text.remove_prefix(used);
    }
    return out + "'";
}

} // namespace potential::picture
