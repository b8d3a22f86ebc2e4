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
    // A thread that could not be started fails the picture, as where none
    // could. Bytes that go straight out wait for every thread, so that none
    // are written; a file of ours is made meanwhile and abandoned.
    const bool appears = output.AppearsOnCommit();
    const auto threadsFailed = [&]() -> std::optional<std::string> {
        if (const std::error_code failed = renderer.ThreadStartFailure()) {
            output.Abandon();
            return CannotStartThreadsMessage(output.Describe(), failed);
        }
        return std::nullopt;
    };
    if (!appears) {
        if (auto failed = threadsFailed())
            return failed;
    }
    PngRowWriter png(output.Descriptor(), PictureTexts(picture));
    // The final fsync then waited for a third of a millisecond less at the
    // end of a 4096 x 4096 picture.
    if (appears)
        png.StartWritebackAsItGoes();
    LevelCountingSink counted(png, picture.size.width);
    const bool started = picture.colours ? png.StartIndexed(picture.size.width, picture.size.height, *picture.colours)
                                         : png.Start(picture.size.width, picture.size.height, PngPixelFormat::Grey8);
    const bool written = started && StreamPicture(pipeline, renderer, counted, rowsDone);
    if (!written) {
        output.Abandon();
        return "cannot write " + output.Describe() + ": " + png.Error();
    }
    if (appears) {
        if (auto failed = threadsFailed())
            return failed;
    }
    if (levels)
        *levels = MostCommonLevel(counted.Histogram());
    return output.Commit();
}

std::string CannotStartThreadsMessage(const std::string& described, std::error_code error)
{
    return "cannot write " + described + ": cannot start the render threads: " + error.message();
}

} // namespace potential::render
