// The whole save exchange over eleven field texts taken from the input (split
// at '|'; missing texts keep the dialog's initial ones). A second walk of the
// exchange list, written here from the rules, says which step must fail
// first; the product must stop there with that step's message, having saved
// every earlier member, read no later field and left later members alone.

#include "core/parameter_set.h"
#include "fuzz_check.h"
#include "reference_rules.h"
#include "ui/form/data_exchange.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

using namespace fuzz_reference;

namespace {

enum class FieldKind { Real, Text, Unsigned };

struct Field {
    int controlId;
    FieldKind kind;
    std::string_view initialText;
};

// The exchange order with the control IDs spelled out, not taken from the
// product's headers.
constexpr std::array<Field, 11> ExchangeOrder{{
    {1001, FieldKind::Real, "2.1"},     // Top
    {1000, FieldKind::Real, "-2.1"},    // Left
    {1002, FieldKind::Real, "2.1"},     // Right
    {1003, FieldKind::Real, "-2.1"},    // Bottom
    {1008, FieldKind::Text, "0"},       // Zr
    {1009, FieldKind::Text, "0"},       // Zi
    {1004, FieldKind::Text, "r"},       // Cr
    {1005, FieldKind::Text, "i"},       // Ci
    {1010, FieldKind::Real, "1000"},    // Radius, then its range check
    {1011, FieldKind::Unsigned, "96"},  // MaxIter, then its range check
    {1013, FieldKind::Real, "200"},     // Intensity
}};
constexpr int RadiusId = 1010;

// Fields that record every read and refuse to be written during a save.
class RecordingFields final : public potential::form::FieldAccess {
public:
    explicit RecordingFields(std::map<int, std::string> texts) : m_texts(std::move(texts)) {}

    std::string Text(int controlId) const override
    {
        m_reads.push_back(controlId);
        const auto found = m_texts.find(controlId);
        Check(found != m_texts.end(), "the exchange reads only the eleven fields");
        return found->second;
    }
    void SetText(int, const std::string&) override { Fail("a save never writes a field"); }

    const std::vector<int>& Reads() const { return m_reads; }

private:
    std::map<int, std::string> m_texts;
    mutable std::vector<int> m_reads;
};

// What the parameter set held before this save: values no field text below
// can be mistaken for, so a stray write shows.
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

double& RealMember(potential::ParameterSet& p, int controlId)
{
    switch (controlId) {
    case 1001: return p.m_top;
    case 1000: return p.m_left;
    case 1002: return p.m_right;
    case 1003: return p.m_bottom;
    case 1010: return p.m_radius;
    default: return p.m_intensity;
    }
}

std::string& TextMember(potential::ParameterSet& p, int controlId)
{
    switch (controlId) {
    case 1008: return p.m_source[0];
    case 1009: return p.m_source[1];
    case 1004: return p.m_source[2];
    default: return p.m_source[3];
    }
}

struct Expectation {
    potential::ParameterSet parameters;
    std::vector<int> reads;
    bool failed = false;
    int failingControl = 0;
    std::string message;
};

Expectation WalkTheExchange(const std::map<int, std::string>& texts)
{
    Expectation e;
    e.parameters = PreviousParameters();
    auto fail = [&e](int controlId, std::string message) {
        e.failed = true;
        e.failingControl = controlId;
        e.message = std::move(message);
    };
    for (const Field& field : ExchangeOrder) {
        const std::string& text = texts.at(field.controlId);
        e.reads.push_back(field.controlId);
        if (field.kind == FieldKind::Text) {
            TextMember(e.parameters, field.controlId) = text;
        } else if (field.kind == FieldKind::Real) {
            const Recognised r = RecogniseRealField(text);
            if (!r.accepted) {
                fail(field.controlId, "Please enter a number.");
                break;
            }
            const double value = CorrectlyRounded(r);
            RealMember(e.parameters, field.controlId) = value;
            if (field.controlId == RadiusId && (value < 2.0 || value > 1e9)) {
                fail(field.controlId, "Please enter a number between 2 and 1000000000.");
                break;
            }
        } else {
            const RecognisedUnsigned r = RecogniseUnsignedField(text);
            if (!r.accepted) {
                fail(field.controlId, "Please enter a positive integer.");
                break;
            }
            e.parameters.m_maxIter = r.value;
            if (r.value < 4 || r.value > 32767) {
                fail(field.controlId, "Please enter an integer between 4 and 32767.");
                break;
            }
        }
    }
    return e;
}

void CheckSameParameters(const potential::ParameterSet& actual, const potential::ParameterSet& expected)
{
    CheckSameDouble(actual.m_top, expected.m_top, "Top");
    CheckSameDouble(actual.m_left, expected.m_left, "Left");
    CheckSameDouble(actual.m_right, expected.m_right, "Right");
    CheckSameDouble(actual.m_bottom, expected.m_bottom, "Bottom");
    Check(actual.m_source == expected.m_source, "the four source texts");
    CheckSameDouble(actual.m_radius, expected.m_radius, "Radius");
    Check(actual.m_maxIter == expected.m_maxIter, "MaxIter");
    CheckSameDouble(actual.m_intensity, expected.m_intensity, "Intensity");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);

    std::map<int, std::string> texts;
    std::size_t start = 0;
    for (const Field& field : ExchangeOrder) {
        if (start > input.size()) {
            texts[field.controlId] = std::string(field.initialText);
            continue;
        }
        const std::size_t bar = input.find('|', start);
        const std::size_t end = bar == std::string_view::npos ? input.size() : bar;
        texts[field.controlId] = std::string(input.substr(start, end - start));
        start = end + 1;
    }

    const Expectation expected = WalkTheExchange(texts);

    RecordingFields fields(texts);
    potential::ParameterSet parameters = PreviousParameters();
    potential::form::DataExchange exchange(fields, true);
    potential::form::ExchangeParameters(exchange, parameters);

    Check(exchange.Failed() == expected.failed, "fails exactly when a step of the exchange list fails");
    Check(fields.Reads() == expected.reads, "reads the fields in the exchange order, none after the failing one");
    CheckSameParameters(parameters, expected.parameters);
    if (expected.failed) {
        Check(exchange.Failure()->controlId == expected.failingControl, "names the first failing field");
        Check(exchange.Failure()->message == expected.message, "shows that step's message");
    } else {
        Check(std::isnan(parameters.m_radius) || (parameters.m_radius >= 2.0 && parameters.m_radius <= 1e9),
              "an accepted Radius lies in [2, 1e9]");
        Check(parameters.m_maxIter >= 4 && parameters.m_maxIter <= 32767, "an accepted MaxIter lies in [4, 32767]");
    }
    return 0;
}
