#include "render/picture_request.h"

#include "core/number_text.h"
#include "fields/outside_texts.h"
#include "picture/png_text_reader.h"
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
    request.picture.fieldTexts = fields::InitialFieldTexts();
    if (auto error = fields::CheckOutsideFieldTexts(options.fieldTexts, fields::FieldOptionPrefix)) {
        request.error = *error;
        return request;
    }

    PngTextsRead fromRead;
    if (options.fromFile) {
        const std::vector<std::string> keywords = ParameterKeywords();
        fromRead = ReadPngTextsFromFile(*options.fromFile, keywords, {fields::MostFieldTextBytes, MostFromBytesRead});
        if (fromRead.error) {
            request.error = *fromRead.error;
            return request;
        }
        const PictureParametersRead read = PictureParametersFromTexts(fromRead.texts);
        if (read.missing) {
            request.error = QuotedText(*options.fromFile) + " does not hold the parameters of a " +
                            std::string(RenderProgramName) + " picture (no valid " + *read.missing + " text" +
                            (fromRead.stoppedAtLimit ? " in its first " + IntegerText(MostFromBytesRead >> 20) + " MiB"
                                                     : std::string()) +
                            ")";
            return request;
        }
        // A picture's texts are texts from outside, as an option's are.
        if (auto refused = fields::CheckOutsideFieldTexts(read.picture.fieldTexts, ParameterKeywordPrefix)) {
            request.error = QuotedText(*options.fromFile) + ": " + *refused;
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
        // No built-in name: the picture's own palette, if it has one, from
        // the one reading of the file, so a pipe keeps it too.
        if (fromRead.paletteError) {
            request.error = QuotedText(*options.fromFile) + " " + *fromRead.paletteError;
            return request;
        }
        SetPalette(request.picture, *options.fromFile, fromRead.palette);
    }

    for (const auto& [field, text] : options.fieldTexts)
        request.picture.fieldTexts[field] = text;
    if (options.crop) {
        // The crop is cut from the picture --size names, else from the one
        // the --from picture is (or is cut from), else from the default size.
        PictureSize whole{request.picture.size.width, request.picture.size.height};
        if (options.sizeGiven)
            whole = options.pictureSize;
        else if (request.picture.crop)
            whole = {request.picture.crop->pictureWidth, request.picture.crop->pictureHeight};
        request.picture.crop = PlaceCrop(whole, *options.crop);
        if (!request.picture.crop) {
            request.error =
                "the crop " +
                QuotedText(CropText(PictureWindow{whole.width, whole.height, options.crop->x, options.crop->y,
                                                  options.crop->width, options.crop->height})) +
                " does not lie inside the picture's size " + IntegerText(whole.width) + "x" + IntegerText(whole.height);
            return request;
        }
        request.picture.size = {options.crop->width, options.crop->height};
    } else if (options.sizeGiven) {
        // A new size makes a new whole picture.
        request.picture.size = options.size;
        request.picture.crop.reset();
    }
    // "auto" is chosen from the whole picture, so that every crop of it gets
    // the same number and strips join. A field the exchange rejects leaves
    // the texts as given.
    request.view = fields::ResolveView(request.picture.fieldTexts, WindowOf(request.picture));
    if (request.view.view)
        request.picture.fieldTexts = request.view.view->texts;
    return request;
}

} // namespace potential::render
