#include "render/picture_file.h"

#include "picture/picture_stream.h"
#include "picture/png_row_writer.h"

namespace potential::render {

using namespace picture;

std::optional<std::string> WritePicture(OutputFile& output, const PictureParameters& picture,
                                        const PixelPipeline& pipeline, BandRenderer& renderer,
                                        const std::function<void(long long rowsDone)>& rowsDone)
{
    PngRowWriter png(output.Descriptor(), PictureTexts(picture));
    const bool written = png.Start(picture.size.width, picture.size.height, PngPixelFormat::Grey8) &&
                         StreamPicture(pipeline, renderer, png, rowsDone);
    if (!written) {
        output.Abandon();
        return "cannot write " + output.Describe() + ": " + png.Error();
    }
    return output.Commit();
}

} // namespace potential::render
