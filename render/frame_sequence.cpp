#include "render/frame_sequence.h"

#include "core/threads/band_renderer.h"
#include "core/pixel_pipeline.h"
#include "render/frame_interpolation.h"
#include "core/number_text.h"
#include "fields/outside_texts.h"
#include "fields/resolved_view.h"
#include "render/interrupt_cleanup.h"
#include "render/output_file.h"
#include "render/output_target.h"
#include "render/output_pattern.h"
#include "render/picture_file.h"
#include "render/picture_request.h"
#include "picture/level_counting_sink.h"
#include "picture/picture_stream.h"
#include "render/picture_notes.h"
#include "render/progress_bar.h"
#include "picture/y4m_writer.h"

#include <unistd.h>

#include <cerrno>
#include <functional>
#include <new>
#include <system_error>
#include <map>
#include <string>
#include <vector>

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
    // The palette of every frame, and notes for standard error on what
    // --intensity auto and --to-intensity auto chose.
    std::string palette;
    std::optional<Palette> colours;
    std::vector<std::string> notes;
    // Frames resolved while planning (the ends of the sequence and of the
    // range), so that the loop does not resolve them again.
    std::map<long long, fields::ResolvedView> resolvedFrames;
};

SequenceFailure Usage(std::string message)
{
    return {true, std::move(message)};
}

std::string EndOption(const std::string& option)
{
    return std::string(EndOptionPrefix) + option.substr(fields::FieldOptionPrefix.size());
}

PictureWindow FrameWindow(const SequencePlan& plan)
{
    return PictureWindow::Whole(plan.size.width, plan.size.height);
}

// A frame's view, once its texts pass the field checks: resolved here unless
// the plan has resolved it already.
std::optional<SequenceFailure> ResolvedFrame(const SequencePlan& plan, long long frame, fields::ResolvedView& view)
{
    if (const auto known = plan.resolvedFrames.find(frame); known != plan.resolvedFrames.end()) {
        view = known->second;
        return std::nullopt;
    }
    fields::ViewResolution resolved = fields::ResolveView(FrameFieldTexts(plan.ends, frame), FrameWindow(plan));
    if (resolved.error)
        return Usage("frame " + IntegerText(frame) + ": " + resolved.error->option + ": " + resolved.error->message);
    view = std::move(*resolved.view);
    return std::nullopt;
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
    for (const auto& [field, text] : options.endTexts)
        ends.endTexts[field] = text;
    // The last frame from its own view; as for the first, a field the
    // exchange rejects is reported below.
    const fields::ViewResolution end = fields::ResolveView(ends.endTexts, FrameWindow(plan));
    if (end.view)
        ends.endTexts = end.view->texts;
    const std::string intensityOption = fields::FieldOptionName(fields::FieldId::Intensity);
    if (TellsChoices(options)) {
        if (start.view.view && start.view.view->intensity.asked)
            plan.notes.push_back(AutoIntensityNote(intensityOption, start.view.view->intensity,
                                                   ends.startTexts.at(fields::FieldId::Intensity)));
        if (end.view && end.view->intensity.asked)
            plan.notes.push_back(AutoIntensityNote(EndOption(intensityOption), end.view->intensity,
                                                   ends.endTexts.at(fields::FieldId::Intensity)));
    }
    plan.palette = start.picture.palette;
    plan.colours = start.picture.colours;

    if (auto error = fields::CheckOutsideFieldTexts(options.endTexts, EndOptionPrefix))
        return Usage(*error);
    if (start.view.error)
        return Usage(start.view.error->option + ": " + start.view.error->message);
    if (end.error)
        return Usage(EndOption(end.error->option) + ": " + end.error->message);
    ends.start = start.view.view->parameters;
    ends.end = end.view->parameters;
    if (auto error = CheckSequenceEnds(ends))
        return Usage(*error);
    // The first and the last frame are the ends exactly.
    plan.resolvedFrames.emplace(0, *start.view.view);
    plan.resolvedFrames.emplace(ends.frames - 1, *end.view);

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

    // The ends of the range are checked now; the frames between them as they
    // come, so that a long sequence starts at once.
    for (const long long frame : {plan.range.first, plan.range.last}) {
        fields::ResolvedView view;
        if (auto failure = ResolvedFrame(plan, frame, view))
            return failure;
        plan.resolvedFrames.emplace(frame, std::move(view));
    }
    // The names grow with the frame number: the first and the last name stand
    // for them all. Where the number names a folder, the folders between are
    // met as their frames come.
    if (plan.pattern) {
        for (const long long frame : {plan.range.first, plan.range.last}) {
            if (auto error = OutputFile::CheckDestination(FrameFileName(*plan.pattern, frame)))
                return SequenceFailure{false, *error};
        }
    }
    plan.quiet = options.quiet;
    return std::nullopt;
}

