#include "serve/request_key.h"

#include "core/number_text.h"
#include "fields/field_table.h"

#include <algorithm>
#include <array>

#include <cstdint>

namespace potential::serve {

namespace {

// FNV-1a with two offsets: enough to tell views apart, not a secret.
std::uint64_t Fnv1a(std::string_view text, std::uint64_t hash)
{
    for (const char c : text) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001b3ull;
    }
    return hash;
}

void AppendHex(std::string& out, std::uint64_t value)
{
    constexpr char HexDigits[] = "0123456789abcdef";
    // Goes from the highest four bits to the lowest and keeps leading zeros, so each value takes
    // exactly 16 digits.
    for (int shift = 60; shift >= 0; shift -= 4)
        out += HexDigits[(value >> shift) & 0xFu];
}

std::string_view Trimmed(std::string_view text)
{
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

// The fields in the order of their key numbers, the order keys have always
// named them in.
const std::array<const fields::FieldEntry*, fields::FieldCount>& FieldsByKeyNumber()
{
    static const auto sorted = [] {
        std::array<const fields::FieldEntry*, fields::FieldCount> entries;
        for (std::size_t i = 0; i < fields::FieldCount; ++i)
            entries[i] = &fields::FieldTable[i];
        std::sort(entries.begin(), entries.end(),
                  [](const fields::FieldEntry* a, const fields::FieldEntry* b) { return a->keyNumber < b->keyNumber; });
        return entries;
    }();
    return sorted;
}

} // namespace

std::string RequestKey(std::string_view route, const PictureWindow& window, const ViewRequest& view)
{
    std::string key(route);
    for (const std::int64_t number : {window.pictureWidth, window.pictureHeight, window.x0, window.y0,
                                      std::int64_t{window.width}, std::int64_t{window.height}})
        key += " " + IntegerText(number);
    // Each text with its length in front, so no text can pass for two.
    for (const fields::FieldEntry* field : FieldsByKeyNumber()) {
        const std::string& text = view.texts.at(field->id);
        key += " " + IntegerText(field->keyNumber) + ":" + IntegerText(text.size()) + ":" + text;
    }
    return key;
}

std::string EntityTag(std::string_view key)
{
    std::string tag = "\"";
    AppendHex(tag, Fnv1a(key, 0xcbf29ce484222325ull));
    // The second offset is the first with its 32-bit halves swapped. The tag is 32 hex digits
    // between quotes.
    AppendHex(tag, Fnv1a(key, 0x84222325cbf29ce4ull));
    tag += "\"";
    return tag;
}

bool IfNoneMatchNames(std::string_view header, std::string_view tag)
{
    while (!header.empty()) {
        // Without a further comma, find gives npos, which min cuts to the header's length, so the
        // last candidate is the rest of the text.
        const std::size_t comma = std::min(header.find(','), header.size());
        std::string_view candidate = Trimmed(header.substr(0, comma));
        // A weak tag matches for If-None-Match too (weak comparison).
        if (candidate.starts_with("W/"))
            candidate.remove_prefix(2);
        if (candidate == "*" || candidate == tag)
            return true;
        // Steps over the comma as well, if there is one. For W/"a", "b" the candidates are "a" and
        // then "b", quotes included.
        header.remove_prefix(comma == header.size() ? comma : comma + 1);
    }
    return false;
}

} // namespace potential::serve
