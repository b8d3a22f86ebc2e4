#include "render/command_line.h"
#include "fields/field_table.h"

#include <gtest/gtest.h>

#include <vector>

namespace potential::render {

using namespace picture;
namespace {

// The views point into literals or into strings the caller keeps alive; only the vector of views
// is copied.
CommandLine Parse(std::vector<std::string_view> arguments)
{
    return ParseCommandLine(arguments);
}

TEST(CommandLineTest, ValuesAreTakenAsTheyStand)
{
    // A value may start with '-', be empty, or carry '='; the last of two wins.
    const CommandLine parsed = Parse({"--left", "-2.5", "--top=", "--zr", "--cr", "--ci=a=b", "-o-", "--radius", "5",
                                      "--radius", "6", "--size", "30X20", "-q"});
    ASSERT_EQ(parsed.action, CommandLineAction::Render) << parsed.error;
    const potential::fields::FieldTexts expected = {{fields::FieldId::Left, "-2.5"},
                                                    {fields::FieldId::Top, ""},
                                                    {fields::FieldId::Zr, "--cr"},
                                                    {fields::FieldId::Ci, "a=b"},
                                                    {fields::FieldId::Radius, "6"}};
    EXPECT_EQ(parsed.options.fieldTexts, expected);
    EXPECT_EQ(parsed.options.output, "-");
    EXPECT_EQ(parsed.options.size.width, 30);
    EXPECT_EQ(parsed.options.size.height, 20);
    EXPECT_TRUE(parsed.options.quiet);
}

TEST(CommandLineTest, DefaultsAndEveryFieldOption)
{
    const CommandLine bare = Parse({"--output", "x.png"});
    ASSERT_EQ(bare.action, CommandLineAction::Render);
    EXPECT_TRUE(bare.options.fieldTexts.empty());
    EXPECT_EQ(bare.options.size.width, 1024);
    EXPECT_EQ(bare.options.size.height, 1024);
    EXPECT_FALSE(bare.options.quiet);

    // Each field option reaches its own control.
    std::vector<std::string> names;
    for (const fields::FieldEntry& field : fields::FieldTable)
        names.push_back("--" + std::string(field.option));
    std::vector<std::string_view> all = {"-o", "x.png"};
    for (const std::string& name : names)
        all.insert(all.end(), {name, name});
    const CommandLine parsed = Parse(all);
    ASSERT_EQ(parsed.action, CommandLineAction::Render);
    ASSERT_EQ(parsed.options.fieldTexts.size(), fields::FieldTable.size());
    for (const fields::FieldEntry& field : fields::FieldTable)
        EXPECT_EQ(parsed.options.fieldTexts.at(field.id), "--" + std::string(field.option));
}

TEST(CommandLineTest, PaletteAndVerbose)
{
    const CommandLine parsed = Parse({"--palette", "-my.map", "-v", "--intensity", "auto", "-o", "x.png"});
    ASSERT_EQ(parsed.action, CommandLineAction::Render) << parsed.error;
    EXPECT_EQ(parsed.options.palette, "-my.map");
    EXPECT_TRUE(parsed.options.verbose);
    EXPECT_EQ(parsed.options.fieldTexts.at(fields::FieldId::Intensity), "auto");
    EXPECT_EQ(Parse({"--palette=viridis", "--verbose", "-o", "x.png"}).options.palette, "viridis");
    EXPECT_FALSE(Parse({"-o", "x.png"}).options.palette);
    EXPECT_FALSE(Parse({"-o", "x.png"}).options.verbose);

    EXPECT_EQ(Parse({"--palette=", "-o", "x.png"}).error, "the --palette name is empty");
    EXPECT_EQ(Parse({"-v=1", "-o", "x.png"}).error, "unknown option '-v=1'");
    EXPECT_EQ(Parse({"--verbose=1", "-o", "x.png"}).error, "option '--verbose' takes no value");
}

TEST(CommandLineTest, HelpAndVersionActWhereTheyStand)
{
    EXPECT_EQ(Parse({"--help"}).action, CommandLineAction::ShowHelp);
    // Parsing stops at -h, so the unknown option after it and the absent output do not matter. In
    // the last case --bogus comes first and wins.
    EXPECT_EQ(Parse({"--radius", "1", "-h", "--bogus"}).action, CommandLineAction::ShowHelp);
    EXPECT_EQ(Parse({"--version"}).action, CommandLineAction::ShowVersion);
    EXPECT_EQ(Parse({"--bogus", "--help"}).action, CommandLineAction::UsageError);
}

TEST(CommandLineTest, ImageSizes)
{
    // Both sides run from 1 to 1000000 inclusive, in plain decimal digits: a leading zero does not
    // mean octal, and signs and blanks are refused.
    const struct {
        const char* text;
        bool accepted;
        int width;
        int height;
    } cases[] = {
        {"1x1", true, 1, 1},
        {"30000x30000", true, 30000, 30000},
        {"1000000x7", true, 1000000, 7},
        {"0640x0480", true, 640, 480},
        {"1000001x7", false, 0, 0},
        {"x5", false, 0, 0},
        {"5 x5", false, 0, 0},
        {"-5x5", false, 0, 0},
        {"5x5 ", false, 0, 0},
        {"5", false, 0, 0},
        {"", false, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        ImageSize size;
        ASSERT_EQ(ParseImageSize(c.text, size), c.accepted);
        if (c.accepted) {
            EXPECT_EQ(size.width, c.width);
            EXPECT_EQ(size.height, c.height);
        }
    }
}

// --size beyond an image's side only names the picture a --crop is cut from.
TEST(CommandLineTest, CropsAndTheSizesTheyAllow)
{
    const struct {
        const char* name;
        std::vector<std::string_view> arguments;
        const char* error; // empty when accepted
    } cases[] = {
        {"crop of the default size", {"--crop", "256x256+768+0"}, ""},
        {"crop of a picture wider than an image",
         {"--size", "4503599627370496x9", "--crop", "5x9+4503599627370491+0"},
         ""},
        {"crop before the size", {"--crop", "5x9+0+0", "--size", "2000000x9"}, ""},
        {"size beyond an image without a crop",
         {"--size", "2000000x9"},
         "invalid size '2000000x9' (expected WxH, each side from 1 to 1000000)"},
        {"size beyond 2^53",
         {"--size", "9007199254740993x9", "--crop", "1x1+0+0"},
         "invalid size '9007199254740993x9' (expected WxH, each side from 1 to 1000000)"},
        {"crop without offsets",
         {"--crop", "5x9"},
         "invalid crop '5x9' (expected WxH+X+Y, each side from 1 to 1000000)"},
        {"crop with a sign",
         {"--crop", "5x9+-1+0"},
         "invalid crop '5x9+-1+0' (expected WxH+X+Y, each side from 1 to 1000000)"},
        {"crop wider than an image",
         {"--crop", "1000001x9+0+0"},
         "invalid crop '1000001x9+0+0' (expected WxH+X+Y, each side from 1 to 1000000)"},
        {"crop of a sequence",
         {"--crop", "5x9+0+0", "--frames", "2"},
         "option '--crop' makes one picture; it does not go with --frames"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string_view> arguments = c.arguments;
        arguments.insert(arguments.end(), {"-o", "x.png"});
        const CommandLine parsed = Parse(arguments);
        EXPECT_EQ(parsed.error, c.error);
        EXPECT_EQ(parsed.action, *c.error ? CommandLineAction::UsageError : CommandLineAction::Render);
    }
    const CommandLine far = Parse({"--size", "4503599627370496x9", "--crop", "5x9+4503599627370491+0", "-o", "-"});
    ASSERT_TRUE(far.options.crop.has_value());
    EXPECT_EQ(far.options.pictureSize.width, 4503599627370496);
    EXPECT_EQ(far.options.crop->x, 4503599627370491);
    EXPECT_EQ(far.options.crop->width, 5);
}

} // namespace
} // namespace potential::render
