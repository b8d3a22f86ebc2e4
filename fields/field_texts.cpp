#include "fields/field_texts.h"

#include "core/number_text.h"
#include "core/source.h"
#include "fields/data_exchange.h"
#include "fields/outside_texts.h"

namespace potential::fields {

namespace {

// The fields as plain texts: what the programs were given, in place of line edits.
class TextFields final : public FieldAccess {
public:
    explicit TextFields(FieldTexts texts) : m_texts(std::move(texts)) {}

    std::string Text(FieldId field) const override
    {
        const auto found = m_texts.find(field);
        return found == m_texts.end() ? std::string() : found->second;
    }
    void SetText(FieldId field, const std::string& text) override { m_texts[field] = text; }

    const FieldTexts& Texts() const { return m_texts; }

private:
    FieldTexts m_texts;
};

// The exchange list's walk that writes each member's shortest text.
class ShortestTexts {
public:
    void RealField(FieldId field, double& value) { texts[field] = ShortestRealText(value); }
    void UnsignedField(FieldId field, std::uint32_t& value) { texts[field] = IntegerText(value); }
    void TextField(FieldId field, std::string& value)
    {
        const Source source = ClassifySource(value);
        switch (source.kind) {
        case SourceKind::Real: texts[field] = "r"; return;
        case SourceKind::Imag: texts[field] = "i"; return;
        case SourceKind::Fixed: break;
        }
        texts[field] = ShortestRealText(source.value);
    }
    void RealRange(double, double, double) {}
    void UnsignedRange(std::uint32_t, std::uint32_t, std::uint32_t) {}

    FieldTexts texts;
};

FieldTexts LoadedTexts()
{
    TextFields fields({});
    ParameterSet defaults;
    DataExchange load(fields, false);
    ExchangeParameters(load, defaults);
    return fields.Texts();
}

} // namespace

const FieldTexts& InitialFieldTexts()
{
    static const FieldTexts initial = LoadedTexts();
    return initial;
}

SavedFields SaveFieldTexts(const FieldTexts& givenTexts)
{
    TextFields fields(InitialFieldTexts());
    for (const auto& [field, text] : givenTexts)
        fields.SetText(field, text);

    SavedFields saved;
    DataExchange save(fields, true);
    ExchangeParameters(save, saved.parameters);
    if (const auto& failure = save.Failure())
        saved.error = FieldError{FieldOptionName(failure->field), failure->message};
    return saved;
}

FieldTexts ShortestFieldTexts(const ParameterSet& parameters)
{
    ShortestTexts walk;
    ParameterSet copy = parameters;
    ExchangeParameters(walk, copy);
    return std::move(walk.texts);
}

} // namespace potential::fields
