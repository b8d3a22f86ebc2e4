/*
 * Replaces the automatic intensity request with a concrete number, by passing the remaining fields
 * through the save exchange and sampling the pixel pipeline built from them.
 */
#include "picture/auto_intensity.h"

#include "core/intensity_choice.h"
#include "core/number_text.h"
#include "core/pixel_pipeline.h"
#include "ui/form/control_ids.h"

namespace potential::picture {

AutoIntensity ResolveAutoIntensity(std::map<int, std::string>& fieldTexts, ImageSize size)
{
    AutoIntensity result;
    const auto intensity = fieldTexts.find(form::IDC_INTENSITY);
    // A missing field counts as not asked, just like any other text.
    if (intensity == fieldTexts.end() || intensity->second != AutoIntensityText)
        return result;
    result.asked = true;

    // The other fields as the picture takes them; the sample reads no intensity.
    std::map<int, std::string> texts = fieldTexts;
    const std::string initialText = InitialFieldTexts().at(form::IDC_INTENSITY);
    texts[form::IDC_INTENSITY] = initialText;
    const SavedFields saved = SaveFieldTexts(texts);
    if (saved.error) {
        result.error = saved.error;
        return result;
    }
    result.chosen = ChooseIntensity(MakePixelPipeline(saved.parameters, size.width, size.height));
    // Only the copy was edited, so this iterator still points into the caller's map and the write
    // lands there.
    intensity->second = result.chosen ? ShortestRealText(*result.chosen) : initialText;
    return result;
}

} // namespace potential::picture
