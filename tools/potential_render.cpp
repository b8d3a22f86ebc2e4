// potential-render: the dialog's picture, written to a PNG without a display.

#include "core/band_renderer.h"
#include "core/pixel_pipeline.h"
#include "tools/command_line.h"
#include "tools/help_text.h"
#include "tools/interrupt_cleanup.h"
#include "tools/option_fields.h"
#include "tools/output_file.h"
#include "tools/picture_stream.h"
#include "tools/png_row_writer.h"
#include "tools/progress_bar.h"

#include <unistd.h>

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace potential;
using namespace potential::tools;

// Help and version output also end with ExitWritten. ExitUsage covers rejected field values too,
// which are found before any output is opened.
constexpr int ExitWritten = 0;
constexpr int ExitCannotWrite = 1;
constexpr int ExitUsage = 2;

void Print(std::FILE* stream, const std::string& text)
{
    std::fwrite(text.data(), 1, text.size(), stream);
    std::fflush(stream);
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

// Everything after the checks: returns the message of a failure, if any.
std::optional<std::string> WritePng(const RenderOptions& options, const ParameterSet& parameters)
{
    // Opened before any rendering, so an unusable destination costs no computation.
    OutputFile output;
    if (auto error = output.Open(options.output))
        return error;

    const PixelPipeline pipeline = MakePixelPipeline(parameters, options.size.width, options.size.height);

    PngRowWriter png(output.Descriptor());
    bool written = png.Start(options.size.width, options.size.height, PngPixelFormat::Grey8);
    if (written) {
        // The test is on standard error because standard output may be carrying the PNG itself.
        // The bar's scope ends with this block, so it is destroyed before a failure message is
        // printed.
        ProgressBar progress(!options.quiet && ::isatty(STDERR_FILENO), options.size.height);
        written = StreamPicture(pipeline, DefaultBandRenderer(), png,
                                [&progress](long long rowsDone) { progress.Update(rowsDone); });
        if (written)
            progress.Finish();
    }
    // Reached with false from either Start() or StreamPicture(); both leave their reason in
    // png.Error().
    if (!written) {
        output.Abandon();
        return "cannot write " + output.Describe() + ": " + png.Error();
    }
    // StreamPicture() has already finished the PNG here, so what moves into place is a whole file.
    return output.Commit();
}

} // namespace

int main(int argc, char** argv)
{
    // With argc 0 there is no program name to skip and the list is empty; with argc 3 it holds
    // argv[1] and argv[2].
    const std::vector<std::string_view> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    const CommandLine commandLine = ParseCommandLine(arguments);

    switch (commandLine.action) {
    case CommandLineAction::ShowHelp:
        Print(stdout, HelpText());
        return ExitWritten;
    case CommandLineAction::ShowVersion:
        Print(stdout, VersionLine() + "\n");
        return ExitWritten;
    case CommandLineAction::UsageError:
        return UsageError(commandLine.error);
    case CommandLineAction::Render:
        break;
    }

    const RenderOptions& options = commandLine.options;
    // Field texts are converted before the output is touched, so a bad value leaves an existing
    // picture alone.
    const SavedFields saved = SaveFieldTexts(options.fieldTexts);
    if (saved.error) {
        Complain(std::string(saved.error->option) + ": " + saved.error->message);
        return ExitUsage;
    }
    // Binary data would only garble a terminal. A pipe or a redirected file passes this test.
    if (options.output == StandardOutputName && ::isatty(STDOUT_FILENO))
        return UsageError("standard output is a terminal; give -o FILE or redirect it");

    // Installed before WritePng() opens the output, so it is in place by the time a temporary file
    // can exist.
    InstallInterruptCleanup();
    if (const auto error = WritePng(options, saved.parameters)) {
        Complain(*error);
        return ExitCannotWrite;
    }
    return ExitWritten;
}
