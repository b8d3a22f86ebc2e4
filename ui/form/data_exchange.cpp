/*
 * Moves values between dialog fields and a ParameterSet through one list of calls that serves both
 * directions: m_saveAndValidate selects reading texts into values, otherwise values are written
 * out as texts. The first failure is kept with its control, and later calls then return at once,
 * so a pass reports one error. Range checks take no control ID and must directly follow the call
 * for their field.
 */
#include "data_exchange.h"

#include "control_ids.h"

#include <utility>

namespace potential::form {

namespace {

// Both ends of each range are accepted: a MaxIter of 4 or 32767 passes, 3 or 32768 fails.
constexpr double RadiusMinimum = 2.0;
constexpr double RadiusMaximum = 1000000000.0;
constexpr std::uint32_t MaxIterMinimum = 4;
constexpr std::uint32_t MaxIterMaximum = 32767;

} // namespace

void DataExchange::RealField(int controlId, double& value)
{
    if (Failed())
        return;
    // Recorded before scanning, so that a failure here or in a following range check names this
    // control.
    m_lastField = controlId;
    if (!m_saveAndValidate) {
        m_fields.SetText(controlId, FormatRealField(value));
        return;
    }
    // Text that does not scan leaves the value as it was.
    if (const auto scanned = ScanRealField(m_fields.Text(controlId)))
        value = *scanned;
    else
        Fail(std::string(NotANumberMessage));
}

void DataExchange::UnsignedField(int controlId, std::uint32_t& value)
{
    if (Failed())
        return;
    m_lastField = controlId;
    if (!m_saveAndValidate) {
        m_fields.SetText(controlId, FormatUnsignedField(value));
        return;
    }
    if (const auto scanned = ScanUnsignedField(m_fields.Text(controlId)))
        value = *scanned;
    else
        Fail(std::string(NotAPositiveIntegerMessage));
}

void DataExchange::TextField(int controlId, std::string& value)
{
    if (Failed())
        return;
    m_lastField = controlId;
    // Text is copied as it stands, so this step cannot fail; nothing here judges its content.
    if (m_saveAndValidate)
        value = m_fields.Text(controlId);
    else
        m_fields.SetText(controlId, value);
}

void DataExchange::RealRange(double value, double minimum, double maximum)
{
    // Values on their way out to the fields are not checked.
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

// A failed pass can leave parameters partly updated. With a radius of 1, the edges, the sources
// and the 1 itself are already stored when the range check fails, while MaxIter and Intensity keep
// their old values.
void ExchangeParameters(DataExchange& exchange, ParameterSet& parameters)
{
    // The order decides which message a user sees when several fields are
    // wrong; it is not the tab order (Bottom comes before the sources here).
    exchange.RealField(IDC_TOP, parameters.m_top);
    exchange.RealField(IDC_LEFT, parameters.m_left);
    exchange.RealField(IDC_RIGHT, parameters.m_right);
    exchange.RealField(IDC_BOTTOM, parameters.m_bottom);
    exchange.TextField(IDC_ZR, parameters.m_source[SourceZr]);
    exchange.TextField(IDC_ZI, parameters.m_source[SourceZi]);
    exchange.TextField(IDC_CR, parameters.m_source[SourceCr]);
    exchange.TextField(IDC_CI, parameters.m_source[SourceCi]);
    exchange.RealField(IDC_RADIUS, parameters.m_radius);
    exchange.RealRange(parameters.m_radius, RadiusMinimum, RadiusMaximum);
    exchange.UnsignedField(IDC_MAXITER, parameters.m_maxIter);
    exchange.UnsignedRange(parameters.m_maxIter, MaxIterMinimum, MaxIterMaximum);
    exchange.RealField(IDC_INTENSITY, parameters.m_intensity);
}

} // namespace potential::form
