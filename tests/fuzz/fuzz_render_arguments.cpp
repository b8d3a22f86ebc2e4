// potential-render's arguments, taken from the input split at NUL bytes (argv
// entries can hold no NUL). A plain reading of the documented option grammar
// must agree with the product on the action and every option; when it
// renders, the field texts must then save exactly as the reference walk of
// the exchange says, a rejection naming the first failing field's option.

#include "core/parameter_set.h"
#include "fuzz_check.h"
#include "reference_exchange.h"
#include "render/command_line.h"
#include "fields/field_texts.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

using namespace fuzz_reference;

namespace {

enum class Action { Render, Help, Version, UsageError };

struct Reading {
    Action action = Action::UsageError;
    potential::fields::FieldTexts fieldTexts;
    int width = 1024;
    int height = 1024;
    std::string output;
    bool quiet = false;
    bool verbose = false;
    std::optional<std::string> palette;
    bool sizeGiven = false;
    std::pair<long long, long long> pictureSize;  // --size as given
    std::optional<std::array<long long, 4>> crop; // width, height, x, y
    std::optional<std::string> from;
    std::optional<long long> frames;
    potential::fields::FieldTexts endTexts;
    std::optional<std::pair<int, int>> endSize;
    std::optional<std::pair<long long, long long>> frameRange;
    bool y4m = false;
};

// Decimal digits only, worth from `least` to `most`.
std::optional<long long> Decimal(std::string_view text, long long least, long long most)
{
    // Without this an empty text would pass the digit loop and count as 0 wherever `least` is 0.
    if (text.empty())
        return std::nullopt;
    for (char c : text) {
        if (!IsDigit(c))
            return std::nullopt;
    }
    // Leading zeros must not count towards the length limit below; the last digit stays, so "000"
    // becomes "0".
    while (text.size() > 1 && text.front() == '0')
        text.remove_prefix(1);
    // Eighteen digits always fit a long long, so the sum below can't overflow, and the largest
    // bound used here, 2^53, has only sixteen.
    if (text.size() > 18)
        return std::nullopt;
    long long value = 0;
    for (char c : text)
        value = value * 10 + (c - '0');
    if (value < least || value > most)
        return std::nullopt;
    return value;
}

// A frame number, at most 1000000000.
std::optional<long long> FrameNumber(std::string_view text)
{
    return Decimal(text, 0, 1000000000);
}

// One side of --size, from 1 to 1000000.
std::optional<int> ImageSide(std::string_view text)
{
    const std::optional<long long> side = Decimal(text, 1, 1000000);
    // The cast loses nothing, as the side is at most 1000000.
    return side ? std::optional<int>(static_cast<int>(*side)) : std::nullopt;
}

// "WxH" (or "WX"H), each side as ImageSide.
std::optional<std::pair<int, int>> Size(std::string_view value)
{
    // Splits at the first cross only: "640x480" gives 640 and 480, while "1x2x3" leaves "2x3" as
    // the height, which Decimal refuses.
    const std::size_t cross = value.find_first_of("xX");
    if (cross == std::string_view::npos)
        return std::nullopt;
    const std::optional<int> width = ImageSide(value.substr(0, cross));
    const std::optional<int> height = ImageSide(value.substr(cross + 1));
    if (!width || !height)
        return std::nullopt;
    return std::pair{*width, *height};
}

// The side of a picture a crop may be cut from: up to 2^53, where every
// column is still a whole double.
constexpr long long LargestPictureSide = 1LL << 53;

// --size: "WxH", each side from 1 to LargestPictureSide; only a crop may be
// cut from a picture larger than ImageSide allows.
std::optional<std::pair<long long, long long>> PictureSides(std::string_view value)
{
    const std::size_t cross = value.find_first_of("xX");
    if (cross == std::string_view::npos)
        return std::nullopt;
    const auto width = Decimal(value.substr(0, cross), 1, LargestPictureSide);
    const auto height = Decimal(value.substr(cross + 1), 1, LargestPictureSide);
    if (!width || !height)
        return std::nullopt;
    return std::pair{*width, *height};
}

// --crop: "WxH+X+Y", the sides as ImageSide, the corner from 0.
std::optional<std::array<long long, 4>> Crop(std::string_view value)
{
    // For "640x480+10+20" the plus signs stand at 7 and 10, giving the sides "640x480", x "10" and
    // y "20". A third plus would end up in y and be refused there.
    const std::size_t first = value.find('+');
    if (first == std::string_view::npos)
        return std::nullopt;
    const std::size_t second = value.find('+', first + 1);
    if (second == std::string_view::npos)
        return std::nullopt;
    const auto sides = Size(value.substr(0, first));
    const auto x = Decimal(value.substr(first + 1, second - first - 1), 0, LargestPictureSide);
    const auto y = Decimal(value.substr(second + 1), 0, LargestPictureSide);
    if (!sides || !x || !y)
        return std::nullopt;
    return std::array<long long, 4>{sides->first, sides->second, *x, *y};
}

// Exact match only, with no abbreviations. The pointer leads into the constant ExchangeOrder
// array, so it stays valid; null means that no field has this option.
const Field* FieldForOption(std::string_view name)
{
    for (const Field& field : ExchangeOrder) {
        if (field.option == name)
            return &field;
    }
    return nullptr;
}

// "--name VALUE", "--name=VALUE", "-o FILE", "-oFILE"; flags take no value;
// --help and --version act when reached; a later option replaces an earlier
// one; a value is taken as it stands; an output is required.
Reading ReadArguments(const std::vector<std::string_view>& arguments)
{
    Reading r;
    bool haveOutput = false;
    std::string_view firstEnd;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string_view argument = arguments[i];
        std::string_view name = argument;
        std::optional<std::string_view> attached;
        if (argument.size() > 2 && argument.substr(0, 2) == "--") {
            const std::size_t equals = argument.find('=');
            if (equals != std::string_view::npos) {
                name = argument.substr(0, equals);
                attached = argument.substr(equals + 1);
            }
        } else if (argument.size() > 2 && argument.substr(0, 2) == "-o") {
            name = "-o";
            attached = argument.substr(2);
        } else if (argument.empty() || argument[0] != '-' || argument == "-" || argument == "--") {
            return Reading{};
        }

        if (name == "--help" || name == "-h" || name == "--version" || name == "--quiet" || name == "-q" ||
            name == "--y4m" || name == "--verbose" || name == "-v") {
            if (attached)
                return Reading{};
            if (name == "--help" || name == "-h") {
                r.action = Action::Help;
                return r;
            }
            if (name == "--version") {
                r.action = Action::Version;
                return r;
            }
            if (name == "--y4m")
                r.y4m = true;
            else if (name == "--verbose" || name == "-v")
                r.verbose = true;
            else
                r.quiet = true;
            continue;
        }

        const Field* field = FieldForOption(name);
        const Field* endField = name.substr(0, 5) == "--to-" ? FieldForOption("--" + std::string(name.substr(5)))
                                                             : nullptr;
        const bool size = name == "--size";
        const bool endSize = name == "--to-size";
        const bool output = name == "--output" || name == "-o";
        const bool from = name == "--from";
        const bool frames = name == "--frames";
        const bool frameRange = name == "--frame-range";
        const bool palette = name == "--palette";
        const bool crop = name == "--crop";
        if (!field && !endField && !size && !endSize && !output && !from && !frames && !frameRange && !palette && !crop)
            return Reading{};
        if ((endField || endSize) && firstEnd.empty())
            firstEnd = name;
        std::string_view value;
        if (attached)
            value = *attached;
        else if (i + 1 < arguments.size())
            value = arguments[++i];
        else
            return Reading{};

        if (field) {
            r.fieldTexts[field->id] = std::string(value);
        } else if (endField) {
            r.endTexts[endField->id] = std::string(value);
        } else if (size) {
            const auto sides = PictureSides(value);
            if (!sides)
                return Reading{};
            r.pictureSize = *sides;
            r.sizeGiven = true;
        } else if (crop) {
            r.crop = Crop(value);
            if (!r.crop)
                return Reading{};
        } else if (endSize) {
            r.endSize = Size(value);
            if (!r.endSize)
                return Reading{};
        } else if (from) {
            if (value.empty())
                return Reading{};
            r.from = std::string(value);
        } else if (palette) {
            if (value.empty())
                return Reading{};
            r.palette = std::string(value);
        } else if (frames) {
            r.frames = FrameNumber(value);
            if (!r.frames || *r.frames < 2)
                return Reading{};
        } else if (frameRange) {
            const std::size_t dash = value.find('-');
            if (dash == std::string_view::npos)
                return Reading{};
            const auto first = FrameNumber(value.substr(0, dash));
            const auto last = FrameNumber(value.substr(dash + 1));
            if (!first || !last || *first > *last)
                return Reading{};
            r.frameRange = std::pair{*first, *last};
        } else {
            if (value.empty())
                return Reading{};
            r.output = std::string(value);
            haveOutput = true;
        }
    }
    // The options of a sequence need --frames.
    if (!r.frames && (!firstEnd.empty() || r.frameRange || r.y4m))
        return Reading{};
    if (r.sizeGiven) {
        const bool fitsImage = r.pictureSize.first <= 1000000 && r.pictureSize.second <= 1000000;
        if (!fitsImage && !r.crop)
            return Reading{};
        if (fitsImage) {
            r.width = static_cast<int>(r.pictureSize.first);
            r.height = static_cast<int>(r.pictureSize.second);
        }
    }
    // A crop is one picture, never a sequence.
    if (r.crop && r.frames)
        return Reading{};
    if (!haveOutput)
        return Reading{};
    r.action = Action::Render;
    return r;
}

