#include "render/picture_request.h"

#include "picture/option_fields.h"
#include "core/number_text.h"
#include "picture/png_text_reader.h"
#include "picture/quoted_text.h"
#include "ui/form/field_table.h"

namespace potential::render {

using namespace picture;

std::optional<std::string> CheckFieldTextLengths(const std::map<int, std::string>& texts,
                                                 std::string_view optionPrefix)
{
    for (const auto& [controlId, text] : texts) {
        const form::FieldEntry* field = form::FindField(controlId);
        if (field && text.size() > MostFieldTextBytes)
            return std::string(optionPrefix) + std::string(field->option) + ": a field text has at most " +
                   IntegerText(MostFieldTextBytes) + " bytes";
    }
    return std::nullopt;
}

PictureRequest RequestedPicture(const RenderOptions& options)
{
    PictureRequest request;
    request.picture.fieldTexts = InitialFieldTexts();
    if (auto error = CheckFieldTextLengths(options.fieldTexts, FieldOptionPrefix)) {
        request.error = *error;
        return request;
    }

    if (options.fromFile) {
        const std::vector<std::string> keywords = ParameterKeywords();
        const PngTextsRead file =
            ReadPngTextsFromFile(*options.fromFile, keywords, {MostFieldTextBytes, MostFromBytesRead});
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
        request.picture = read.picture;
    }

    for (const auto& [controlId, text] : options.fieldTexts)
        request.picture.fieldTexts[controlId] = text;
    if (!options.crop) {
        // A new size makes a new whole picture.
        if (options.sizeGiven) {
            request.picture.size = options.size;
            request.picture.crop.reset();
        }
        return request;
    }
    // The crop is cut from the picture --size names, else from the one the
    // --from picture is (or is cut from), else from the default size.
    PictureSize whole{request.picture.size.width, request.picture.size.height};
    if (options.sizeGiven)
        whole = options.pictureSize;
    else if (request.picture.crop)
        whole = {request.picture.crop->pictureWidth, request.picture.crop->pictureHeight};
    request.picture.crop = PlaceCrop(whole, *options.crop);
    if (!request.picture.crop) {
        request.error = "the crop " + QuotedText(CropText(PictureWindow{whole.width, whole.height, options.crop->x,
                                                                        options.crop->y, options.crop->width,
                                                                        options.crop->height})) +
                        " does not lie inside the picture's size " + IntegerText(whole.width) + "x" +
                        IntegerText(whole.height);
        return request;
    }
    request.picture.size = {options.crop->width, options.crop->height};
    return request;
}

} // namespace potential::render
