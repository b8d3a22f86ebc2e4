/*
 * Streams a picture as PNG rows into an output that must already be open, and commits it only when
 * the header, the rows and the ending were all written. The result is empty on success, else the
 * message to show.
 */
#include "tools/picture_file.h"

#include "tools/picture_stream.h"
#include "tools/png_row_writer.h"

namespace potential::tools {

std::optional<std::string> WritePicture(OutputFile& output, const PictureParameters& picture,
                                        const PixelPipeline& pipeline, BandRenderer& renderer,
                                        const std::function<void(long long rowsDone)>& rowsDone)
{
    PngRowWriter png(output.Descriptor(), PictureTexts(picture));
    const bool written = png.Start(picture.size.width, picture.size.height, PngPixelFormat::Grey8) &&
                         StreamPicture(pipeline, renderer, png, rowsDone);
    // A failed Start() short-circuits StreamPicture(), so no band is rendered for a file that
    // could not be begun.
    if (!written) {
        output.Abandon();
        return "cannot write " + output.Describe() + ": " + png.Error();
    }
    return output.Commit();
}

} // namespace potential::tools
