#include "fields/outside_texts.h"

#include "core/number_text.h"
#include "fields/field_table.h"

namespace potential::fields {

std::string FieldOptionName(FieldId field)
{
    return std::string(FieldOptionPrefix) + std::string(FieldOf(field).option);
}

bool HoldsControlCharacter(std::string_view text)
{
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x20 || byte == 0x7F)
            return true;
        // The only well-formed UTF-8 of U+0080-U+009F.
        if (byte == 0xC2 && i + 1 < text.size()) {
            const auto next = static_cast<unsigned char>(text[i + 1]);
            if (next >= 0x80 && next <= 0x9F)
                return true;
        }
    }
    return false;
}

std::optional<std::string> CheckOutsideFieldTexts(const FieldTexts& texts, std::string_view optionPrefix)
{
    for (const auto& [field, text] : texts) {
        const std::string option = std::string(optionPrefix) + std::string(FieldOf(field).option);
        if (text.size() > MostFieldTextBytes)
            return option + ": a field text has at most " + IntegerText(MostFieldTextBytes) + " bytes";
        if (HoldsControlCharacter(text))
            return option + ": A field text cannot hold control characters.";
    }
    return std::nullopt;
}

} // namespace potential::fields
