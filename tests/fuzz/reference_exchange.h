#pragma once

// A second walk of the save exchange, written from the rules: the eleven
// fields in the exchange order with their kinds and range checks, the first
// failing step and its message, and the parameter set the walk leaves.

#include "core/parameter_set.h"
#include "fields/field_id.h"
#include "fields/field_texts.h"
#include "fuzz_check.h"
#include "reference_rules.h"

#include <array>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace fuzz_reference {

using potential::fields::FieldId;

enum class FieldKind { Real, Text, Unsigned };

struct Field {
    FieldId id;
    FieldKind kind;
    std::string_view initialText; // what the dialog shows when it opens
    std::string_view option;      // potential-render's option for the field
};

// The exchange order, kinds, initial texts and options spelled out, not
// taken from the product's table; only the fields' names are the product's.
inline constexpr std::array<Field, 11> ExchangeOrder{{
    {FieldId::Top, FieldKind::Real, "2.1", "--top"},
    {FieldId::Left, FieldKind::Real, "-2.1", "--left"},
    {FieldId::Right, FieldKind::Real, "2.1", "--right"},
    {FieldId::Bottom, FieldKind::Real, "-2.1", "--bottom"},
    {FieldId::Zr, FieldKind::Text, "0", "--zr"},
    {FieldId::Zi, FieldKind::Text, "0", "--zi"},
    {FieldId::Cr, FieldKind::Text, "r", "--cr"},
    {FieldId::Ci, FieldKind::Text, "i", "--ci"},
    {FieldId::Radius, FieldKind::Real, "1000", "--radius"},     // then 2 <= Radius <= 1e9
    {FieldId::MaxIter, FieldKind::Unsigned, "96", "--maxiter"}, // then 4 <= MaxIter <= 32767
    {FieldId::Intensity, FieldKind::Real, "200", "--intensity"},
}};
inline constexpr FieldId RadiusId = FieldId::Radius;

inline double& RealMember(potential::ParameterSet& p, FieldId field)
{
    switch (field) {
    case FieldId::Top: return p.m_top;
    case FieldId::Left: return p.m_left;
    case FieldId::Right: return p.m_right;
    case FieldId::Bottom: return p.m_bottom;
    case FieldId::Radius: return p.m_radius;
    default: return p.m_intensity;
    }
}

inline std::string& TextMember(potential::ParameterSet& p, FieldId field)
{
    switch (field) {
    case FieldId::Zr: return p.m_source[0];
    case FieldId::Zi: return p.m_source[1];
    case FieldId::Cr: return p.m_source[2];
    default: return p.m_source[3];
    }
}

struct Expectation {
    potential::ParameterSet parameters;
    std::vector<FieldId> reads; // the fields the save looks at, in order
    const Field* failingField = nullptr;
    std::string message;
};

// Saves `texts` (one per field) over `previous`, stopping at the first
// failing step; later members keep their previous values.
inline Expectation WalkTheExchange(const potential::fields::FieldTexts& texts, const potential::ParameterSet& previous)
{
    Expectation e;
    e.parameters = previous;
    for (const Field& field : ExchangeOrder) {
        const std::string& text = texts.at(field.id);
        e.reads.push_back(field.id);
        if (field.kind == FieldKind::Text) {
            TextMember(e.parameters, field.id) = text;
        } else if (field.kind == FieldKind::Real) {
            const Recognised r = RecogniseRealField(text);
            if (!r.accepted) {
                e.failingField = &field;
                e.message = "Please enter a number.";
                break;
            }
            const double value = CorrectlyRounded(r);
            RealMember(e.parameters, field.id) = value;
            if (field.id == RadiusId && (value < 2.0 || value > 1e9)) {
                e.failingField = &field;
                e.message = "Please enter a number between 2 and 1000000000.";
                break;
            }
        } else {
            const RecognisedUnsigned r = RecogniseUnsignedField(text);
            if (!r.accepted) {
                e.failingField = &field;
                e.message = "Please enter a positive integer.";
                break;
            }
            e.parameters.m_maxIter = r.value;
            if (r.value < 4 || r.value > 32767) {
                e.failingField = &field;
                e.message = "Please enter an integer between 4 and 32767.";
                break;
            }
        }
    }
    return e;
}

inline void CheckSameParameters(const potential::ParameterSet& actual, const potential::ParameterSet& expected)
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

// What every accepted save guarantees, whatever the texts were.
inline void CheckAcceptedRanges(const potential::ParameterSet& p)
{
    Check(std::isnan(p.m_radius) || (p.m_radius >= 2.0 && p.m_radius <= 1e9), "an accepted Radius lies in [2, 1e9]");
    Check(p.m_maxIter >= 4 && p.m_maxIter <= 32767, "an accepted MaxIter lies in [4, 32767]");
}

} // namespace fuzz_reference
