// The PNG text reader on crafted files: which texts it finds, what it
// refuses, and where it stops.

#include "crafted_png.h"

#include "picture/png_text_reader.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>

namespace potential::picture {
namespace {

using crafted_png::CraftedPng;
using crafted_png::Deflated;

const std::string Top = "potential:top";
const std::string Size = "potential:size";
const std::vector<std::string> Wanted = {Top, Size};
// At most 16 bytes for one text, and at most 1 MiB of the file read. The text limit is inclusive:
// AtTheLimitOfLength passes with 16 bytes and TooLong is refused with 17. Both tables of cases run
// under these limits, so a file that is meant to be read to its end must stay below 1 MiB.
constexpr PngTextLimits SmallLimits{16, 1 << 20};

PngTextsRead Read(const std::string& bytes, const PngTextLimits& limits = SmallLimits)
{
    PngMemoryInput input({reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()});
    return ReadPngTexts(input, Wanted, limits);
}

// Makes results comparable whatever order the texts were found in. A repeated keyword keeps its
// last text, so the map does not show whether the reader returned a text once or twice.
std::map<std::string, std::string> TextsOf(const PngTextsRead& read)
{
    std::map<std::string, std::string> texts;
    for (const PngText& text : read.texts)
        texts[text.keyword] = text.text;
    return texts;
}

// Holds a function and not a finished file, so each file is built when its test runs and not when
// the table is registered.
struct FoundCase {
    const char* name;
    std::function<CraftedPng()> file;
    std::map<std::string, std::string> texts;
};

class PngTextReaderFinds : public testing::TestWithParam<FoundCase> {};

// Having neither an error nor a stop at the limit shows that the reader got through the whole
// file, so a text absent from the result was really not found.
TEST_P(PngTextReaderFinds, TheWantedTexts)
{
    const PngTextsRead read = Read(GetParam().file().Bytes());
    EXPECT_EQ(read.error, std::nullopt);
    EXPECT_FALSE(read.stoppedAtLimit);
    EXPECT_EQ(TextsOf(read), GetParam().texts);
}

INSTANTIATE_TEST_SUITE_P(
    Files, PngTextReaderFinds,
    testing::Values(
        FoundCase{"BeforeTheImageData",
                  [] { return CraftedPng().Text(Top, "1.5").Text(Size, "4x4").ImageData().End(); },
                  {{Top, "1.5"}, {Size, "4x4"}}},
        // Where other programs put them when they copy a picture.
        FoundCase{"AfterTheImageData",
                  [] { return CraftedPng().ImageData().Text(Top, "1.5").ImageData().Text(Size, "4x4").End(); },
                  {{Top, "1.5"}, {Size, "4x4"}}},
        FoundCase{
            "CompressedAndInternational",
            [] {
                return CraftedPng().CompressedText(Top, "-0.25").InternationalText(Size, "8x2", true).ImageData().End();
            },
            {{Top, "-0.25"}, {Size, "8x2"}}},
        FoundCase{"UncompressedInternational",
                  [] { return CraftedPng().InternationalText(Top, "\xc3\xa9").End(); },
                  {{Top, "\xc3\xa9"}}},
        FoundCase{"BehindThousandsOfOtherTexts",
                  [] {
                      CraftedPng png;
                      for (int i = 0; i < 3000; ++i)
                          png.Text("Comment", std::string(200, 'x'));
                      return png.Text(Top, "2").End();
                  },
                  {{Top, "2"}}},
        // Others may be as long and as broken as they like: they are not read.
        FoundCase{"NextToLongAndBrokenOtherChunks",
                  [] {
                      return CraftedPng()
                          .CompressedText("Comment", std::string(1 << 20, 'x'))
                          .Chunk("tEXt", "Title\0x", false)
                          .Chunk("tEXt", "no keyword end")
                          .Chunk("zTXt", std::string("potential:topx\0\0", 16))
                          .Text(Top, "3")
                          .End();
                  },
                  {{Top, "3"}}},
        FoundCase{"TwiceWithTheSameText",
                  [] { return CraftedPng().Text(Top, "1").ImageData().Text(Top, "1").End(); },
                  {{Top, "1"}}},
        FoundCase{
            "AtTheLimitOfLength",
            [] {
                return CraftedPng().Text(Top, std::string(16, '7')).CompressedText(Size, std::string(16, 'x')).End();
            },
            {{Top, std::string(16, '7')}, {Size, std::string(16, 'x')}}},
        FoundCase{"NoneAtAll", [] { return CraftedPng().ImageData().End(); }, {}}),
    [](const testing::TestParamInfo<FoundCase>& info) { return std::string(info.param.name); });

// Gives bytes and not a CraftedPng, because some cases cut or alter the finished file in ways the
// builder does not offer.
struct RefusedCase {
    const char* name;
    std::function<std::string()> bytes;
    std::string error;
};

class PngTextReaderRefuses : public testing::TestWithParam<RefusedCase> {};

// An error also discards what was already found: the Truncated case has a good text before the
// point where it breaks off, and the result must still be empty.
TEST_P(PngTextReaderRefuses, TheFile)
{
    const PngTextsRead read = Read(GetParam().bytes());
    EXPECT_EQ(read.error, GetParam().error);
    EXPECT_TRUE(read.texts.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Files, PngTextReaderRefuses,
    testing::Values(
        RefusedCase{"NotAPng", [] { return std::string("not a picture\n"); }, "is not a PNG file"},
        RefusedCase{"Empty", [] { return std::string(); }, "is not a PNG file"},
        RefusedCase{"NoImageHeaderFirst",
                    [] { return CraftedPng().Bytes().substr(0, 8) + CraftedPng().Text(Top, "1").Bytes().substr(33); },
                    "is not a readable PNG file: it does not start with an image header"},
        RefusedCase{"DamagedImageHeader",
                    [] {
                        std::string bytes = CraftedPng().Text(Top, "1").End().Bytes();
                        bytes[20] ^= 1;
                        return bytes;
                    },
                    "is not a readable PNG file: its IHDR chunk fails its CRC check"},
        RefusedCase{"BadChunkType", [] { return CraftedPng().Chunk(std::string("ID\0T", 4), "x").End().Bytes(); },
                    "is not a readable PNG file: a chunk's length or type is invalid"},
        RefusedCase{"ChunkLengthBeyondPng", [] { return CraftedPng().ChunkClaiming("tEXt", "", 0x80000000u).Bytes(); },
                    "is not a readable PNG file: a chunk's length or type is invalid"},
        RefusedCase{"Truncated", [] { return CraftedPng().Text(Top, "1").ImageData().Bytes(); },
                    "is not a readable PNG file: it ends before its last chunk"},
        RefusedCase{"TruncatedInsideTheImageData",
                    [] { return CraftedPng().Text(Top, "1").ChunkClaiming("IDAT", "xx", 1000).Bytes(); },
                    "is not a readable PNG file: it ends before its last chunk"},
        RefusedCase{"OursFailsItsCrc", [] { return CraftedPng().Chunk("tEXt", Top + '\0' + "1", false).End().Bytes(); },
                    "is not a readable PNG file: its tEXt chunk fails its CRC check"},
        // Two texts that viewers and --from would each read differently.
        RefusedCase{"TwoDifferentTexts",
                    [] { return CraftedPng().Text(Top, "1").ImageData().Text(Top, "-1").End().Bytes(); },
                    "holds two different potential:top texts"},
        RefusedCase{"NulInside", [] { return CraftedPng().Text(Top, std::string("r\0;1", 4)).End().Bytes(); },
                    "holds a potential:top text with a NUL character in it"},
        RefusedCase{"NulInsideCompressed",
                    [] { return CraftedPng().CompressedText(Top, std::string("1\0", 2)).End().Bytes(); },
                    "holds a potential:top text with a NUL character in it"},
        RefusedCase{"TooLong", [] { return CraftedPng().Text(Top, std::string(17, '1')).End().Bytes(); },
                    "holds a potential:top text longer than 16 bytes"},
        // 1 KB of compressed zeros that would inflate to 8 MB.
        RefusedCase{"CompressionBomb",
                    [] { return CraftedPng().CompressedText(Size, std::string(8 << 20, '\0')).End().Bytes(); },
                    "holds a potential:size text longer than 16 bytes"},
        RefusedCase{"CompressedInternationalBomb",
                    [] { return CraftedPng().InternationalText(Top, std::string(8 << 20, '1'), true).End().Bytes(); },
                    "holds a potential:top text longer than 16 bytes"},
        // A few bytes that claim 2 GiB of text: refused before any is read.
        RefusedCase{"ClaimsTwoGigabytes",
                    [] { return CraftedPng().ChunkClaiming("tEXt", Top + '\0', 0x7FFFFFFF).Bytes(); },
                    "holds a potential:top text longer than 16 bytes"},
        RefusedCase{"BrokenCompression",
                    [] { return CraftedPng().Chunk("zTXt", Top + std::string("\0\0", 2) + "garbage").End().Bytes(); },
                    "is not a readable PNG file: the chunk of its potential:top text is malformed"},
        RefusedCase{
            "UnknownCompressionMethod",
            [] { return CraftedPng().Chunk("zTXt", Top + std::string("\0\1", 2) + Deflated("1")).End().Bytes(); },
            "is not a readable PNG file: the chunk of its potential:top text is malformed"},
        RefusedCase{"InternationalWithoutItsFields",
                    [] { return CraftedPng().Chunk("iTXt", Top + std::string("\0\0\0en", 5)).End().Bytes(); },
                    "is not a readable PNG file: the chunk of its potential:top text is malformed"}),
    [](const testing::TestParamInfo<RefusedCase>& info) { return std::string(info.param.name); });

TEST(PngTextReader, StopsAtItsLimitOfBytes)
{
    // An image bigger than the limit: texts in front are found, texts behind
    // it are never reached, and the reader says it stopped.
    const std::string bigImage(4096, 'x');
    // The byte limit counts chunks that are skipped as well, so the 4096-byte image alone goes
    // past 2048.
    const PngTextLimits limits{16, 2048};

    // The signature, the header and the text chunk take 8 + 25 + 27 = 60 bytes, so the text is
    // complete long before the limit falls inside the image.
    const PngTextsRead front = Read(CraftedPng().Text(Top, "1").Chunk("IDAT", bigImage).End().Bytes(), limits);
    EXPECT_EQ(front.error, std::nullopt);
    EXPECT_TRUE(front.stoppedAtLimit);
    EXPECT_EQ(TextsOf(front), (std::map<std::string, std::string>{{Top, "1"}}));

    // Stopping is not an error. A caller has to look at stoppedAtLimit to tell a file without the
    // text from one whose text lies beyond the limit, because the list is empty in both cases.
    const PngTextsRead behind = Read(CraftedPng().Chunk("IDAT", bigImage).Text(Top, "1").End().Bytes(), limits);
    EXPECT_EQ(behind.error, std::nullopt);
    EXPECT_TRUE(behind.stoppedAtLimit);
    EXPECT_TRUE(behind.texts.empty());
}

} // namespace
} // namespace potential::picture
