#include "fields/data_exchange.h"

#include <utility>

namespace potential::fields {

template <class Value, class Scan, class Format>
void DataExchange::Field(FieldId field, Value& value, Scan scan, Format format, std::string_view message)
{
    if (Failed())
        return;
    m_lastField = field;
    if (!m_saveAndValidate) {
        m_fields.SetText(field, format(value));
        return;
    }
    if (auto scanned = scan(m_fields.Text(field)))
        value = std::move(*scanned);
    else
        Fail(std::string(message));
}

void DataExchange::RealField(FieldId field, double& value)
{
    Field(field, value, ScanRealField, FormatRealField, NotANumberMessage);
}

void DataExchange::UnsignedField(FieldId field, std::uint32_t& value)
{
    Field(field, value, ScanUnsignedField, FormatUnsignedField, NotAPositiveIntegerMessage);
}

void DataExchange::TextField(FieldId field, std::string& value)
{
    // A text field takes its whole text as it stands and never fails.
    Field(
        field, value, [](std::string text) { return std::optional<std::string>(std::move(text)); },
        [](const std::string& text) { return text; }, {});
}

void DataExchange::RealRange(double value, double minimum, double maximum)
{
    if (Failed() || !m_saveAndValidate)
        return;
    // Written as two comparisons so that a NaN, which fails both, passes.
    if (value < minimum || value > maximum)
        Fail(RealRangeMessage(minimum, maximum));
}

void DataExchange::UnsignedRange(std::uint32_t value, std::uint32_t minimum, std::uint32_t maximum)
{
    if (Failed() || !m_saveAndValidate)
        return;
    if (value < minimum || value > maximum)
        Fail(UnsignedRangeMessage(minimum, maximum));
}

void DataExchange::Fail(std::string message)
{
    m_failure = ExchangeFailure{m_lastField, std::move(message)};
}

} // namespace potential::fields
