#include "fields/resolved_view.h"

#include "core/number_text.h"
#include "fields/auto_iteration_limit.h"
#include "fields/data_exchange.h"
#include "fields/outside_texts.h"

#include <bit>
#include <cstdint>

namespace potential::fields {

namespace {

bool SameDouble(double a, double b)
{
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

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
           SameDouble(a.m_bottom, b.m_bottom) && SameDouble(a.m_radius, b.m_radius) && a.m_maxIter == b.m_maxIter &&
           SameDouble(a.m_intensity, b.m_intensity);
}

} // namespace

ViewResolution ResolveView(const FieldTexts& given, const PictureWindow& sampleWindow, RecordedTexts recorded,
                           AutoIntensityCache& intensities)
{
    ViewResolution resolution;
    ResolvedView view;
    view.texts = InitialFieldTexts();
    for (const auto& [field, text] : given)
        view.texts[field] = text;

    std::string& intensityText = view.texts[FieldId::Intensity];
    view.intensity.asked = intensityText == AutoIntensityText;
    // The sample reads no intensity: the other fields are saved with the
    // initial one, which the intensity step, last and unchecked, cannot reject.
    if (view.intensity.asked)
        intensityText = InitialFieldTexts().at(FieldId::Intensity);
    // Saved as the largest limit, which the intensity sample then uses.
    std::string& maxIterText = view.texts[FieldId::MaxIter];
    view.iterationLimitAsked = maxIterText == AutoIterationLimitText;
    if (view.iterationLimitAsked)
        maxIterText = IntegerText(MaxIterMaximum);
    SavedFields saved = SaveFieldTexts(view.texts);
    if (saved.error) {
        resolution.error = std::move(saved.error);
        return resolution;
    }
    view.parameters = std::move(saved.parameters);
    view.sources = ClassifySources(view.parameters);
    if (view.intensity.asked) {
        view.intensity.chosen = intensities.Intensity(view.parameters, view.sources, sampleWindow);
        if (view.intensity.chosen) {
            // The shortest text reads back as exactly this double, so the
            // parameters are what saving the recorded text gives.
            intensityText = ShortestRealText(*view.intensity.chosen);
            view.parameters.m_intensity = *view.intensity.chosen;
        }
    }
    if (view.iterationLimitAsked) {
        view.parameters.m_maxIter = AutoIterationLimit(view.parameters.m_intensity, view.parameters.m_radius);
        maxIterText = IntegerText(view.parameters.m_maxIter);
    }

    if (recorded == RecordedTexts::Shortest) {
        FieldTexts shortest = ShortestFieldTexts(view.parameters);
        const SavedFields again = SaveFieldTexts(shortest);
        const bool savesBack = !again.error && SameView(again.parameters, ClassifySources(again.parameters),
                                                        view.parameters, view.sources);
        if (savesBack)
            view.texts = std::move(shortest);
    }
    resolution.view = std::move(view);
    return resolution;
}

} // namespace potential::fields
