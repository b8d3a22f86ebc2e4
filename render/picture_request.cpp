#include "render/picture_request.h"

#include "picture/option_fields.h"
#include "picture/png_palette.h"
#include "picture/png_text.h"
#include "picture/quoted_text.h"
#include "render/palette_choice.h"

namespace potential::render {

using namespace picture;

namespace {

// Colours that are a built-in palette's go by its name, so that the picture
// records it.
void SetPalette(PictureParameters& picture, const std::string& argument, const std::optional<Palette>& colours)
{
    const std::optional<std::string_view> builtIn = colours ? BuiltInPaletteName(*colours) : std::nullopt;
    if (!colours || builtIn == GreyPaletteName) {
        picture.palette.clear();
        picture.colours.reset();
        return;
    }
    picture.palette = builtIn ? std::string(*builtIn) : argument;
    picture.colours = colours;
}

} // namespace

PictureRequest RequestedPicture(const RenderOptions& options)
{
    PictureRequest request;
    request.picture.fieldTexts = InitialFieldTexts();

    if (options.fromFile) {
        const PngTextsRead file = ReadPngTexts(*options.fromFile);
        if (file.error) {
            request.error = *file.error;
            return request;
        }
        const PictureParametersRead read = PictureParametersFromTexts(file.texts);
        if (read.missing) {
            request.error = QuotedText(*options.fromFile) + " does not hold the parameters of a " +
                            std::string(RenderProgramName) + " picture (no valid " + *read.missing + " text)";
            return request;
        }
        request.picture = read.picture;
    }

    if (options.palette) {
        const PaletteChoice choice = ChoosePalette(*options.palette);
        if (choice.error) {
            request.error = "--palette: " + *choice.error;
            return request;
        }
        SetPalette(request.picture, *options.palette, choice.colours);
    } else if (options.fromFile && !request.picture.colours) {
        // No built-in name: the picture's own palette, if it has one.
        const PngPaletteRead own = ReadPngPalette(*options.fromFile);
        if (own.error) {
            request.error = *own.error;
            return request;
        }
        SetPalette(request.picture, *options.fromFile, own.palette);
    }

    for (const auto& [controlId, text] : options.fieldTexts)
        request.picture.fieldTexts[controlId] = text;
    if (options.sizeGiven)
        request.picture.size = options.size;
    // A field the exchange rejects leaves "auto" in place, and the save
    // reports that field first: the intensity comes last in its order.
    request.intensity = ResolveAutoIntensity(request.picture.fieldTexts, request.picture.size);
    return request;
}

} // namespace potential::render
