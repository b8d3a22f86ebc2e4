#pragma once

#include "core/parameter_set.h"
#include "fields/field_id.h"
#include "fields/field_messages.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace potential::fields {

// Reads and writes the text of a field. The dialog backs it with its line
// edits; the programs with the texts they were given.
class FieldAccess {
public:
    virtual ~FieldAccess() = default;
    virtual std::string Text(FieldId field) const = 0;
    virtual void SetText(FieldId field, const std::string& text) = 0;
};

// Where a save stopped: the field to focus and the message to show.
struct ExchangeFailure {
    FieldId field = FieldId::Top;
    std::string message;
};

// One run of the exchange list in one direction. In the save direction the
// first failing step records its failure and every later step is skipped.
class DataExchange {
public:
    DataExchange(FieldAccess& fields, bool saveAndValidate) : m_fields(fields), m_saveAndValidate(saveAndValidate) {}

    bool SaveAndValidate() const { return m_saveAndValidate; }
    bool Failed() const { return m_failure.has_value(); }
    const std::optional<ExchangeFailure>& Failure() const { return m_failure; }

    // Field steps: record the field as the last one, then load or save it.
    void RealField(FieldId field, double& value);
    void UnsignedField(FieldId field, std::uint32_t& value);
    void TextField(FieldId field, std::string& value);
    // Range checks (save direction only) on the value the previous step took.
    void RealRange(double value, double minimum, double maximum);
    void UnsignedRange(std::uint32_t value, std::uint32_t minimum, std::uint32_t maximum);

private:
    // The one shape of a field step: load formats the value into the text;
    // save scans the text into the value or fails with the scan's message.
    template <class Value, class Scan, class Format>
    void Field(FieldId field, Value& value, Scan scan, Format format, std::string_view message);
    void Fail(std::string message);

    FieldAccess& m_fields;
    bool m_saveAndValidate;
    FieldId m_lastField = FieldId::Top;
    std::optional<ExchangeFailure> m_failure;
};

inline constexpr double RadiusMinimum = 2.0;
inline constexpr double RadiusMaximum = 1000000000.0;
inline constexpr std::uint32_t MaxIterMinimum = 4;
inline constexpr std::uint32_t MaxIterMaximum = 32767;

// The program's exchange list, in its fixed order: Top, Left, Right, Bottom,
// Zr, Zi, Cr, Ci, Radius (2 to 1e9), MaxIter (4 to 32767), Intensity. The
// steps are any type with DataExchange's step functions, so that whatever
// walks every field with its member (ShortestFieldTexts) follows this one
// list.
template <class Steps>
void ExchangeParameters(Steps& exchange, ParameterSet& parameters)
{
    // The order decides which message a user sees when several fields are
    // wrong; it is not the tab order (Bottom comes before the sources here).
    exchange.RealField(FieldId::Top, parameters.m_top);
    exchange.RealField(FieldId::Left, parameters.m_left);
    exchange.RealField(FieldId::Right, parameters.m_right);
    exchange.RealField(FieldId::Bottom, parameters.m_bottom);
    exchange.TextField(FieldId::Zr, parameters.m_source[SourceZr]);
    exchange.TextField(FieldId::Zi, parameters.m_source[SourceZi]);
    exchange.TextField(FieldId::Cr, parameters.m_source[SourceCr]);
    exchange.TextField(FieldId::Ci, parameters.m_source[SourceCi]);
    exchange.RealField(FieldId::Radius, parameters.m_radius);
    exchange.RealRange(parameters.m_radius, RadiusMinimum, RadiusMaximum);
    exchange.UnsignedField(FieldId::MaxIter, parameters.m_maxIter);
    exchange.UnsignedRange(parameters.m_maxIter, MaxIterMinimum, MaxIterMaximum);
    exchange.RealField(FieldId::Intensity, parameters.m_intensity);
}

// Real-field scan of the first 399 characters: white space, an optional sign,
// digits with an optional "." and more digits, then (after at least one digit)
// "e" or "E", an optional sign and any number of digits; at most 349
// characters after the sign; the rest is ignored. Nearest double, +-inf on
// overflow, -0 for "-0". nullopt when the mantissa has no digit.
std::optional<double> ScanRealField(std::string_view text);
// Unsigned-field scan of the first 63 characters: white space, an optional
// "+" or "-", digits accumulated modulo 2^32 ("-" negates modulo 2^32); the
// rest is ignored. nullopt without a digit.
std::optional<std::uint32_t> ScanUnsignedField(std::string_view text);
// "%.15g" in the C locale ("inf", "-inf", "nan", "-nan" included) and plain
// unsigned decimal, independent of the process locale.
std::string FormatRealField(double value);
std::string FormatUnsignedField(std::uint64_t value);

} // namespace potential::fields
