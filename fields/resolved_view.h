#pragma once

#include "core/parameter_set.h"
#include "core/pixel_pipeline.h"
#include "core/source.h"
#include "fields/auto_intensity_cache.h"
#include "fields/field_texts.h"

#include <array>
#include <optional>

namespace potential::fields {

// What an intensity of AutoIntensityText came to.
struct AutoIntensity {
    bool asked = false;           // the intensity text was AutoIntensityText
    std::optional<double> chosen; // what was chosen; nothing when no sampled pixel escaped
};

// Which texts a resolved view records.
enum class RecordedTexts {
    // The texts as given (over the initial ones), "auto" replaced by its number.
    AsGiven,
    // The shortest texts of the parameters (ShortestFieldTexts), so that
    // "1e3" and "1000" make the same bytes; where they would not save back
    // to the same view (an infinity's text, "inf", is no number to the
    // scans), the texts as given.
    Shortest,
};

// A view once its field texts have been through the field rules: everything
// a picture, a tile or a frame of it needs, and nothing to read again.
struct ResolvedView {
    ParameterSet parameters;
    std::array<Source, SourceCount> sources;
    AutoIntensity intensity;
    // The MaxIter text was AutoIterationLimitText: the limit is
    // AutoIterationLimit of the intensity (chosen or given).
    bool iterationLimitAsked = false;
    // The texts the picture records and a request's key is made of: one per field.
    FieldTexts texts;
};

struct ViewResolution {
    std::optional<ResolvedView> view;
    std::optional<FieldError> error; // the first field the save exchange rejected
};

// Resolves a view once: the given texts over the initial ones through the
// dialog's save exchange; where the intensity text is AutoIntensityText, the
// intensity ChooseIntensity gives for the picture the sample window belongs
// to (by the cache, so once per view), recorded as its shortest text, or the
// field's initial text when no sampled pixel escapes. Where the MaxIter
// text is AutoIterationLimitText, the intensity is chosen at limit 32767 and
// the limit is AutoIterationLimit of the intensity, recorded as its
// integer text: the picture of limit 32767, never dearer. The other fields are
// saved first, so a field that the exchange rejects is the one reported,
// "auto" or not.
ViewResolution ResolveView(const FieldTexts& given, const PictureWindow& sampleWindow,
                           RecordedTexts recorded = RecordedTexts::AsGiven,
                           AutoIntensityCache& intensities = SharedAutoIntensityCache());

} // namespace potential::fields
