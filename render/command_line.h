#pragma once

#include "fields/field_texts.h"
#include "picture/image_size.h"
#include "picture/render_command.h"
#include "render/frame_range.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace potential::render {

// "--to-" + the option name gives the field's text in a sequence's last frame.
inline constexpr std::string_view EndOptionPrefix = "--to-";

struct RenderOptions {
    // The texts given on the command line; fields left out keep the
    // dialog's initial texts.
    fields::FieldTexts fieldTexts;
    picture::ImageSize size;
    bool sizeGiven = false;
    // A window of the --size picture to write instead of all of it. With
    // one, --size may go beyond an image's largest side: it names the
    // picture the crop is cut from, never made whole.
    std::optional<picture::CropGeometry> crop;
    picture::PictureSize pictureSize; // --size as given, when it is given
    std::string output;               // StandardOutputName for standard output
    bool quiet = false;
    // Say what was chosen for the picture (an automatic intensity).
    bool verbose = false;
    // --palette: a built-in name or a file; absent leaves the picture grey,
    // or with --from, coloured as that picture is.
    std::optional<std::string> palette;

    // A picture whose texts and size stand in for those not given.
    std::optional<std::string> fromFile;
    // A sequence: its number of frames, the texts and size of its last
    // frame where they differ from the first (--to-FIELD), the frames to
    // make, and a video stream instead of PNG files.
    std::optional<long long> frames;
    fields::FieldTexts endTexts;
    std::optional<picture::ImageSize> endSize;
    std::optional<FrameRange> frameRange;
    bool y4m = false;
};

// Whether a progress bar is drawn: standard error is a terminal and -q was
// not given.
bool ShowsProgress(const RenderOptions& options);
// Whether what was chosen for the picture (an automatic intensity) is said
// on standard error: with -v, or where the progress shows.
bool TellsChoices(const RenderOptions& options);

enum class CommandLineAction { Render, ShowHelp, ShowVersion, UsageError };

struct CommandLine {
    CommandLineAction action = CommandLineAction::UsageError;
    RenderOptions options;
    std::string error; // the usage error, when action is UsageError
};

// Reads the arguments after the program name. Options may be given as
// "--name VALUE" or "--name=VALUE" (and "-o FILE" or "-oFILE"); a value is
// taken as it stands, even when it starts with '-'. A later option of the
// same name replaces an earlier one. --help and --version act when reached.
CommandLine ParseCommandLine(std::span<const std::string_view> arguments);

} // namespace potential::render