// Maps the product's action onto the reference's own enum. There is no default label, so a
// compiler can warn when an enumerator is added; an unlisted value counts as a usage error.
Action ActionOf(potential::render::CommandLineAction action)
{
    switch (action) {
    case potential::render::CommandLineAction::Render: return Action::Render;
    case potential::render::CommandLineAction::ShowHelp: return Action::Help;
    case potential::render::CommandLineAction::ShowVersion: return Action::Version;
    case potential::render::CommandLineAction::UsageError: break;
    }
    return Action::UsageError;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    std::vector<std::string_view> arguments;
    for (std::size_t start = 0; start < input.size();) {
        const std::size_t nul = input.find('\0', start);
        const std::size_t end = nul == std::string_view::npos ? input.size() : nul;
        arguments.push_back(input.substr(start, end - start));
        start = end + 1;
    }

    const Reading expected = ReadArguments(arguments);
    const potential::render::CommandLine line =
        potential::render::ParseCommandLine(std::span<const std::string_view>(arguments));

    Check(ActionOf(line.action) == expected.action, "the action the arguments ask for");
    if (expected.action == Action::UsageError) {
        Check(!line.error.empty(), "a usage error says what is wrong");
        return 0;
    }
    if (expected.action != Action::Render)
        return 0;

    const potential::render::RenderOptions& options = line.options;
    Check(options.fieldTexts == expected.fieldTexts, "each field option's last value, as given");
    Check(options.size.width == expected.width && options.size.height == expected.height, "the image size");
    Check(options.output == expected.output, "the output name");
    Check(options.quiet == expected.quiet, "the quiet flag");
    Check(options.verbose == expected.verbose, "the verbose flag");
    Check(options.palette == expected.palette, "the palette as given");
    Check(options.sizeGiven == expected.sizeGiven, "whether a size was given");
    Check(!expected.sizeGiven || (options.pictureSize.width == expected.pictureSize.first &&
                                  options.pictureSize.height == expected.pictureSize.second),
          "the size of the picture, as given");
    Check(options.crop.has_value() == expected.crop.has_value() &&
              (!expected.crop ||
               (options.crop->width == (*expected.crop)[0] && options.crop->height == (*expected.crop)[1] &&
                options.crop->x == (*expected.crop)[2] && options.crop->y == (*expected.crop)[3])),
          "the crop");
    Check(options.fromFile == expected.from, "the picture to start from");
    Check(options.frames == expected.frames, "the number of frames");
    Check(options.endTexts == expected.endTexts, "each --to- option's last value, as given");
    Check(options.endSize.has_value() == expected.endSize.has_value() &&
              (!expected.endSize || (options.endSize->width == expected.endSize->first &&
                                     options.endSize->height == expected.endSize->second)),
          "the last frame's size");
    Check(options.frameRange.has_value() == expected.frameRange.has_value() &&
              (!expected.frameRange || (options.frameRange->first == expected.frameRange->first &&
                                        options.frameRange->last == expected.frameRange->second)),
          "the frame range");
    Check(options.y4m == expected.y4m, "the video stream flag");

    potential::fields::FieldTexts texts;
    for (const Field& field : ExchangeOrder)
        texts[field.id] = std::string(field.initialText);
    for (const auto& [field, text] : expected.fieldTexts)
        texts[field] = text;
    const Expectation saved = WalkTheExchange(texts, potential::ParameterSet{});

    const potential::fields::SavedFields given = potential::fields::SaveFieldTexts(options.fieldTexts);
    Check(given.error.has_value() == (saved.failingField != nullptr), "rejected exactly when a field fails");
    CheckSameParameters(given.parameters, saved.parameters);
    if (saved.failingField) {
        Check(given.error->option == saved.failingField->option, "names the first failing field's option");
        Check(given.error->message == saved.message, "with that step's message");
    } else {
        CheckAcceptedRanges(given.parameters);
    }
    return 0;
}
