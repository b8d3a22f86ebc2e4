// potential-render's arguments, taken from the input split at NUL bytes (argv
// entries can hold no NUL). A plain reading of the documented option grammar
// must agree with the product on the action and every option; when it
// renders, the field texts must then save exactly as the reference walk of
// the exchange says, a rejection naming the first failing field's option.

#include "core/parameter_set.h"
#include "fuzz_check.h"
#include "reference_exchange.h"
#include "tools/command_line.h"
#include "tools/option_fields.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

using namespace fuzz_reference;

namespace {

enum class Action { Render, Help, Version, UsageError };

struct Reading {
    Action action = Action::UsageError;
    std::map<int, std::string> fieldTexts;
    int width = 1024;
    int height = 1024;
    std::string output;
    bool quiet = false;
};

// One side of --size: decimal digits only, from 1 to 1000000.
std::optional<int> ImageSide(std::string_view text)
{
    if (text.empty())
        return std::nullopt;
    for (char c : text) {
        if (!IsDigit(c))
            return std::nullopt;
    }
    while (text.size() > 1 && text.front() == '0')
        text.remove_prefix(1);
    if (text.size() > 7)
        return std::nullopt;
    int value = 0;
    for (char c : text)
        value = value * 10 + (c - '0');
    if (value < 1 || value > 1000000)
        return std::nullopt;
    return value;
}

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

        if (name == "--help" || name == "-h" || name == "--version" || name == "--quiet" || name == "-q") {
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
            r.quiet = true;
            continue;
        }

        const Field* field = FieldForOption(name);
        const bool size = name == "--size";
        const bool output = name == "--output" || name == "-o";
        if (!field && !size && !output)
            return Reading{};
        std::string_view value;
        if (attached)
            value = *attached;
        else if (i + 1 < arguments.size())
            value = arguments[++i];
        else
            return Reading{};

        if (field) {
            r.fieldTexts[field->controlId] = std::string(value);
        } else if (size) {
            const std::size_t cross = value.find_first_of("xX");
            if (cross == std::string_view::npos)
                return Reading{};
            const std::optional<int> width = ImageSide(value.substr(0, cross));
            const std::optional<int> height = ImageSide(value.substr(cross + 1));
            if (!width || !height)
                return Reading{};
            r.width = *width;
            r.height = *height;
        } else {
            if (value.empty())
                return Reading{};
            r.output = std::string(value);
            haveOutput = true;
        }
    }
    if (!haveOutput)
        return Reading{};
    r.action = Action::Render;
    return r;
}

Action ActionOf(potential::tools::CommandLineAction action)
{
    switch (action) {
    case potential::tools::CommandLineAction::Render: return Action::Render;
    case potential::tools::CommandLineAction::ShowHelp: return Action::Help;
    case potential::tools::CommandLineAction::ShowVersion: return Action::Version;
    case potential::tools::CommandLineAction::UsageError: break;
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
    const potential::tools::CommandLine line =
        potential::tools::ParseCommandLine(std::span<const std::string_view>(arguments));

    Check(ActionOf(line.action) == expected.action, "the action the arguments ask for");
    if (expected.action == Action::UsageError) {
        Check(!line.error.empty(), "a usage error says what is wrong");
        return 0;
    }
    if (expected.action != Action::Render)
        return 0;

    const potential::tools::RenderOptions& options = line.options;
    Check(options.fieldTexts == expected.fieldTexts, "each field option's last value, as given");
    Check(options.size.width == expected.width && options.size.height == expected.height, "the image size");
    Check(options.output == expected.output, "the output name");
    Check(options.quiet == expected.quiet, "the quiet flag");

    std::map<int, std::string> texts;
    for (const Field& field : ExchangeOrder)
        texts[field.controlId] = std::string(field.initialText);
    for (const auto& [controlId, text] : expected.fieldTexts)
        texts[controlId] = text;
    const Expectation saved = WalkTheExchange(texts, potential::ParameterSet{});

    const potential::tools::SavedFields fields = potential::tools::SaveFieldTexts(options.fieldTexts);
    Check(fields.error.has_value() == (saved.failingField != nullptr), "rejected exactly when a field fails");
    CheckSameParameters(fields.parameters, saved.parameters);
    if (saved.failingField) {
        Check(fields.error->option == saved.failingField->option, "names the first failing field's option");
        Check(fields.error->message == saved.message, "with that step's message");
    } else {
        CheckAcceptedRanges(fields.parameters);
    }
    return 0;
}
