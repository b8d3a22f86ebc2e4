// The whole save exchange over eleven field texts taken from the input (split
// at '|'; missing texts keep the dialog's initial ones). The product must
// stop at the first failing step of the reference walk with that step's
// message, having saved every earlier member, read no later field and left
// later members alone.

#include "core/parameter_set.h"
#include "fuzz_check.h"
#include "reference_exchange.h"
#include "fields/data_exchange.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

using namespace fuzz_reference;

namespace {

// Fields that record every read and refuse to be written during a save.
class RecordingFields final : public potential::fields::FieldAccess {
public:
    explicit RecordingFields(potential::fields::FieldTexts texts) : m_texts(std::move(texts)) {}

    std::string Text(FieldId field) const override
    {
        m_reads.push_back(field);
        const auto found = m_texts.find(field);
        Check(found != m_texts.end(), "the exchange reads only the eleven fields");
        return found->second;
    }
    void SetText(FieldId, const std::string&) override { Fail("a save never writes a field"); }

    const std::vector<FieldId>& Reads() const { return m_reads; }

private:
    potential::fields::FieldTexts m_texts;
    mutable std::vector<FieldId> m_reads;
};

// What the parameter set held before this save: values no field text below
// is likely to give, so a stray write shows.
potential::ParameterSet PreviousParameters()
{
    potential::ParameterSet p;
    p.m_top = 111.25;
    p.m_left = -222.5;
    p.m_right = 333.75;
    p.m_bottom = -444.125;
    p.m_source = {"old zr", "old zi", "old cr", "old ci"};
    p.m_radius = 555.5;
    p.m_maxIter = 777;
    p.m_intensity = 888.0625;
    return p;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);

    potential::fields::FieldTexts texts;
    std::size_t start = 0;
    for (const Field& field : ExchangeOrder) {
        if (start > input.size()) {
            texts[field.id] = std::string(field.initialText);
            continue;
        }
        const std::size_t bar = input.find('|', start);
        const std::size_t end = bar == std::string_view::npos ? input.size() : bar;
        texts[field.id] = std::string(input.substr(start, end - start));
        start = end + 1;
    }

    const Expectation expected = WalkTheExchange(texts, PreviousParameters());

    RecordingFields fields(texts);
    potential::ParameterSet parameters = PreviousParameters();
    potential::fields::DataExchange exchange(fields, true);
    potential::fields::ExchangeParameters(exchange, parameters);

    Check(exchange.Failed() == (expected.failingField != nullptr),
          "fails exactly when a step of the exchange list fails");
    Check(fields.Reads() == expected.reads, "reads the fields in the exchange order, none after the failing one");
    CheckSameParameters(parameters, expected.parameters);
    if (expected.failingField) {
        Check(exchange.Failure()->field == expected.failingField->id, "names the first failing field");
        Check(exchange.Failure()->message == expected.message, "shows that step's message");
    } else {
        CheckAcceptedRanges(parameters);
    }
    return 0;
}
