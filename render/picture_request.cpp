#include "render/picture_request.h"

#include "core/number_text.h"
#include "fields/outside_texts.h"
#include "picture/png_palette.h"
#include "picture/png_text_reader.h"
#include "picture/quoted_text.h"
#include "render/palette_choice.h"

#include <filesystem>
#include <system_error>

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

    if (options.fromFile) {
        const std::vector<std::string> keywords = ParameterKeywords();
        const PngTextsRead file =
            ReadPngTextsFromFile(*options.fromFile, keywords, {fields::MostFieldTextBytes, MostFromBytesRead});
        if (file.error) {
            request.error = *file.error;
            return request;
        }
        const PictureParametersRead read = PictureParametersFromTexts(file.texts);
        if (read.missing) {
            request.error = QuotedText(*options.fromFile) + " does not hold the parameters of a " +
                            std::string(RenderProgramName) + " picture (no valid " + *read.missing + " text" +
                            (file.stoppedAtLimit ? " in its first " + IntegerText(MostFromBytesRead >> 20) + " MiB"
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
    } else if (std::error_code ignored;
               options.fromFile && !request.picture.colours && std::filesystem::is_regular_file(*options.fromFile, ignored)) {
        // No built-in name: the picture's own palette, if it has one. A
        // stream (standard input, a pipe) has been read once already and
        // cannot give it.
        const PngPaletteRead own = ReadPngPalette(*options.fromFile);
        if (own.error) {
            request.error = *own.error;
            return request;
        }
        SetPalette(request.picture, *options.fromFile, own.palette);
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
            request.error = "the crop " +
                            QuotedText(CropText(PictureWindow{whole.width, whole.height, options.crop->x,
                                                              options.crop->y, options.crop->width,
                                                              options.crop->height})) +
                            " does not lie inside the picture's size " + IntegerText(whole.width) + "x" +
                            IntegerText(whole.height);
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
