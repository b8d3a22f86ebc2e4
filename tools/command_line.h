#pragma once

#include "tools/frame_range.h"

#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace potential::tools {

inline constexpr std::string_view RenderProgramName = "potential-render";
inline constexpr std::string_view StandardOutputName = "-";

inline constexpr int DefaultImageWidth = 1024;
inline constexpr int DefaultImageHeight = 1024;
// libpng's own default limit for either side of an image it writes.
inline constexpr int LargestImageSide = 1000000;

struct ImageSize {
    int width = DefaultImageWidth;
    int height = DefaultImageHeight;
};

// Each field of the dialog is the option "--" + its option name in
// form::FieldTable, which carries the field's text.
inline constexpr std::string_view FieldOptionPrefix = "--";
// "--to-" + the option name gives the field's text in a sequence's last frame.
inline constexpr std::string_view EndOptionPrefix = "--to-";

// The option that carries a control's text ("--top"); empty when there is none.
std::string FieldOptionName(int controlId);

struct RenderOptions {
    // The texts given on the command line by control ID; fields left out
    // keep the dialog's initial texts.
    std::map<int, std::string> fieldTexts;
    ImageSize size;
    bool sizeGiven = false;
    std::string output; // StandardOutputName for standard output
    bool quiet = false;

    // A picture whose texts and size stand in for those not given.
    std::optional<std::string> fromFile;
    // A sequence: its number of frames, the texts and size of its last
    // frame where they differ from the first (--to-FIELD), the frames to
    // make, and a video stream instead of PNG files.
    std::optional<long long> frames;
    std::map<int, std::string> endTexts;
    std::optional<ImageSize> endSize;
    std::optional<FrameRange> frameRange;
    bool y4m = false;
};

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

// "WxH" with decimal digits only ('x' or 'X' between), each side from 1 to
// LargestImageSide; nothing else is accepted.
bool ParseImageSize(std::string_view text, ImageSize& size);

} // namespace potential::tools
