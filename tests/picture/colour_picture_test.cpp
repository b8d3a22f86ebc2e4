#include "core/number_text.h"
#include "fields/field_texts.h"
#include "picture/picture_texts.h"
#include "picture/png_palette.h"
#include "picture/png_row_writer.h"
#include "picture/y4m_writer.h"
#include "tests/picture/grey_png.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace potential::picture {
namespace {

namespace fs = std::filesystem;

// A file of its own for each test, removed afterwards.
class ScratchFile : public testing::Test {
protected:
    void SetUp() override
    {
        // mkstemp replaces the X characters in place and creates the file, so the pattern must be
        // a writable string and names the file only after the call. The descriptor stays open for
        // the writers, while the readers open m_path.
        std::string pattern = (fs::temp_directory_path() / "potential-colour-XXXXXX").string();
        m_fd = ::mkstemp(pattern.data());
        ASSERT_GE(m_fd, 0);
        m_path = pattern;
    }
    void TearDown() override
    {
        ::close(m_fd);
        fs::remove(m_path);
    }

    std::string Bytes() const
    {
        std::ifstream file(m_path, std::ios::binary);
        return {std::istreambuf_iterator<char>(file), {}};
    }
    void Overwrite(const std::string& bytes) const
    {
        // The unnamed stream is destroyed at the end of the statement, which flushes and closes it
        // before a reader opens the path. Opening truncates the file, so shortened bytes keep no
        // tail of the old ones.
        std::ofstream(m_path, std::ios::binary | std::ios::trunc) << bytes;
    }

    int m_fd = -1;
    std::string m_path;
};

// Rows of levels 0, 1, 2, ... so every palette entry is used.
std::vector<std::uint8_t> Ramp(int width, int height)
{
    std::vector<std::uint8_t> levels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    // Levels step by 7 modulo 256. As 7 is odd, 256 pixels in a row hit each level once, so a
    // picture of 37 by 11, with 407 pixels, uses the full palette. Its second row starts at 37 * 7
    // = 259, which wraps to 3.
    for (std::size_t i = 0; i < levels.size(); ++i)
        levels[i] = static_cast<std::uint8_t>(i * 7);
    return levels;
}

class IndexedPngTest : public ScratchFile {
protected:
    void WriteIndexed(const Palette& palette, const std::vector<std::uint8_t>& levels, int width, int height)
    {
        PngRowWriter png(m_fd, {{"potential:size", "x"}});
        ASSERT_TRUE(png.StartIndexed(width, height, palette));
        for (int y = 0; y < height; ++y)
            ASSERT_TRUE(png.WriteRow(levels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width)));
        ASSERT_TRUE(png.Finish()) << png.Error();
    }
};

TEST_F(IndexedPngTest, PixelBytesAreTheLevelsAndThePaletteReadsBack)
{
    const Palette magma = *BuiltInPalette("magma");
    const std::vector<std::uint8_t> levels = Ramp(37, 11);
    WriteIndexed(magma, levels, 37, 11);

    const auto decoded = test_png::DecodeIndexedPng(Bytes());
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->indices.levels, levels);
    ASSERT_EQ(decoded->palette.size(), 256u);
    EXPECT_EQ(decoded->palette[200], (std::array<std::uint8_t, 3>{magma[200].red, magma[200].green, magma[200].blue}));

    const PngPaletteRead read = ReadPngPalette(m_path);
    EXPECT_FALSE(read.error);
    EXPECT_EQ(read.palette, magma);
}

TEST_F(IndexedPngTest, GreyPicturesHaveNoPaletteOfTheirOwn)
{
    PngRowWriter png(m_fd);
    ASSERT_TRUE(png.Start(2, 1, PngPixelFormat::Grey8));
    const std::uint8_t row[] = {0, 255};
    ASSERT_TRUE(png.WriteRow(row) && png.Finish());
    // Having no palette is a result of its own, with neither an error nor colours. A damaged file
    // differs from it by its error.
    const PngPaletteRead read = ReadPngPalette(m_path);
    EXPECT_FALSE(read.error);
    EXPECT_FALSE(read.palette);
}

struct Damage {
    const char* name;
    std::size_t cutAt;  // the file ends here (0: whole)
    std::size_t flipAt; // a byte changed here (0: none)
    std::string errorEnd;
};

class DamagedPaletteTest : public IndexedPngTest, public testing::WithParamInterface<Damage> {};

TEST_P(DamagedPaletteTest, IsRefusedWithAReason)
{
    WriteIndexed(*BuiltInPalette("fire"), Ramp(4, 4), 4, 4);
    std::string bytes = Bytes();
    // The PLTE chunk follows the 8-byte signature and the 25-byte header.
    ASSERT_EQ(bytes.substr(37, 4), "PLTE");
    const Damage& damage = GetParam();
    if (damage.cutAt)
        bytes.resize(damage.cutAt);
    if (damage.flipAt)
        bytes[damage.flipAt] = static_cast<char>(bytes[damage.flipAt] ^ 1);
    Overwrite(bytes);

    const PngPaletteRead read = ReadPngPalette(m_path);
    ASSERT_TRUE(read.error);
    EXPECT_TRUE(read.error->ends_with(damage.errorEnd)) << *read.error;
    EXPECT_FALSE(read.palette);
}

