// A query's name=value pairs of any bytes (the input split at NUL bytes into
// name, value, name, value...), as the HTTP layer hands them over decoded.
// Read again plainly: any name but a field's or size/crop is refused, as is
// a name given twice, in the order given; then the reference walk of the
// save exchange says which field fails with which message, or what every
// parameter is. An accepted view's recorded texts save back to exactly its
// parameters, so its key stands for nothing else.

#include "core/parameter_set.h"
#include "core/pixel_pipeline.h"
#include "fields/field_texts.h"
#include "fields/outside_texts.h"
#include "fuzz_check.h"
#include "reference_exchange.h"
#include "serve/view_request.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

using namespace fuzz_reference;

namespace {

// Whether a text holds a control character: below U+0020, U+007F, or one
// of U+0080 to U+009F, which UTF-8 writes as C2 80 to C2 9F.
bool HoldsControlCharacter(std::string_view text)
{
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x20 || byte == 0x7F)
            return true;
        if (byte == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
            static_cast<unsigned char>(text[i + 1]) <= 0x9F)
            return true;
    }
    return false;
}

const Field* FieldNamed(std::string_view name)
{
    for (const Field& field : ExchangeOrder) {
        if (field.option.substr(2) == name)
            return &field;
    }
    return nullptr;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    potential::serve::QueryArguments arguments;
    for (std::size_t start = 0; start <= input.size();) {
        const std::size_t nul = std::min(input.find('\0', start), input.size());
        const std::size_t valueEnd = nul == input.size() ? nul : std::min(input.find('\0', nul + 1), input.size());
        arguments.emplace_back(std::string(input.substr(start, nul - start)),
                               nul == input.size() ? std::string()
                                                   : std::string(input.substr(nul + 1, valueEnd - nul - 1)));
        start = valueEnd + 1;
    }

    // The names, in order.
    std::set<std::string> seen;
    std::string nameError;
    potential::fields::FieldTexts texts;
    for (const Field& field : ExchangeOrder)
        texts[field.id] = std::string(field.initialText);
    bool longText = false;
    for (const auto& [name, value] : arguments) {
        const Field* field = FieldNamed(name);
        if (!field && name != "size" && name != "crop") {
            nameError = "unknown parameter '";
            break;
        }
        if (!seen.insert(name).second) {
            nameError = "--" + name + ": given more than once";
            break;
        }
        if (field)
            texts[field->id] = value;
        // Refused by the rules for texts from outside, before any field's.
        longText = longText ||
                   (field && (value.size() > potential::fields::MostFieldTextBytes || HoldsControlCharacter(value)));
    }
    // Choosing an intensity renders a sample: too slow to fuzz, and held to
    // its own tests.
    if (nameError.empty() && texts.at(FieldId::Intensity) == potential::fields::AutoIntensityText)
        return 0;

    std::map<std::string, std::string> extras;
    const auto parsed = potential::serve::ParseViewRequest(arguments, {"size", "crop"}, extras);
    if (!nameError.empty()) {
        Check(!parsed.value, "an unknown or repeated name is refused");
        Check(parsed.error.message.starts_with(nameError), "the message of the first name at fault");
        return 0;
    }
    const Expectation expected = WalkTheExchange(texts, potential::ParameterSet{});
    if (expected.failingField) {
        Check(!parsed.value, "refused when a field fails");
        // A text too long or holding a control character may be refused
        // first, by the rules for texts from outside.
        Check(longText || parsed.error.message == std::string(expected.failingField->option) + ": " + expected.message,
              "the first failing field's option and message");
        return 0;
    }
    if (!parsed.value) {
        Check(longText, "refused only for a field, a text too long or a control character");
        return 0;
    }
    Check(extras.size() == seen.count("size") + seen.count("crop"), "size and crop are handed on");
    CheckSameParameters(parsed.value->parameters, expected.parameters);
    CheckAcceptedRanges(parsed.value->parameters);
    // The recorded texts may spell a source otherwise ("R" as "r"); what
    // they save to draws every pixel alike.
    const potential::fields::SavedFields again = potential::fields::SaveFieldTexts(parsed.value->texts);
    Check(!again.error, "the recorded texts save");
    potential::ParameterSet numbers = again.parameters;
    numbers.m_source = parsed.value->parameters.m_source;
    CheckSameParameters(numbers, parsed.value->parameters);
    const auto sources = potential::ClassifySources(again.parameters);
    for (std::size_t i = 0; i < sources.size(); ++i) {
        const potential::Source& a = sources[i];
        const potential::Source& b = parsed.value->sources[i];
        Check(a.kind == b.kind, "the recorded sources are of the same kinds");
        if (a.kind == potential::SourceKind::Fixed)
            CheckSameDouble(a.value, b.value, "a recorded fixed source");
    }
    return 0;
}
