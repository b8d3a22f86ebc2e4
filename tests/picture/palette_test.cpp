#include "picture/palette.h"
#include "picture/video_colours.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace potential::picture {
namespace {

struct KnownColours {
    const char* name;
    PaletteColour first;
    PaletteColour middle; // level 128
    PaletteColour last;
};

class BuiltInPaletteTest : public testing::TestWithParam<KnownColours> {};

// Samples both ends and the middle of each palette, then goes back from the colours to the name,
// so lookup in both directions has to agree.
TEST_P(BuiltInPaletteTest, HasThePublishedColours)
{
    const KnownColours& known = GetParam();
    const std::optional<Palette> palette = BuiltInPalette(known.name);
    ASSERT_TRUE(palette);
    EXPECT_EQ((*palette)[0], known.first);
    EXPECT_EQ((*palette)[128], known.middle);
    EXPECT_EQ((*palette)[255], known.last);
    EXPECT_EQ(BuiltInPaletteName(*palette), known.name);
}

INSTANTIATE_TEST_SUITE_P(Names, BuiltInPaletteTest,
                         testing::Values(KnownColours{"grey", {0, 0, 0}, {128, 128, 128}, {255, 255, 255}},
                                         // The ends of viridis are #440154 and #fde725.
                                         KnownColours{"viridis", {68, 1, 84}, {33, 145, 140}, {253, 231, 37}},
                                         KnownColours{"magma", {0, 0, 4}, {183, 55, 121}, {252, 253, 191}},
                                         KnownColours{"inferno", {0, 0, 4}, {188, 55, 84}, {252, 255, 164}},
                                         KnownColours{"fire", {0, 0, 0}, {255, 129, 0}, {255, 255, 255}},
                                         KnownColours{"gold", {0, 7, 100}, {244, 224, 161}, {0, 7, 100}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BuiltInPalette, NamesAreDistinctPalettesAndOthersAreNone)
{
    std::set<std::string_view> names(BuiltInPaletteNames().begin(), BuiltInPaletteNames().end());
    EXPECT_EQ(names.size(), BuiltInPaletteNames().size());
    EXPECT_EQ(BuiltInPaletteNames().front(), GreyPaletteName);
    // This round trip also proves that the palettes differ: if two names shared the same colours,
    // the reverse lookup would give one answer for both and fail for one of them.
    for (const std::string_view name : BuiltInPaletteNames())
        EXPECT_EQ(BuiltInPaletteName(*BuiltInPalette(name)), name);
    // Names match by exact case, and an unknown name gives no palette instead of a default one.
    EXPECT_FALSE(BuiltInPalette("Viridis"));
    EXPECT_FALSE(BuiltInPalette(""));
    // Black except for entry 7, where grey would hold {7, 7, 7}.
    Palette unnamed{};
    unnamed[7] = {1, 2, 3};
    EXPECT_FALSE(BuiltInPaletteName(unnamed));
}

// 256 lines of "level level/2 255-level".
std::string MapText(int lines, const std::string& lineEnd = "\n")
{
    std::string text;
    // Level 7 gives "7 3 248" and level 255 gives "255 127 0". The three columns differ, so
    // swapped channels would show.
    for (int level = 0; level < lines; ++level)
        text += std::to_string(level) + " " + std::to_string(level / 2) + " " + std::to_string(255 - level) + lineEnd;
    return text;
}

TEST(ParsePaletteText, ReadsTheColourMapsOfFractalPrograms)
{
    // Comments after the numbers, blank lines, tabs and carriage returns.
    std::string text = "  0 0 0   black, the far outside\n\n" + MapText(256).substr(MapText(1).size());
    // The + 1 steps past the newline that ends level 6, so the tab and carriage return form a line
    // of their own before level 7.
    text.insert(text.find("\n7 3 248\n") + 1, "\t\r\n");
    const PaletteTextRead read = ParsePaletteText(text);
    // The message is dereferenced only when the assertion fails, which is when an error exists.
    ASSERT_FALSE(read.error) << *read.error;
    EXPECT_EQ(read.palette[0], (PaletteColour{0, 0, 0}));
    // Lies behind both blank lines: had either taken up a level, entry 9 would hold an earlier
    // line's colour.
    EXPECT_EQ(read.palette[9], (PaletteColour{9, 4, 246}));
    EXPECT_EQ(read.palette[255], (PaletteColour{255, 127, 0}));
    EXPECT_FALSE(ParsePaletteText(MapText(256, "\r\n")).error);
}

struct BadMap {
    const char* name;
    std::string text;
    std::string error;
};

class ParsePaletteTextErrors : public testing::TestWithParam<BadMap> {};

// Compares the whole message, so a change of wording in the parser has to be repeated in the
// table.
TEST_P(ParsePaletteTextErrors, SaysWhatIsWrong)
{
    const PaletteTextRead read = ParsePaletteText(GetParam().text);
    ASSERT_TRUE(read.error);
    EXPECT_EQ(*read.error, GetParam().error);
}

const std::string Line3 = "its line 3 is not three numbers from 0 to 255 (red green blue)";

INSTANTIATE_TEST_SUITE_P(Maps, ParsePaletteTextErrors,
                         testing::Values(BadMap{"Empty", "", "it holds 0 colours, not 256"},
                                         BadMap{"TooFew", MapText(255), "it holds 255 colours, not 256"},
                                         BadMap{"TooMany", MapText(256) + "1 2 3\n", "it holds more than 256 colours"},
                                         BadMap{"AboveByte", "1 2 3\n4 5 6\n7 256 9\n", Line3},
                                         BadMap{"TwoNumbers", "1 2 3\n4 5 6\n7 8\n", Line3},
                                         BadMap{"Commas", "1 2 3\n4 5 6\n7,8,9\n", Line3},
                                         BadMap{"CommentGlued", "1 2 3\n4 5 6\n7 8 9x\n", Line3},
                                         BadMap{"Signed", "1 2 3\n4 5 6\n7 +8 9\n", Line3},
                                         BadMap{"Huge", "1 2 3\n4 5 6\n7 99999999999999999999 9\n", Line3}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FullRangeBt709, GreyKeepsItsValueAndColoursTakeTheMatrix)
{
    Palette palette = *BuiltInPalette(GreyPaletteName);
    // The three luma weights add up to 1, so grey has Y equal to its level and no colour
    // difference, which leaves both chroma values at 128. Full range means that 0 and 255 stay as
    // they are.
    for (int level = 0; level < 256; ++level)
        EXPECT_EQ(FullRangeBt709(palette)[level], (VideoColour{static_cast<std::uint8_t>(level), 128, 128}));

    palette[0] = {255, 0, 0};
    palette[1] = {0, 0, 255};
    palette[2] = {0, 255, 0};
    const auto colours = FullRangeBt709(palette);
    // Y = 0.2126 R + 0.7152 G + 0.0722 B, Cb = 128 + (B - Y) / 1.8556,
    // Cr = 128 + (R - Y) / 1.5748; pure red's Cr (255.5) is held at 255.
    EXPECT_EQ(colours[0], (VideoColour{54, 99, 255}));
    // Blue: Y = 0.0722 * 255 = 18.4, Cb = 128 + 236.6 / 1.8556 = 255.5, held at 255, and Cr = 128
    // - 18.4 / 1.5748 = 116.3.
    EXPECT_EQ(colours[1], (VideoColour{18, 255, 116}));
    // Green: Y = 182.4, Cb = 128 - 98.3 = 29.7, rounded up to 30, and Cr = 128 - 115.8 = 12.2.
    // Cutting off the fraction would give 29 for Cb.
    EXPECT_EQ(colours[2], (VideoColour{182, 30, 12}));
}

} // namespace
} // namespace potential::picture
