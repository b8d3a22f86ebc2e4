// The pieces of pictures that remember their parameters and of frame
// sequences: interpolation, output patterns, frame ranges, shell words, PNG
// text chunks and the video stream's header.

#include "core/source.h"
#include "render/command_line.h"
#include "render/frame_interpolation.h"
#include "render/frame_range.h"
#include "fields/field_texts.h"
#include "render/output_pattern.h"
#include "picture/picture_texts.h"
#include "picture/png_row_writer.h"
#include "picture/png_text_reader.h"
#include "picture/shell_word.h"
#include "picture/y4m_writer.h"
#include "fields/data_exchange.h"
#include "fields/outside_texts.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>

namespace potential::render {

using namespace picture;
using fields::FieldId;
using fields::FieldTexts;
namespace {

// The ends of a sequence from the dialog's initial texts with some replaced.
SequenceEnds Ends(const FieldTexts& start, const FieldTexts& end, long long frames)
{
    SequenceEnds ends;
    ends.frames = frames;
    ends.startTexts = fields::InitialFieldTexts();
    for (const auto& [id, text] : start)
        ends.startTexts[id] = text;
    ends.endTexts = ends.startTexts;
    for (const auto& [id, text] : end)
        ends.endTexts[id] = text;
    const fields::SavedFields savedStart = fields::SaveFieldTexts(ends.startTexts);
    const fields::SavedFields savedEnd = fields::SaveFieldTexts(ends.endTexts);
    EXPECT_FALSE(savedStart.error.has_value());
    EXPECT_FALSE(savedEnd.error.has_value());
    ends.start = savedStart.parameters;
    ends.end = savedEnd.parameters;
    return ends;
}

double Value(const FieldTexts& texts, FieldId id)
{
    return fields::ScanRealField(texts.at(id)).value();
}

TEST(FrameInterpolation, EndsAreTheGivenTextsAndFixedFieldsKeepTheirs)
{
    // Texts that are not the shortest form of their value stay as given.
    const SequenceEnds ends = Ends({{FieldId::Radius, "1e3"}, {FieldId::Cr, "+0.30"}, {FieldId::Intensity, "2e2"}},
                                   {{FieldId::Cr, "0.50"}, {FieldId::Intensity, "200.0"}}, 5);
    EXPECT_EQ(FrameFieldTexts(ends, 0), ends.startTexts);
    EXPECT_EQ(FrameFieldTexts(ends, 4), ends.endTexts);
    const FieldTexts middle = FrameFieldTexts(ends, 2);
    EXPECT_EQ(middle.at(FieldId::Radius), "1e3");
    EXPECT_EQ(middle.at(FieldId::Intensity), "2e2"); // the same value at both ends
    EXPECT_EQ(middle.at(FieldId::Cr), "0.4");
    EXPECT_EQ(middle.at(FieldId::Top), "2.1");
}

TEST(FrameInterpolation, ViewZoomsGeometricallyAroundALinearCentre)
{
    // Width 4 to 0.04 and height 2 to 0.02 over 3 frames: 0.4 and 0.2 in the
    // middle; the centre moves from (1, 0) to (3, 2).
    const SequenceEnds ends =
        Ends({{FieldId::Left, "-1"}, {FieldId::Right, "3"}, {FieldId::Bottom, "-1"}, {FieldId::Top, "1"}},
             {{FieldId::Left, "2.98"}, {FieldId::Right, "3.02"}, {FieldId::Bottom, "1.99"}, {FieldId::Top, "2.01"}}, 3);
    ASSERT_FALSE(CheckSequenceEnds(ends).has_value());
    const FieldTexts middle = FrameFieldTexts(ends, 1);
    const double left = Value(middle, FieldId::Left);
    const double right = Value(middle, FieldId::Right);
    const double bottom = Value(middle, FieldId::Bottom);
    const double top = Value(middle, FieldId::Top);
    EXPECT_NEAR(right - left, 0.4, 1e-12);
    EXPECT_NEAR(top - bottom, 0.2, 1e-12);
    EXPECT_NEAR((left + right) / 2, 2.0, 1e-12);
    EXPECT_NEAR((bottom + top) / 2, 1.0, 1e-12);

    // Equal ratios from frame to frame.
    const SequenceEnds long_ = Ends({}, {{FieldId::Left, "-0.021"}, {FieldId::Right, "0.021"}}, 11);
    double previous = 4.2;
    for (long long frame = 1; frame < 11; ++frame) {
        const FieldTexts texts = FrameFieldTexts(long_, frame);
        const double width = Value(texts, FieldId::Right) - Value(texts, FieldId::Left);
        EXPECT_NEAR(width / previous, std::pow(0.01, 0.1), 1e-12) << frame;
        previous = width;
        // The vertical side does not move, so its texts stay.
        EXPECT_EQ(texts.at(FieldId::Top), "2.1");
    }
}

TEST(FrameInterpolation, IntensityMovesGeometricallyBetweenPositiveEnds)
{
    // 10 to 1000 over 3 frames: 100 in the middle, where a line would give 505.
    const SequenceEnds ends = Ends({{FieldId::Intensity, "10"}}, {{FieldId::Intensity, "1000"}}, 3);
    EXPECT_NEAR(Value(FrameFieldTexts(ends, 1), FieldId::Intensity), 100.0, 1e-10);

    struct StepCase {
        double start, end, t, expected;
    };
    const StepCase cases[] = {
        {1e-300, 1e300, 0.5, 1.0},                            // no ratio of the ends overflows
        {2.0, 2.0, 0.3, 2.0},      {-10.0, 10.0, 0.25, -5.0}, // linear unless both are positive
        {0.0, 8.0, 0.5, 4.0},      {200.0, -0.0, 0.5, 100.0},
    };
    for (const StepCase& c : cases)
        EXPECT_NEAR(IntensityStep(c.start, c.end, c.t), c.expected, 1e-12 * std::fabs(c.expected) + 1e-300)
            << c.start << " to " << c.end;
}

// Widths whose ratio leaves the double range, both ways: every frame between
// is a true zoom step, with equal ratios in the logarithm.
TEST(FrameInterpolation, ZoomsAcrossMoreThanTheDoubleRange)
{
    struct Case {
        const char* from;
        const char* to;
    };
    for (const Case& c : {Case{"1e300", "1e-300"}, Case{"1e-160", "1e160"}}) {
        SCOPED_TRACE(c.from);
        const SequenceEnds ends = Ends({{FieldId::Left, std::string("-") + c.from}, {FieldId::Right, c.from}},
                                       {{FieldId::Left, std::string("-") + c.to}, {FieldId::Right, c.to}}, 5);
        ASSERT_EQ(CheckSequenceEnds(ends), std::nullopt);
        const double logFrom = std::log(2 * std::stod(c.from));
        const double logTo = std::log(2 * std::stod(c.to));
        for (long long frame = 1; frame < 4; ++frame) {
            const FieldTexts texts = FrameFieldTexts(ends, frame);
            EXPECT_FALSE(SaveFieldTexts(texts).error.has_value()) << frame;
            const double width = Value(texts, FieldId::Right) - Value(texts, FieldId::Left);
            EXPECT_NEAR(std::log(width), logFrom + (logTo - logFrom) * static_cast<double>(frame) / 4, 1e-9) << frame;
        }
    }
}

TEST(FrameInterpolation, MaxIterRoundsToTheNearestInteger)
{
    // 10 to 20 over 5 frames: 12.5 and 17.5 round away from zero.
    const SequenceEnds ends = Ends({{FieldId::MaxIter, "10"}}, {{FieldId::MaxIter, "20"}}, 5);
    const char* expected[] = {"10", "13", "15", "18", "20"};
    for (long long frame = 0; frame < 5; ++frame)
        EXPECT_EQ(FrameFieldTexts(ends, frame).at(FieldId::MaxIter), expected[frame]);
    EXPECT_EQ(RoundedStep(4, 5, 0.49), 4u);
    EXPECT_EQ(RoundedStep(4, 5, 0.5), 5u);
}

TEST(FrameInterpolation, MiddleTextsAreShortestAndReadBackExactly)
{
    const double values[] = {0.1,     1.0 / 3.0,           -0.0, 1e-5, 1e300, 5e-324, 0.30000000000000004,
                             -2.5e-7, 123456789012345678.0};
    for (const double value : values) {
        const std::string text = ShortestRealText(value);
        SCOPED_TRACE(text);
        const std::optional<double> real = fields::ScanRealField(text);
        ASSERT_TRUE(real.has_value());
        EXPECT_EQ(std::signbit(*real), std::signbit(value));
        EXPECT_EQ(*real, value);
        EXPECT_EQ(ReadNumberText(text), value); // as a source text too
    }
    EXPECT_EQ(ShortestRealText(0.1), "0.1");
    EXPECT_EQ(ShortestRealText(1e-5), "1e-05");

    // Every middle frame's moving texts are the shortest ones of its values.
    const SequenceEnds ends = Ends({{FieldId::Ci, "0.1"}}, {{FieldId::Ci, "0.7"}, {FieldId::Top, "0.3"}}, 7);
    for (long long frame = 1; frame < 6; ++frame) {
        const FieldTexts texts = FrameFieldTexts(ends, frame);
        for (const FieldId id : {FieldId::Ci, FieldId::Top, FieldId::Bottom})
            EXPECT_EQ(texts.at(id), ShortestRealText(Value(texts, id)));
    }
}

TEST(FrameInterpolation, EndsThatCannotBeJoined)
{
    const struct {
        const char* name;
        FieldTexts start;
        FieldTexts end;
        const char* message; // empty when the ends can be joined
    } cases[] = {
        {"r to a number", {}, {{FieldId::Cr, "0.3"}}, "--cr: a source that is r or i must be the same letter"},
        {"r to i", {}, {{FieldId::Cr, "i"}}, "--cr: a source that is r or i"},
        {"number to i", {{FieldId::Zi, "0"}}, {{FieldId::Zi, "I"}}, "--zi: a source"},
        {"r to R", {}, {{FieldId::Cr, "R"}}, ""},
        {"infinite intensity that moves",
         {{FieldId::Intensity, "1e999"}},
         {{FieldId::Intensity, "200"}},
         "--intensity: a value that changes"},
        {"infinite intensity that stays", {{FieldId::Intensity, "1e999"}}, {{FieldId::Intensity, "1e999"}}, ""},
        {"width through zero", {}, {{FieldId::Left, "3"}}, "--left and --right: to zoom"},
        {"width to zero", {}, {{FieldId::Left, "2.1"}}, "--left and --right"},
        {"height that flips", {}, {{FieldId::Top, "-3"}}, "--bottom and --top"},
        {"infinite edge", {}, {{FieldId::Top, "1e999"}}, "--bottom and --top"},
        {"flipped at both ends", {{FieldId::Top, "-3"}}, {{FieldId::Top, "-4"}}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<std::string> error = CheckSequenceEnds(Ends(c.start, c.end, 4));
        if (std::string(c.message).empty()) {
            EXPECT_FALSE(error.has_value()) << *error;
        } else {
            ASSERT_TRUE(error.has_value());
            EXPECT_NE(error->find(c.message), std::string::npos) << *error;
        }
    }
}

TEST(OutputPattern, FieldsAndNames)
{
    // A pattern needs exactly one integer field: d, i or u, with optional flags and width. "%%"
    // stands for a percent sign and does not count, so "%%d" has no field. The width is a minimum,
    // so 1234567 keeps its seven digits in %05d, and '-' overrides '0'. Precision, length letters
    // and a width of 21 are refused.
    const struct {
        const char* pattern;
        long long frame;
        const char* name; // null when the pattern is refused
    } cases[] = {
        {"frame-%05d.png", 42, "frame-00042.png"},
        {"frame-%05d.png", 1234567, "frame-1234567.png"},
        {"%d.png", 0, "0.png"},
        {"a%ib", 7, "a7b"},
        {"%u", 3, "3"},
        {"%4d.png", 12, "  12.png"},
        {"%-4d.png", 12, "12  .png"},
        {"%-04d.png", 12, "12  .png"},
        {"100%%-%03d.png", 5, "100%-005.png"},
        {"dir%%s/%d%%n", 9, "dir%s/9%n"},
        {"frame.png", 0, nullptr},
        {"%%d", 0, nullptr},
        {"%d-%d.png", 0, nullptr},
        {"%s.png", 0, nullptr},
        {"%n%d", 0, nullptr},
        {"%5.2d", 0, nullptr},
        {"%ld", 0, nullptr},
        {"%21d", 0, nullptr},
        {"%", 0, nullptr},
        {"x%05", 0, nullptr},
        {"%d/frame.png", 4, "4/frame.png"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern);
        const OutputPatternRead read = ParseOutputPattern(c.pattern);
        if (!c.name) {
            EXPECT_FALSE(read.pattern.has_value());
            // Each refusal must show an example of a valid pattern.
            EXPECT_NE(read.error.find("frame-%05d.png"), std::string::npos) << read.error;
            continue;
        }
        ASSERT_TRUE(read.pattern.has_value()) << read.error;
        EXPECT_EQ(FrameFileName(*read.pattern, c.frame), c.name);
    }
}

TEST(FrameRange, JobArrayNotation)
{
    const struct {
        const char* text;
        long long first; // -1 when refused
        long long last;
    } cases[] = {
        {"0-9", 0, 9},    {"5-5", 5, 5},   {"007-010", 7, 10}, {"0-1000000000", 0, 1000000000},
        {"9-0", -1, 0},   {"5", -1, 0},    {"-5", -1, 0},      {"5-", -1, 0},
        {"1-2-3", -1, 0}, {"+1-2", -1, 0}, {"1 -2", -1, 0},    {"0-1000000001", -1, 0},
        {"", -1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<FrameRange> range = ParseFrameRange(c.text);
        ASSERT_EQ(range.has_value(), c.first >= 0);
        if (range) {
            EXPECT_EQ(range->first, c.first);
            EXPECT_EQ(range->last, c.last);
        }
    }
    EXPECT_EQ(ParseFrameCount("2"), 2);
    EXPECT_FALSE(ParseFrameCount("1").has_value());
    EXPECT_FALSE(ParseFrameCount("0x10").has_value());
}

// What a POSIX shell makes of a word: run it through sh and read it back.
// What a shell makes of the word: printf of it, run by the shell.
std::string ShellRead(const std::string& shell, const std::string& word)
{
    const std::string command = shell + " -c " + ShellWord("printf '%s' " + word);
    std::FILE* pipe = ::popen(command.c_str(), "r");
    EXPECT_NE(pipe, nullptr);
    std::string output;
    char buffer[256];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        output.append(buffer, got);
    ::pclose(pipe);
    return output;
}

TEST(ShellWord, TheShellReadsBackTheText)
{
    EXPECT_EQ(ShellWord("-2.1"), "-2.1");
    EXPECT_EQ(ShellWord("frame-00001.png"), "frame-00001.png");
    EXPECT_EQ(ShellWord(""), "''");
    EXPECT_EQ(ShellWord("r "), "'r '");
    // Nothing a terminal acts on, in any character set: Ctrl-U erased the
    // line a pasted command was on, and what followed the quote ran.
    EXPECT_EQ(ShellWord("0\x15touch x #"), "'0'\"$(printf '\\025')\"'touch x #'");
    EXPECT_EQ(ShellWord("\xc3\xb6"), "\"$(printf '\\303\\266')\"");
    const std::vector<std::string> shells = {"/bin/sh", "/bin/bash", "/bin/dash", "/usr/bin/zsh"};
    for (const std::string text : {"",
                                   " ",
                                   "r ",
                                   "it's",
                                   "''",
                                   "a\"b",
                                   "$HOME",
                                   "`x`",
                                   "*",
                                   "~",
                                   "a\\b",
                                   "x\ny",
                                   "--left=-2",
                                   "!",
                                   "ö;#",
                                   "-",
                                   "%d",
                                   "0\x15touch x #",
                                   "\x1b[2J'\x1b",
                                   "\xc2\x9b"
                                   "31m",
                                   "\x9b\xff",
                                   "\x7f",
                                   "%s\\n\x01"}) {
        SCOPED_TRACE(text);
        const std::string word = ShellWord(text);
        for (const char c : word)
            EXPECT_TRUE(c == '\n' || (c >= 0x20 && c < 0x7f)) << word;
        for (const std::string& shell : shells) {
            if (::access(shell.c_str(), X_OK) == 0) {
                EXPECT_EQ(ShellRead(shell, word), text) << shell;
            }
        }
    }
}

TEST(PictureTexts, CommandAndRoundTrip)
{
    PictureParameters picture;
    picture.fieldTexts = fields::InitialFieldTexts();
    picture.fieldTexts[FieldId::Cr] = "it's";
    picture.size = {30, 20};
    EXPECT_EQ(ReproducingCommand(picture),
              "potential-render --top 2.1 --left -2.1 --right 2.1 --bottom -2.1 --zr 0 --zi 0 --cr 'it'\\''s' "
              "--ci i --radius 1000 --maxiter 96 --intensity 200 --size 30x20 -o -");

    const std::vector<PngText> texts = PictureTexts(picture);
    ASSERT_EQ(texts.size(), 14u);
    EXPECT_EQ(texts[0].keyword, "potential:top");
    EXPECT_EQ(texts[11].keyword, "potential:size");
    EXPECT_EQ(texts[11].text, "30x20");
    EXPECT_EQ(texts[12].keyword, "Software");
    EXPECT_EQ(texts[12].text, "potential-render 1.0.0.1");
    EXPECT_EQ(texts[13].keyword, "Comment");

    const PictureParametersRead read = PictureParametersFromTexts(texts);
    ASSERT_FALSE(read.missing.has_value());
    EXPECT_EQ(read.picture.fieldTexts, picture.fieldTexts);
    EXPECT_EQ(read.picture.size.width, 30);
    EXPECT_EQ(read.picture.size.height, 20);

    for (const std::size_t dropped : {std::size_t{9}, std::size_t{11}}) {
        std::vector<PngText> fewer = texts;
        fewer.erase(fewer.begin() + static_cast<std::ptrdiff_t>(dropped));
        EXPECT_EQ(PictureParametersFromTexts(fewer).missing, texts[dropped].keyword);
    }
    std::vector<PngText> badSize = texts;
    badSize[11].text = "30x0";
    EXPECT_EQ(PictureParametersFromTexts(badSize).missing, "potential:size");
}

// A crop of a picture far wider than an image: the whole size and the crop
// go into the texts and the command, and come back as they went.
TEST(PictureTexts, CropOfAFarLargerPicture)
{
    constexpr std::int64_t Side = std::int64_t{1} << 52;
    const PictureParameters picture =
        PictureOfWindow(fields::InitialFieldTexts(), PictureWindow{Side, Side, Side - 256, 512, 256, 256});
    ASSERT_TRUE(picture.crop.has_value());
    EXPECT_EQ(picture.size.width, 256);
    EXPECT_TRUE(ReproducingCommand(picture).ends_with(
        " --size 4503599627370496x4503599627370496 --crop 256x256+4503599627370240+512 -o -"));

    const std::vector<PngText> texts = PictureTexts(picture);
    ASSERT_EQ(texts.size(), 15u);
    EXPECT_EQ(texts[11].text, "4503599627370496x4503599627370496");
    EXPECT_EQ(texts[12].keyword, "potential:crop");
    EXPECT_EQ(texts[12].text, "256x256+4503599627370240+512");
    const PictureParametersRead read = PictureParametersFromTexts(texts);
    ASSERT_FALSE(read.missing.has_value());
    ASSERT_TRUE(read.picture.crop.has_value());
    EXPECT_EQ(read.picture.crop->x0, Side - 256);
    EXPECT_EQ(read.picture.crop->pictureHeight, Side);
    EXPECT_EQ(read.picture.size.height, 256);

    // A crop outside its picture is not what this program writes.
    std::vector<PngText> outside = texts;
    outside[12].text = "256x256+4503599627370241+512";
    EXPECT_EQ(PictureParametersFromTexts(outside).missing, "potential:crop");
    // The whole picture is no crop: it writes no crop text.
    EXPECT_FALSE(PictureOfWindow({}, PictureWindow::Whole(30, 20)).crop.has_value());
}

TEST(PngText, InternationalTextIsUtf8BeyondAscii)
{
    // The answer is true only for valid UTF-8 with something beyond ASCII in it. Plain ASCII, the
    // empty text and malformed bytes all give false.
    EXPECT_FALSE(IsInternationalText("2.1"));
    EXPECT_FALSE(IsInternationalText(""));
    EXPECT_FALSE(IsInternationalText("\xe9"));         // a Latin-1 byte alone
    EXPECT_FALSE(IsInternationalText("\xc0\xaf"));     // overlong
    EXPECT_FALSE(IsInternationalText("\xed\xa0\x80")); // a surrogate
    // These bytes would encode 0x110000, one past the last Unicode code point, 0x10FFFF.
    EXPECT_FALSE(IsInternationalText("\xf4\x90\x80\x80"));
    EXPECT_TRUE(IsInternationalText("\xc3\xa9"));
    EXPECT_TRUE(IsInternationalText("0.5 \xe2\x82\xac"));
    EXPECT_TRUE(IsInternationalText("\xf0\x9f\x98\x80"));
}

TEST(PngText, WrittenTextsReadBackByteForByte)
{
    const std::string path = (std::filesystem::temp_directory_path() / "potential-png-text-test.png").string();
    const std::vector<PngText> texts = {{"potential:zr", "0.25"},
                                        {"potential:zi", ""},
                                        {"potential:cr", "\xe9t\xe9"},
                                        {"potential:ci", "\xc3\xa9t\xc3\xa9 \xe2\x82\xac"},
                                        {"Comment", "line\nnext"}};
    {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(fd, 0);
        PngRowWriter png(fd, texts);
        const std::uint8_t row[2] = {0, 255};
        ASSERT_TRUE(png.Start(2, 1, PngPixelFormat::Grey8));
        ASSERT_TRUE(png.WriteRow(row));
        ASSERT_TRUE(png.Finish());
        ::close(fd);
    }
    std::vector<std::string> keywords;
    for (const PngText& text : texts)
        keywords.push_back(text.keyword);
    const PngTextsRead read = ReadPngTextsFromFile(path, keywords, {fields::MostFieldTextBytes, 1 << 20});
    std::filesystem::remove(path);
    ASSERT_FALSE(read.error.has_value()) << *read.error;
    ASSERT_EQ(read.texts.size(), texts.size());
    for (std::size_t i = 0; i < texts.size(); ++i) {
        EXPECT_EQ(read.texts[i].keyword, texts[i].keyword);
        EXPECT_EQ(read.texts[i].text, texts[i].text);
    }
}

TEST(SequenceCommandLine, OptionsReachTheRenderOptions)
{
    const std::vector<std::string_view> arguments = {
        "--frames", "12",    "--to-cr",       "0.3", "--to-top=-0.01", "--to-maxiter", "",      "--to-size", "30x20",
        "--size",   "30x20", "--frame-range", "3-7", "--from",         "a b.png",      "--y4m", "-o",        "-"};
    const CommandLine parsed = ParseCommandLine(arguments);
    ASSERT_EQ(parsed.action, CommandLineAction::Render) << parsed.error;
    const RenderOptions& options = parsed.options;
    EXPECT_EQ(options.frames, 12);
    const FieldTexts endTexts = {{FieldId::Cr, "0.3"}, {FieldId::Top, "-0.01"}, {FieldId::MaxIter, ""}};
    EXPECT_EQ(options.endTexts, endTexts);
    EXPECT_TRUE(options.fieldTexts.empty());
    ASSERT_TRUE(options.endSize.has_value());
    EXPECT_EQ(options.endSize->width, 30);
    EXPECT_TRUE(options.sizeGiven);
    ASSERT_TRUE(options.frameRange.has_value());
    EXPECT_EQ(options.frameRange->first, 3);
    EXPECT_EQ(options.frameRange->last, 7);
    EXPECT_EQ(options.fromFile, "a b.png");
    EXPECT_TRUE(options.y4m);

    const CommandLine single = ParseCommandLine(std::vector<std::string_view>{"-o", "x.png"});
    EXPECT_FALSE(single.options.sizeGiven);
    EXPECT_FALSE(single.options.frames.has_value());
    EXPECT_FALSE(single.options.fromFile.has_value());
}

TEST(Y4m, HeaderNamesSizeRateAndGrey)
{
    // The header is one line closed by a newline. Without the third argument the stream is grey,
    // Cmono; with true it is full-resolution colour, C444, marked as full range.
    EXPECT_EQ(Y4mHeader(640, 480), "YUV4MPEG2 W640 H480 F25:1 Ip A1:1 Cmono\n");
    EXPECT_EQ(Y4mHeader(640, 480, true), "YUV4MPEG2 W640 H480 F25:1 Ip A1:1 C444 XCOLORRANGE=FULL\n");
}

} // namespace
} // namespace potential::render
