#include "render/command_line.h"

#include "core/number_text.h"
#include "picture/quoted_text.h"
#include "fields/field_table.h"
#include "fields/outside_texts.h"

#include <unistd.h>

#include <charconv>
#include <optional>

namespace potential::render {

using namespace picture;

namespace {

const fields::FieldEntry* FindFieldOption(std::string_view name)
{
    if (!name.starts_with(fields::FieldOptionPrefix))
        return nullptr;
    return fields::FindFieldByOption(name.substr(fields::FieldOptionPrefix.size()));
}

// The field of "--to-top" and the like, the text of a sequence's last frame.
const fields::FieldEntry* FindEndFieldOption(std::string_view name)
{
    if (!name.starts_with(EndOptionPrefix))
        return nullptr;
    return fields::FindFieldByOption(name.substr(EndOptionPrefix.size()));
}

// Starts from a fresh CommandLine, so options read before the error are not handed on.
CommandLine Fail(std::string message)
{
    CommandLine result;
    result.action = CommandLineAction::UsageError;
    result.error = std::move(message);
    return result;
}

} // namespace

bool ShowsProgress(const RenderOptions& options)
{
    return !options.quiet && ::isatty(STDERR_FILENO);
}

bool TellsChoices(const RenderOptions& options)
{
    // -v outweighs -q here: with both given the choices are still told, though no bar is drawn.
    return options.verbose || ShowsProgress(options);
}

CommandLine ParseCommandLine(std::span<const std::string_view> arguments)
{
    CommandLine result;
    RenderOptions& options = result.options;
    bool haveOutput = false;
    std::string firstEndOption; // named when --frames is missing
    std::string_view sizeText;

    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string_view argument = arguments[i];
        std::string_view name = argument;
        std::optional<std::string_view> attached;

        if (argument.starts_with("--") && argument.size() > 2) {
            const std::size_t equals = argument.find('=');
            if (equals != std::string_view::npos) {
                name = argument.substr(0, equals);
                attached = argument.substr(equals + 1);
            }
        } else if (argument.starts_with("-o") && argument.size() > 2) {
            name = "-o";
            attached = argument.substr(2);
        } else if (argument == "--" || argument == "-" || !argument.starts_with("-")) {
            return Fail("unexpected argument " + QuotedText(argument));
        }

        // Flags take no value.
        const bool isHelp = name == "--help" || name == "-h";
        const bool isVersion = name == "--version";
        const bool isQuiet = name == "--quiet" || name == "-q";
        const bool isY4m = name == "--y4m";
        const bool isVerbose = name == "--verbose" || name == "-v";
        if (isHelp || isVersion || isQuiet || isY4m || isVerbose) {
            if (attached)
                return Fail("option " + QuotedText(name) + " takes no value");
            if (isHelp) {
                result.action = CommandLineAction::ShowHelp;
                return result;
            }
            if (isVersion) {
                result.action = CommandLineAction::ShowVersion;
                return result;
            }
            if (isY4m)
                options.y4m = true;
            else if (isVerbose)
                options.verbose = true;
            else
                options.quiet = true;
            continue;
        }

        const fields::FieldEntry* field = FindFieldOption(name);
        const fields::FieldEntry* endField = FindEndFieldOption(name);
        const bool isSize = name == "--size";
        const bool isCrop = name == "--crop";
        const bool isEndSize = name == "--to-size";
        const bool isOutput = name == "--output" || name == "-o";
        const bool isFrom = name == "--from";
        const bool isFrames = name == "--frames";
        const bool isFrameRange = name == "--frame-range";
        const bool isPalette = name == "--palette";
        if (!field && !endField && !isSize && !isCrop && !isEndSize && !isOutput && !isFrom && !isFrames &&
            !isFrameRange && !isPalette)
            return Fail("unknown option " + QuotedText(name));
        if ((endField || isEndSize) && firstEndOption.empty())
            firstEndOption = name;

        std::string_view value;
        if (attached) {
            value = *attached;
        } else if (i + 1 < arguments.size()) {
            value = arguments[++i];
        } else {
            return Fail("option " + QuotedText(name) + " needs a value");
        }

        const std::string sizeHint = " (expected WxH, each side from 1 to " + IntegerText(LargestImageSide) + ")";
        if (field) {
            options.fieldTexts[field->id] = std::string(value);
        } else if (endField) {
            options.endTexts[endField->id] = std::string(value);
        } else if (isSize) {
            // Checked against an image's largest side at the end, once it
            // is known whether a crop is cut from it.
            if (!ParsePictureSize(value, options.pictureSize))
                return Fail("invalid size " + QuotedText(value) + sizeHint);
            sizeText = value;
            options.sizeGiven = true;
        } else if (isCrop) {
            CropGeometry crop;
            if (!ParseCropGeometry(value, crop))
                return Fail("invalid crop " + QuotedText(value) + " (expected WxH+X+Y, each side from 1 to " +
                            IntegerText(LargestImageSide) + ")");
            options.crop = crop;
        } else if (isEndSize) {
            ImageSize endSize;
            if (!ParseImageSize(value, endSize))
                return Fail("invalid size " + QuotedText(value) + sizeHint);
            options.endSize = endSize;
        } else if (isPalette) {
            if (value.empty())
                return Fail("the --palette name is empty");
            options.palette = std::string(value);
        } else if (isFrom) {
            if (value.empty())
                return Fail("the --from file name is empty");
            options.fromFile = std::string(value);
        } else if (isFrames) {
            options.frames = ParseFrameCount(value);
            if (!options.frames)
                return Fail("invalid frame count " + QuotedText(value) + " (expected a whole number from 2 to " +
                            IntegerText(MostFrames) + ")");
        } else if (isFrameRange) {
            options.frameRange = ParseFrameRange(value);
            if (!options.frameRange)
                return Fail("invalid frame range " + QuotedText(value) +
                            " (expected A-B, first and last frame numbered from 0, A not above B)");
        } else {
            if (value.empty())
                return Fail("the output file name is empty");
            options.output = std::string(value);
            haveOutput = true;
        }
    }

    if (!options.frames) {
        if (!firstEndOption.empty())
            return Fail("option " + QuotedText(firstEndOption) +
                        " needs --frames N: it gives the last frame of a sequence");
        if (options.frameRange)
            return Fail("option '--frame-range' needs --frames N");
        if (options.y4m)
            return Fail("option '--y4m' needs --frames N");
    }
    if (options.sizeGiven) {
        const bool fitsImage = options.pictureSize.width <= LargestImageSide &&
                               options.pictureSize.height <= LargestImageSide;
        if (!fitsImage && !options.crop)
            return Fail("invalid size " + QuotedText(sizeText) + " (expected WxH, each side from 1 to " +
                        IntegerText(LargestImageSide) + ")");
        if (fitsImage)
            options.size = {static_cast<int>(options.pictureSize.width), static_cast<int>(options.pictureSize.height)};
    }
    if (options.crop && options.frames)
        return Fail("option '--crop' makes one picture; it does not go with --frames");
    if (!haveOutput)
        return Fail("no output file given (use -o FILE, or -o - for standard output)");
    result.action = CommandLineAction::Render;
    return result;
}

} // namespace potential::render
