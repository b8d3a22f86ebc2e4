// potential-render: the dialog's picture, written to a PNG without a display.

#include "core/threads/band_renderer.h"
#include "core/pixel_pipeline.h"
#include "fields/outside_texts.h"
#include "render/command_line.h"
#include "render/frame_sequence.h"
#include "render/help_text.h"
#include "render/interrupt_cleanup.h"
#include "render/output_file.h"
#include "render/picture_file.h"
#include "render/picture_request.h"
#include "render/picture_notes.h"
#include "render/progress_bar.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace {

using namespace potential;
using namespace potential::picture;
using namespace potential::render;

constexpr int ExitWritten = 0;
constexpr int ExitCannotWrite = 1;
constexpr int ExitUsage = 2;

// Whether every byte reached the stream's file.
bool Print(std::FILE* stream, const std::string& text)
{
    const bool written = std::fwrite(text.data(), 1, text.size(), stream) == text.size();
    return std::fflush(stream) == 0 && written;
}

void Complain(const std::string& message)
{
    Print(stderr, std::string(RenderProgramName) + ": " + message + "\n");
}

int UsageError(const std::string& message)
{
    Complain(message);
    Print(stderr, std::string(UsageHint) + "\n");
    return ExitUsage;
}

// --help and --version succeed only when their text was written.
int PrintToStandardOutput(const std::string& text)
{
    if (Print(stdout, text))
        return ExitWritten;
    Complain("cannot write standard output: " + std::generic_category().message(errno));
    return ExitCannotWrite;
}

struct Failure {
    std::string message;
    int exitCode = ExitCannotWrite;
};

// Everything after the checks: returns the failure, if any.
std::optional<Failure> WritePng(const RenderOptions& options, const PictureParameters& picture,
                                const fields::ResolvedView& view)
{
    // The worker threads start before the output is opened, so that a
    // failure to start them leaves nothing to clean up.
    BandRenderer* renderer = nullptr;
    try {
        renderer = &DefaultBandRenderer();
    } catch (const std::system_error& error) {
        return Failure{CannotStartThreadsMessage(OutputFile::DescribeOutput(options.output), error.code())};
    }

    OutputFile output;
    if (auto error = output.Open(options.output))
        return Failure{*error};
    if (output.IsTerminal()) {
        if (output.Descriptor() == STDOUT_FILENO)
            return Failure{"standard output is a terminal; give -o FILE or redirect it", ExitUsage};
        return Failure{output.Describe() + " is a terminal; give another -o FILE", ExitUsage};
    }

    const PixelPipeline pipeline = MakePixelPipeline(view.parameters, view.sources, WindowOf(picture));

    ProgressBar progress(ShowsProgress(options), options.size.height);
    CommonLevel levels;
    if (auto error = WritePicture(
            output, picture, pipeline, *renderer, [&progress](long long rowsDone) { progress.Update(rowsDone); },
            &levels))
        return Failure{*error};
    progress.Finish();
    if (!options.quiet) {
        if (auto warning = NearlyUniformWarning(levels))
            Complain(*warning);
    }
    return std::nullopt;
}

// A picture or a sequence, as the options ask.
int Render(const RenderOptions& given)
{
    if (given.frames) {
        const auto failure = RenderSequence(given, Complain);
        if (failure)
            Complain(failure->message);
        return !failure ? ExitWritten : failure->usage ? ExitUsage : ExitCannotWrite;
    }

    const PictureRequest request = RequestedPicture(given);
    if (request.error) {
        Complain(*request.error);
        return ExitUsage;
    }
    RenderOptions options = given;
    options.size = request.picture.size;
    const std::optional<fields::ResolvedView>& view = request.view.view;
    if (view && view->intensity.asked && TellsChoices(options))
        Complain(AutoIntensityNote(fields::FieldOptionName(fields::FieldId::Intensity), view->intensity,
                                   view->texts.at(fields::FieldId::Intensity)));
    if (const auto& error = request.view.error) {
        Complain(error->option + ": " + error->message);
        return ExitUsage;
    }

    InstallInterruptCleanup();
    // What is thrown while the picture is made (no memory for a band) ends
    // here, after the temporary file has been removed on the way out.
    std::optional<Failure> failure;
    try {
        failure = WritePng(options, request.picture, *view);
    } catch (const std::bad_alloc&) {
        failure = Failure{"cannot write " + OutputFile::DescribeOutput(options.output) + ": " +
                          std::generic_category().message(ENOMEM)};
    } catch (const std::exception& error) {
        failure = Failure{"cannot write " + OutputFile::DescribeOutput(options.output) + ": " + error.what()};
    }
    if (!failure)
        return ExitWritten;
    if (failure->exitCode == ExitUsage)
        return UsageError(failure->message);
    Complain(failure->message);
    return failure->exitCode;
}

} // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string_view> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    const CommandLine commandLine = ParseCommandLine(arguments);

    switch (commandLine.action) {
    case CommandLineAction::ShowHelp: return PrintToStandardOutput(HelpText());
    case CommandLineAction::ShowVersion: return PrintToStandardOutput(VersionLine() + "\n");
    case CommandLineAction::UsageError: return UsageError(commandLine.error);
    case CommandLineAction::Render: break;
    }
    // Reading a --from picture and planning a sequence may run out of memory
    // too; that is a message and an exit status, never an abort.
    try {
        return Render(commandLine.options);
    } catch (const std::bad_alloc&) {
        Complain("cannot run: " + std::generic_category().message(ENOMEM));
        return ExitCannotWrite;
    }
}