INSTANTIATE_TEST_SUITE_P(Files, DamagedPaletteTest,
                         testing::Values(Damage{"NotAPng", 0, 1, " is not a PNG file"},
                                         Damage{"CutInTheHeader", 20, 0, "it ends before its image data"},
                                         Damage{"CutInThePalette", 300, 0, "it ends before its image data"},
                                         Damage{"WrongPaletteChecksum", 0, 41 + 500, "PLTE chunk checksum is wrong"},
                                         Damage{"WrongHeaderChecksum", 0, 20, "IHDR chunk checksum is wrong"},
                                         Damage{"ShortPalette", 0, 35, "has a palette of 170 colours, not 256"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Y4mColour, FramesAreThreePlanesOfThePaletteInBt709)
{
    EXPECT_EQ(Y4mHeader(4, 2, true), "YUV4MPEG2 W4 H2 F25:1 Ip A1:1 C444 XCOLORRANGE=FULL\n");
    int pipe[2];
    ASSERT_EQ(::pipe(pipe), 0);
    Palette palette = *BuiltInPalette("grey");
    palette[1] = {255, 0, 0};
    palette[2] = {0, 0, 255};
    {
        // The stream is far smaller than a pipe's buffer, so the writer can finish before anything
        // is read. The inner block ends the writer's life while its descriptor is still open.
        Y4mWriter video(pipe[1], 2, 2, palette);
        const std::uint8_t top[] = {1, 2};
        const std::uint8_t bottom[] = {0, 255};
        ASSERT_TRUE(video.StartFrame() && video.WriteRow(top) && video.WriteRow(bottom) && video.Finish());
    }
    ::close(pipe[1]);
    std::string stream(4096, '\0');
    stream.resize(static_cast<std::size_t>(::read(pipe[0], stream.data(), stream.size())));
    ::close(pipe[0]);

    const std::string header = Y4mHeader(2, 2, true) + "FRAME\n";
    ASSERT_EQ(stream.size(), header.size() + 12);
    EXPECT_EQ(stream.substr(0, header.size()), header);
    // Luma, then blue difference, then red difference, each in pixel order.
    const std::vector<std::uint8_t> planes(stream.begin() + static_cast<std::ptrdiff_t>(header.size()), stream.end());
    // Luma is 0.2126 * 255 = 54 for red and 0.0722 * 255 = 18 for blue. Blue difference is 128 +
    // (B - Y) / 1.8556, so red gives 99 and blue 255.5, held at 255. Red difference is 128 + (R -
    // Y) / 1.5748, held at 255 for red and 116 for blue. Greys have no difference, hence 128.
    EXPECT_EQ(planes, (std::vector<std::uint8_t>{54, 18, 0, 255, 99, 255, 128, 128, 255, 116, 128, 128}));
}

PictureParameters Coloured(std::string palette)
{
    PictureParameters picture;
    picture.fieldTexts = fields::InitialFieldTexts();
    picture.size = {8, 4};
    picture.colours = BuiltInPalette(palette).value_or(*BuiltInPalette("fire"));
    picture.palette = std::move(palette);
    return picture;
}

std::string TextOf(const std::vector<PngText>& texts, std::string_view keyword)
{
    for (const PngText& text : texts) {
        if (text.keyword == keyword)
            return text.text;
    }
    return "(none)";
}

TEST(PictureTexts, ABuiltInPaletteIsNamedAndAFileOnlyInTheCommand)
{
    const std::vector<PngText> named = PictureTexts(Coloured("viridis"));
    EXPECT_EQ(TextOf(named, PaletteKeyword), "viridis");
    EXPECT_TRUE(TextOf(named, CommentKeyword).ends_with(" --size 8x4 --palette viridis -o -"));
    const PictureParametersRead read = PictureParametersFromTexts(named);
    ASSERT_FALSE(read.missing);
    EXPECT_EQ(read.picture.palette, "viridis");
    EXPECT_EQ(read.picture.colours, BuiltInPalette("viridis"));

    const std::vector<PngText> file = PictureTexts(Coloured("my maps/sunset.map"));
    EXPECT_EQ(TextOf(file, PaletteKeyword), "(none)");
    // A file's colours travel as its lines, never as the file's path.
    const std::string command = TextOf(file, CommentKeyword);
    EXPECT_TRUE(command.starts_with("printf '%s %s %s\\n' ")) << command;
    EXPECT_TRUE(command.ends_with(" --palette /dev/stdin -o -")) << command;
    EXPECT_EQ(command.find("sunset"), std::string::npos) << command;

    PictureParameters grey = Coloured("grey");
    grey.palette.clear();
    grey.colours.reset();
    EXPECT_EQ(TextOf(PictureTexts(grey), PaletteKeyword), "(none)");
    EXPECT_EQ(PictureTexts(grey).size(), named.size() - 1);

    for (const char* unreadable : {"grey", "Viridis", ""}) {
        std::vector<PngText> texts = named;
        for (PngText& text : texts) {
            if (text.keyword == PaletteKeyword)
                text.text = unreadable;
        }
        EXPECT_EQ(PictureParametersFromTexts(texts).missing, std::string(PaletteKeyword)) << unreadable;
    }
}

} // namespace
} // namespace potential::picture
