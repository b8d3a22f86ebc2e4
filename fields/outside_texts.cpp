#include "fields/outside_texts.h"

#include "core/number_text.h"
#include "fields/field_table.h"

namespace potential::fields {

std::string FieldOptionName(FieldId field)
{
    return std::string(FieldOptionPrefix) + std::string(FieldOf(field).option);
}

std::optional<std::string> CheckFieldTextLengths(const FieldTexts& texts, std::string_view optionPrefix)
{
    for (const auto& [field, text] : texts) {
        if (text.size() > MostFieldTextBytes)
            return std::string(optionPrefix) + std::string(FieldOf(field).option) + ": a field text has at most " +
                   IntegerText(MostFieldTextBytes) + " bytes";
    }
    return std::nullopt;
}

} // namespace potential::fields
