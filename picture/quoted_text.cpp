#include "picture/quoted_text.h"
#include "picture/utf8_sequence.h"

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
