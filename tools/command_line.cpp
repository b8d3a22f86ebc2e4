/*
 * Turns the program's arguments into a CommandLine in one left-to-right pass, without printing or
 * exiting. ParseCommandLine splits an argument into a name and an optional attached value, settles
 * the flags first, then looks the name up as a dialog field, and takes the value from the attached
 * text or the next argument. Field texts are stored unchecked by control ID, while a size is
 * parsed here by ParseImageSize. The first mistake ends the pass through Fail.
 */
#include "tools/command_line.h"

#include "core/number_text.h"
#include "tools/quoted_text.h"
#include "ui/form/field_table.h"

#include <charconv>
#include <optional>

namespace potential::tools {

std::string FieldOptionName(int controlId)
{
    const form::FieldEntry* field = form::FindField(controlId);
    return field ? std::string(FieldOptionPrefix) + std::string(field->option) : std::string();
}

namespace {

std::optional<int> ParseImageSide(std::string_view text)
{
    // A side must begin with a digit, so an empty text, a sign or a space is refused before the
    // conversion.
    if (text.empty() || !IsDigit(text.front()))
        return std::nullopt;
    unsigned long long value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The conversion must use up the whole text: "12px" stops at 'p' and fails. A number too large
    // for the type is reported in ec.
    if (ec != std::errc{} || end != text.data() + text.size())
        return std::nullopt;
    // The range is checked in the wide type, so the cast below cannot change the value.
    if (value < 1 || value > static_cast<unsigned long long>(LargestImageSide))
        return std::nullopt;
    return static_cast<int>(value);
}

const form::FieldEntry* FindFieldOption(std::string_view name)
{
    if (!name.starts_with(FieldOptionPrefix))
        return nullptr;
    return form::FindFieldByOption(name.substr(FieldOptionPrefix.size()));
}

CommandLine Fail(std::string message)
{
    // Starts from a fresh result, so options gathered before the mistake are dropped.
    CommandLine result;
    result.action = CommandLineAction::UsageError;
    result.error = std::move(message);
    return result;
}

std::string Quoted(std::string_view text)
{
    return QuotedText(text);
}

} // namespace

bool ParseImageSize(std::string_view text, ImageSize& size)
{
    // Splits at the first cross: "640x480" gives 640 and 480, while "1x2x3" leaves "2x3", which
    // fails as a side.
    const std::size_t cross = text.find_first_of("xX");
    if (cross == std::string_view::npos)
        return false;
    const std::optional<int> width = ParseImageSide(text.substr(0, cross));
    const std::optional<int> height = ParseImageSide(text.substr(cross + 1));
    if (!width || !height)
        return false;
    // Written once both sides are valid, so a rejected text leaves the caller's size as it was.
    size.width = *width;
    size.height = *height;
    return true;
}

CommandLine ParseCommandLine(std::span<const std::string_view> arguments)
{
    CommandLine result;
    RenderOptions& options = result.options;
    bool haveOutput = false;

    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string_view argument = arguments[i];
        std::string_view name = argument;
        std::optional<std::string_view> attached;

        if (argument.starts_with("--") && argument.size() > 2) {
            // The first '=' splits, so "--zr=a=b" has the value "a=b". "--zr=" attaches an empty
            // value, which still counts as given.
            const std::size_t equals = argument.find('=');
            if (equals != std::string_view::npos) {
                name = argument.substr(0, equals);
                attached = argument.substr(equals + 1);
            }
        } else if (argument.starts_with("-o") && argument.size() > 2) {
            name = "-o";
            attached = argument.substr(2);
        } else if (argument == "--" || argument == "-" || !argument.starts_with("-")) {
            return Fail("unexpected argument " + Quoted(argument));
        }

        // Flags take no value.
        const bool isHelp = name == "--help" || name == "-h";
        const bool isVersion = name == "--version";
        const bool isQuiet = name == "--quiet" || name == "-q";
        if (isHelp || isVersion || isQuiet) {
            if (attached)
                return Fail("option " + Quoted(name) + " takes no value");
            // Returns at once: later arguments are not examined and no output file is required.
            if (isHelp) {
                result.action = CommandLineAction::ShowHelp;
                return result;
            }
            if (isVersion) {
                result.action = CommandLineAction::ShowVersion;
                return result;
            }
            options.quiet = true;
            continue;
        }

        const form::FieldEntry* field = FindFieldOption(name);
        const bool isSize = name == "--size";
        const bool isOutput = name == "--output" || name == "-o";
        if (!field && !isSize && !isOutput)
            return Fail("unknown option " + Quoted(name));

        std::string_view value;
        if (attached) {
            value = *attached;
        } else if (i + 1 < arguments.size()) {
            // Stepping i past the value keeps the loop from reading it as an option, so "-o -"
            // works.
            value = arguments[++i];
        } else {
            return Fail("option " + Quoted(name) + " needs a value");
        }

        if (field) {
            options.fieldTexts[field->controlId] = std::string(value);
        } else if (isSize) {
            if (!ParseImageSize(value, options.size))
                return Fail("invalid size " + Quoted(value) + " (expected WxH, each side from 1 to " +
                            IntegerText(LargestImageSide) + ")");
        } else {
            if (value.empty())
                return Fail("the output file name is empty");
            options.output = std::string(value);
            haveOutput = true;
        }
    }

    if (!haveOutput)
        return Fail("no output file given (use -o FILE, or -o - for standard output)");
    result.action = CommandLineAction::Render;
    return result;
}

} // namespace potential::tools
