#include "render/frame_sequence.h"

#include "core/band_renderer.h"
#include "core/pixel_pipeline.h"
#include "render/frame_interpolation.h"
#include "core/number_text.h"
#include "render/interrupt_cleanup.h"
#include "picture/option_fields.h"
#include "render/output_file.h"
#include "render/output_pattern.h"
#include "render/picture_file.h"
#include "render/picture_request.h"
#include "picture/picture_stream.h"
#include "render/progress_bar.h"
#include "picture/y4m_writer.h"

#include <unistd.h>

#include <cerrno>
#include <functional>
#include <new>
#include <system_error>
#include <map>
#include <string>

namespace potential::render {

using namespace picture;

namespace {

// Everything the frame loop needs, checked.
struct SequencePlan {
    SequenceEnds ends;
    ImageSize size;
    FrameRange range;
    std::optional<OutputPattern> pattern; // absent for the video stream
    bool quiet = false;
};

SequenceFailure Usage(std::string message)
{
    return {true, std::move(message)};
}

std::string EndOption(const std::string& option)
{
    return std::string(EndOptionPrefix) + option.substr(FieldOptionPrefix.size());
}

std::optional<SequenceFailure> PlanSequence(const RenderOptions& options, SequencePlan& plan)
{
    const PictureRequest start = RequestedPicture(options);
    if (start.error)
        return Usage(*start.error);
    plan.size = start.picture.size;
    if (options.endSize && (options.endSize->width != plan.size.width || options.endSize->height != plan.size.height))
        return Usage("all frames of a sequence have the same size: --to-size " + ImageSizeText(*options.endSize) +
                     " differs from " + ImageSizeText(plan.size));

    SequenceEnds& ends = plan.ends;
    ends.frames = *options.frames;
    ends.startTexts = start.picture.fieldTexts;
    ends.endTexts = ends.startTexts;
    for (const auto& [controlId, text] : options.endTexts)
        ends.endTexts[controlId] = text;

    const SavedFields savedStart = SaveFieldTexts(ends.startTexts);
    if (savedStart.error)
        return Usage(std::string(savedStart.error->option) + ": " + savedStart.error->message);
    const SavedFields savedEnd = SaveFieldTexts(ends.endTexts);
    if (savedEnd.error)
        return Usage(EndOption(std::string(savedEnd.error->option)) + ": " + savedEnd.error->message);
    ends.start = savedStart.parameters;
    ends.end = savedEnd.parameters;
    if (auto error = CheckSequenceEnds(ends))
        return Usage(*error);

    plan.range = options.frameRange.value_or(FrameRange{0, ends.frames - 1});
    if (plan.range.last >= ends.frames)
        return Usage("frame range " + IntegerText(plan.range.first) + "-" + IntegerText(plan.range.last) +
                     " is outside the sequence, whose frames are 0-" + IntegerText(ends.frames - 1));

    if (options.y4m) {
        if (options.output != StandardOutputName)
            return Usage("--y4m writes a video stream to standard output only: give -o - and pipe it on");
        if (::isatty(STDOUT_FILENO))
            return Usage("standard output is a terminal; pipe the video stream to a program or a file");
    } else {
        if (options.output == StandardOutputName)
            return Usage("a sequence goes to standard output only as a video stream: add --y4m");
        const OutputPatternRead read = ParseOutputPattern(options.output);
        if (!read.pattern)
            return Usage(read.error);
        plan.pattern = read.pattern;
    }

    // Every frame's texts pass the field checks before anything is written.
    for (long long frame = plan.range.first; frame <= plan.range.last; ++frame) {
        const SavedFields saved = SaveFieldTexts(FrameFieldTexts(ends, frame));
        if (saved.error)
            return Usage("frame " + IntegerText(frame) + ": " + std::string(saved.error->option) + ": " +
                         saved.error->message);
    }
    plan.quiet = options.quiet;
    return std::nullopt;
}

PixelPipeline FramePipeline(const SequencePlan& plan, const std::map<int, std::string>& texts)
{
    return MakePixelPipeline(SaveFieldTexts(texts).parameters, plan.size.width, plan.size.height);
}

std::optional<SequenceFailure> WriteFrameFile(const SequencePlan& plan, long long frame,
                                              const std::function<void(long long)>& rowsDone)
{
    const std::map<int, std::string> texts = FrameFieldTexts(plan.ends, frame);
    const std::string name = FrameFileName(*plan.pattern, frame);
    OutputFile output;
    if (auto error = output.Open(name))
        return SequenceFailure{false, *error};

    if (auto error =
            WritePicture(output, {texts, plan.size}, FramePipeline(plan, texts), DefaultBandRenderer(), rowsDone))
        return SequenceFailure{false, *error};
    return std::nullopt;
}

std::optional<SequenceFailure> WriteFrames(const SequencePlan& plan)
{
    // The worker threads start before any output is opened, so that a
    // failure to start them leaves nothing behind.
    DefaultBandRenderer();
    const long long height = plan.size.height;
    const auto frameLabel = [&plan](long long frame) {
        return "frame " + IntegerText(frame - plan.range.first + 1) + "/" + IntegerText(plan.range.Count()) + "  ";
    };
    ProgressBar progress(!plan.quiet && ::isatty(STDERR_FILENO), plan.range.Count() * height,
                         frameLabel(plan.range.first));

    OutputFile stream;
    std::optional<Y4mWriter> video;
    if (!plan.pattern) {
        if (auto error = stream.Open(std::string(StandardOutputName)))
            return SequenceFailure{false, *error};
        video.emplace(stream.Descriptor(), plan.size.width, plan.size.height);
    }

    for (long long frame = plan.range.first; frame <= plan.range.last; ++frame) {
        const long long rowsBefore = (frame - plan.range.first) * height;
        progress.SetLabel(frameLabel(frame));
        const auto rowsDone = [&progress, rowsBefore](long long rows) { progress.Update(rowsBefore + rows); };
        if (video) {
            const std::map<int, std::string> texts = FrameFieldTexts(plan.ends, frame);
            if (!video->StartFrame() || !StreamPicture(FramePipeline(plan, texts), DefaultBandRenderer(), *video, rowsDone))
                return SequenceFailure{false, "cannot write " + stream.Describe() + ": " + video->Error()};
        } else if (auto failure = WriteFrameFile(plan, frame, rowsDone)) {
            return failure;
        }
    }
    if (video) {
        if (auto error = stream.Commit())
            return SequenceFailure{false, *error};
    }
    progress.Finish();
    return std::nullopt;
}

} // namespace

std::optional<SequenceFailure> RenderSequence(const RenderOptions& options)
{
    SequencePlan plan;
    if (auto failure = PlanSequence(options, plan))
        return failure;
    InstallInterruptCleanup();
    // What is thrown while a frame is made (no memory, no threads) ends here,
    // after that frame's temporary file has been removed on the way out.
    try {
        return WriteFrames(plan);
    } catch (const std::bad_alloc&) {
        return SequenceFailure{false, "cannot write the frames: " + std::generic_category().message(ENOMEM)};
    } catch (const std::exception& error) {
        return SequenceFailure{false, "cannot write the frames: " + std::string(error.what())};
    }
}

} // namespace potential::render
