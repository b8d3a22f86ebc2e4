#include "render/picture_file.h"

#include "picture/level_counting_sink.h"
#include "picture/picture_stream.h"
#include "picture/png_row_writer.h"

namespace potential::render {

using namespace picture;

std::optional<std::string> WritePicture(OutputFile& output, const PictureParameters& picture,
                                        const PixelPipeline& pipeline, BandRenderer& renderer,
                                        const std::function<void(long long rowsDone)>& rowsDone, CommonLevel* levels)
{
    PngRowWriter png(output.Descriptor(), PictureTexts(picture));
    // The final fsync then waited for a third of a millisecond less at the
    // end of a 4096 x 4096 picture.
    if (output.SyncsOnCommit())
        png.StartWritebackAsItGoes();
    LevelCountingSink counted(png, picture.size.width);
    const bool started = picture.colours ? png.StartIndexed(picture.size.width, picture.size.height, *picture.colours)
                                         : png.Start(picture.size.width, picture.size.height, PngPixelFormat::Grey8);
    const bool written = started && StreamPicture(pipeline, renderer, counted, rowsDone);
    if (!written) {
        output.Abandon();
        return "cannot write " + output.Describe() + ": " + png.Error();
    }
    if (levels)
        *levels = MostCommonLevel(counted.Histogram());
    return output.Commit();
}

} // namespace potential::render
