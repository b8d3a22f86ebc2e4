/*
 * Runs the dialog's field exchange on a map of texts, in both directions: loading writes the
 * built-in parameters out as texts, saving scans texts back into parameters. Saving starts from a
 * fresh load, so a caller need give only the fields that differ.
 */
#include "picture/option_fields.h"

#include "render/command_line.h"
#include "ui/form/field_table.h"

namespace potential::picture {

std::string OptionFields::Text(int controlId) const
{
    // A control without a text reads as empty and is not added to the map.
    const auto found = m_texts.find(controlId);
    return found == m_texts.end() ? std::string() : found->second;
}

void OptionFields::SetText(int controlId, const std::string& text)
{
    m_texts[controlId] = text;
}

std::map<int, std::string> InitialFieldTexts()
{
    OptionFields fields;
    ParameterSet defaults;
    form::DataExchange load(fields, false);
    form::ExchangeParameters(load, defaults);

    std::map<int, std::string> texts;
    for (const form::FieldEntry& field : form::FieldTable)
        texts[field.controlId] = fields.Text(field.controlId);
    return texts;
}

SavedFields SaveFieldTexts(const std::map<int, std::string>& givenTexts)
{
    OptionFields fields;
    for (const auto& [controlId, text] : InitialFieldTexts())
        fields.SetText(controlId, text);
    for (const auto& [controlId, text] : givenTexts)
        fields.SetText(controlId, text);

    SavedFields saved;
    form::DataExchange save(fields, true);
    form::ExchangeParameters(save, saved.parameters);
    // The parameters are returned even then, so a caller must look at the error first.
    if (const auto& failure = save.Failure())
        saved.error = FieldError{FieldOptionName(failure->controlId), failure->message};
    return saved;
}

} // namespace potential::picture
