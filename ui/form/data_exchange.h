#pragma once

#include "core/parameter_set.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace potential::form {

inline constexpr std::string_view NotANumberMessage = "Please enter a number.";
inline constexpr std::string_view NotAPositiveIntegerMessage = "Please enter a positive integer.";
// Range messages; "%1" and "%2" stand for the two bounds.
inline constexpr std::string_view RealRangeMessagePattern = "Please enter a number between %1 and %2.";
inline constexpr std::string_view UnsignedRangeMessagePattern = "Please enter an integer between %1 and %2.";

// Reads and writes the text of a field by control ID. The dialog backs it
// with its line edits; the command-line renderer with its options.
class FieldAccess {
public:
    virtual ~FieldAccess() = default;
    virtual std::string Text(int controlId) const = 0;
    virtual void SetText(int controlId, const std::string& text) = 0;
};

// Where a save stopped: the field to focus and the message to show.
struct ExchangeFailure {
    int controlId = 0;
    std::string message;
};

// One run of the exchange list in one direction. In the save direction the
// first failing step records its failure and every later step is skipped.
class DataExchange {
public:
    DataExchange(FieldAccess& fields, bool saveAndValidate)
        : m_fields(fields), m_saveAndValidate(saveAndValidate) {}

    bool SaveAndValidate() const { return m_saveAndValidate; }
    bool Failed() const { return m_failure.has_value(); }
    const std::optional<ExchangeFailure>& Failure() const { return m_failure; }

    // Field steps: record the field as the last one, then load or save it.
    void RealField(int controlId, double& value);
    void UnsignedField(int controlId, std::uint32_t& value);
    void TextField(int controlId, std::string& value);
    // Range checks (save direction only) on the value the previous step took.
    void RealRange(double value, double minimum, double maximum);
    void UnsignedRange(std::uint32_t value, std::uint32_t minimum, std::uint32_t maximum);

private:
    void Fail(std::string message);

    FieldAccess& m_fields;
    bool m_saveAndValidate;
    int m_lastField = 0;
    std::optional<ExchangeFailure> m_failure;
};

// The program's exchange list, in its fixed order: Top, Left, Right, Bottom,
// Zr, Zi, Cr, Ci, Radius (2 to 1e9), MaxIter (4 to 32767), Intensity.
void ExchangeParameters(DataExchange& exchange, ParameterSet& parameters);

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
// "Please enter a number between 2 and 1000000000." and the integer variant.
std::string RealRangeMessage(double minimum, double maximum);
std::string UnsignedRangeMessage(std::uint64_t minimum, std::uint64_t maximum);

} // namespace potential::form
