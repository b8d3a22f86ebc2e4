#include "render/picture_request.h"

#include "picture/option_fields.h"
#include "picture/png_text.h"
#include "picture/quoted_text.h"

namespace potential::render {

using namespace picture;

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

    for (const auto& [controlId, text] : options.fieldTexts)
        request.picture.fieldTexts[controlId] = text;
    if (options.sizeGiven)
        request.picture.size = options.size;
    return request;
}

} // namespace potential::render
