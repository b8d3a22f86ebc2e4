/*
 * Turns query arguments into a view: field texts by control id, the parameters and sources they
 * stand for, and canonical texts. ParseViewRequest sorts the arguments into fields and extras,
 * then hands the view to ResolveView, which settles an automatic intensity, converts the texts and
 * derives the canonical form. Different spellings of one number can thus end in the same canonical
 * text. Errors come back as messages, and the first one ends the work.
 */
#include "serve/view_request.h"

#include "core/number_text.h"
#include "core/pixel_pipeline.h"
#include "picture/auto_intensity.h"
#include "picture/option_fields.h"
#include "picture/quoted_text.h"
#include "ui/form/control_ids.h"
#include "ui/form/field_table.h"

#include <algorithm>
#include <bit>
#include <charconv>

namespace potential::serve {

namespace {

// The picture an automatic intensity is chosen from: the one tile of level 0.
constexpr picture::ImageSize ViewSampleSize{256, 256};

std::string ShortestText(double value)
{
    char digits[32];
    const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, value);
    (void)ec; // 32 characters hold the shortest form of every double
    return std::string(digits, end);
}

// A source that follows the pixel is written as its letter; only a fixed one has a number worth
// writing.
std::string SourceText(const Source& source)
{
    switch (source.kind) {
    case SourceKind::Real: return "r";
    case SourceKind::Imag: return "i";
    case SourceKind::Fixed: break;
    }
    return ShortestText(source.value);
}

// Comparing bits tells 0.0 from -0.0, which == would call equal, and lets a NaN match itself.
bool SameDouble(double a, double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); }

// The value counts only for fixed sources; for the other kinds a difference in it is ignored.
bool SameSource(const Source& a, const Source& b)
{
    return a.kind == b.kind && (a.kind != SourceKind::Fixed || SameDouble(a.value, b.value));
}

// Whether two views render and shade every pixel alike.
bool SameView(const ParameterSet& a, const std::array<Source, SourceCount>& aSources, const ParameterSet& b,
              const std::array<Source, SourceCount>& bSources)
{
    for (int i = 0; i < SourceCount; ++i) {
        if (!SameSource(aSources[i], bSources[i]))
            return false;
    }
    return SameDouble(a.m_top, b.m_top) && SameDouble(a.m_left, b.m_left) && SameDouble(a.m_right, b.m_right) &&
           SameDouble(a.m_bottom, b.m_bottom) && SameDouble(a.m_radius, b.m_radius) &&
           a.m_maxIter == b.m_maxIter && SameDouble(a.m_intensity, b.m_intensity);
}

} // namespace

// The four source fields are written from the classified sources, not from the parameters, so the
// sources passed in must belong to those parameters.
std::map<int, std::string> CanonicalFieldTexts(const ParameterSet& parameters,
                                               const std::array<Source, SourceCount>& sources)
{
    return {
        {form::IDC_TOP, ShortestText(parameters.m_top)},
        {form::IDC_LEFT, ShortestText(parameters.m_left)},
        {form::IDC_RIGHT, ShortestText(parameters.m_right)},
        {form::IDC_BOTTOM, ShortestText(parameters.m_bottom)},
        {form::IDC_ZR, SourceText(sources[SourceZr])},
        {form::IDC_ZI, SourceText(sources[SourceZi])},
        {form::IDC_CR, SourceText(sources[SourceCr])},
        {form::IDC_CI, SourceText(sources[SourceCi])},
        {form::IDC_RADIUS, ShortestText(parameters.m_radius)},
        {form::IDC_MAXITER, IntegerText(parameters.m_maxIter)},
        {form::IDC_INTENSITY, ShortestText(parameters.m_intensity)},
    };
}

// On failure the extras may already hold entries from arguments before the bad one, so callers
// should use them only on success.
Parsed<ViewRequest> ParseViewRequest(const QueryArguments& arguments, const std::vector<std::string_view>& extraNames,
                                     std::map<std::string, std::string>& extras)
{
    Parsed<ViewRequest> parsed;
    ViewRequest view;
    const auto fail = [&parsed](std::string message) {
        parsed.error.message = std::move(message);
        return parsed;
    };
    for (const auto& [name, text] : arguments) {
        const form::FieldEntry* field = form::FindFieldByOption(name);
        const bool extra = std::find(extraNames.begin(), extraNames.end(), name) != extraNames.end();
        if (!field && !extra)
            return fail("unknown parameter " + picture::QuotedText(name));
        // emplace doesn't overwrite, and its second result is false when the key is already there,
        // which is how a repeat shows. A name that is both a field and an extra goes to the field.
        const bool repeated = field ? !view.fieldTexts.emplace(field->controlId, text).second
                                    : !extras.emplace(name, text).second;
        if (repeated)
            return fail("--" + name + ": given more than once");
    }
    if (auto error = ResolveView(view))
        return fail(error->message);
    parsed.value = std::move(view);
    return parsed;
}

std::optional<RequestError> ResolveView(ViewRequest& view)
{
    // "auto" is chosen once for the view, from the picture of its level 0,
    // so every tile of every level shades alike and the tiles join.
    const picture::AutoIntensity chosen = picture::ResolveAutoIntensity(view.fieldTexts, ViewSampleSize);
    if (chosen.error)
        return RequestError{chosen.error->option + ": " + chosen.error->message};
    const picture::SavedFields saved = picture::SaveFieldTexts(view.fieldTexts);
    if (saved.error)
        return RequestError{saved.error->option + ": " + saved.error->message};
    // Both error returns come before this point, so a failed call leaves the parameters, sources
    // and canonical texts untouched. The sources are classified from the parameters just stored,
    // so the order of these two lines matters.
    view.parameters = saved.parameters;
    view.sources = ClassifySources(view.parameters);

    // The shortest texts nearly always save back to the same view; where a
    // field's length limit cuts one short, the texts as given stay.
    std::map<int, std::string> canonical = CanonicalFieldTexts(view.parameters, view.sources);
    // Tests the round trip: the canonical texts go through the same conversion as the request's
    // own and must give back the same view bit for bit. A text that is cut or refused on the way
    // leads to the fallback.
    const picture::SavedFields again = picture::SaveFieldTexts(canonical);
    if (!again.error && SameView(again.parameters, ClassifySources(again.parameters), view.parameters, view.sources)) {
        view.canonicalTexts = std::move(canonical);
    } else {
        // The initial texts supply the fields the request left out, and the given texts then
        // replace theirs. In this case two spellings of one number stay different.
        view.canonicalTexts = picture::InitialFieldTexts();
        for (const auto& [controlId, text] : view.fieldTexts)
            view.canonicalTexts[controlId] = text;
    }
    return std::nullopt;
}

} // namespace potential::serve
