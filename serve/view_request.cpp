#include "serve/view_request.h"

#include "fields/field_table.h"
#include "fields/outside_texts.h"
#include "picture/image_size.h"
#include "picture/quoted_text.h"

#include <algorithm>

namespace potential::serve {

PictureWindow ViewSampleWindow()
{
    constexpr picture::ImageSize Level0{256, 256};
    return PictureWindow::Whole(Level0.width, Level0.height);
}

Parsed<ViewRequest> ParseViewRequest(const QueryArguments& arguments, const std::vector<std::string_view>& extraNames,
                                     std::map<std::string, std::string>& extras)
{
    return ParseViewRequest(arguments, extraNames, extras, [](const std::map<std::string, std::string>&) {
        return Parsed<PictureWindow>{ViewSampleWindow(), {}};
    });
}

Parsed<ViewRequest> ParseViewRequest(const QueryArguments& arguments, const std::vector<std::string_view>& extraNames,
                                     std::map<std::string, std::string>& extras, const SampleWindowOf& sampleWindow)
{
    Parsed<ViewRequest> parsed;
    fields::FieldTexts given;
    const auto fail = [&parsed](std::string message) {
        parsed.error.message = std::move(message);
        return parsed;
    };
    for (const auto& [name, text] : arguments) {
        const fields::FieldEntry* field = fields::FindFieldByOption(name);
        const bool extra = std::find(extraNames.begin(), extraNames.end(), name) != extraNames.end();
        if (!field && !extra)
            return fail("unknown parameter " + picture::QuotedText(name));
        const bool repeated = field ? !given.emplace(field->id, text).second : !extras.emplace(name, text).second;
        if (repeated)
            return fail("--" + name + ": given more than once");
    }
    // The command line's rules for texts from outside, with its messages.
    if (auto refused = fields::CheckOutsideFieldTexts(given, fields::FieldOptionPrefix))
        return fail(*refused);
    const Parsed<PictureWindow> sample = sampleWindow(extras);
    if (!sample.value)
        return fail(sample.error.message);
    fields::ViewResolution resolved = fields::ResolveView(given, *sample.value, fields::RecordedTexts::Shortest);
    if (resolved.error)
        return fail(resolved.error->option + ": " + resolved.error->message);
    parsed.value = std::move(resolved.view);
    return parsed;
}

} // namespace potential::serve