std::optional<SequenceFailure> WriteFrameFile(const SequencePlan& plan, long long frame,
                                              const fields::ResolvedView& view,
                                              const std::function<void(long long)>& rowsDone, CommonLevel& levels,
                                              const HeldFolder& folder)
{
    const std::string name = FrameFileName(*plan.pattern, frame);
    OutputFile output;
    if (auto error = output.Open(name, &folder))
        return SequenceFailure{false, *error};
    // The same rule as for one picture: a frame's bytes never go to a screen.
    if (output.IsTerminal())
        return Usage(output.Describe() + " is a terminal; give another -o PATTERN");

    const PixelPipeline pipeline = MakePixelPipeline(view.parameters, view.sources, plan.size.width, plan.size.height);
    const PictureParameters picture{view.texts, plan.size, std::nullopt, plan.palette, plan.colours};
    if (auto error = WritePicture(output, picture, pipeline, DefaultBandRenderer(), rowsDone, &levels))
        return SequenceFailure{false, *error};
    return std::nullopt;
}

std::optional<SequenceFailure> WriteFrames(const SequencePlan& plan,
                                           const std::function<void(const std::string&)>& tell)
{
    // The worker threads start before any output is opened, so that a
    // failure to start them leaves nothing behind.
    if (const std::error_code failed = DefaultBandRenderer().ThreadStartFailure())
        throw std::system_error(failed);
    const long long height = plan.size.height;
    const auto frameLabel = [&plan](long long frame) {
        return "frame " + IntegerText(frame - plan.range.first + 1) + "/" + IntegerText(plan.range.Count()) + "  ";
    };
    for (const std::string& note : plan.notes)
        tell(note);
    ProgressBar progress(!plan.quiet && ::isatty(STDERR_FILENO), plan.range.Count() * height,
                         frameLabel(plan.range.first));
    std::vector<FrameLevel> frameLevels;

    OutputFile stream;
    std::optional<Y4mWriter> video;
    if (!plan.pattern) {
        if (auto error = stream.Open(std::string(StandardOutputName)))
            return SequenceFailure{false, *error};
        video.emplace(stream.Descriptor(), plan.size.width, plan.size.height, plan.colours);
    }
    // Every frame goes into the folder the first one names, opened once;
    // where the number names the folder, each frame opens its own.
    const HeldFolder folder(plan.pattern ? FolderOf(FrameFileName(*plan.pattern, plan.range.first)) : std::string());

    for (long long frame = plan.range.first; frame <= plan.range.last; ++frame) {
        const long long rowsBefore = (frame - plan.range.first) * height;
        progress.SetLabel(frameLabel(frame));
        const auto rowsDone = [&progress, rowsBefore](long long rows) { progress.Update(rowsBefore + rows); };
        fields::ResolvedView view;
        if (auto failure = ResolvedFrame(plan, frame, view))
            return failure;
        CommonLevel common;
        if (video) {
            const PixelPipeline pipeline =
                MakePixelPipeline(view.parameters, view.sources, plan.size.width, plan.size.height);
            LevelCountingSink counted(*video, plan.size.width);
            if (!video->StartFrame() || !StreamPicture(pipeline, DefaultBandRenderer(), counted, rowsDone))
                return SequenceFailure{false, "cannot write " + stream.Describe() + ": " + video->Error()};
            common = MostCommonLevel(counted.Histogram());
        } else if (auto failure = WriteFrameFile(plan, frame, view, rowsDone, common, folder)) {
            return failure;
        }
        // Only the frames worth a warning are kept, so a long sequence does
        // not keep a record of every frame.
        if (IsNearlyUniform(common))
            frameLevels.push_back(FrameLevel{frame, common});
    }
    if (video) {
        if (auto error = stream.Commit())
            return SequenceFailure{false, *error};
    }
    progress.Finish();
    if (!plan.quiet) {
        if (auto warning = NearlyUniformFramesWarning(frameLevels))
            tell(*warning);
    }
    return std::nullopt;
}

} // namespace

std::optional<SequenceFailure> RenderSequence(const RenderOptions& options,
                                              const std::function<void(const std::string&)>& tell)
{
    SequencePlan plan;
    if (auto failure = PlanSequence(options, plan))
        return failure;
    InstallInterruptCleanup();
    // What is thrown while a frame is made (no memory, no threads) ends here,
    // after that frame's temporary file has been removed on the way out.
    try {
        return WriteFrames(plan, tell);
    } catch (const std::bad_alloc&) {
        return SequenceFailure{false, "cannot write the frames: " + std::generic_category().message(ENOMEM)};
    } catch (const std::exception& error) {
        return SequenceFailure{false, "cannot write the frames: " + std::string(error.what())};
    }
}

} // namespace potential::render
