// How potential-render reads an output path before it touches it, and how
// its messages show text a user gave.

#include "render/output_target.h"
#include "picture/quoted_text.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <optional>

namespace potential::render {

using namespace picture;
namespace {

namespace fs = std::filesystem;

constexpr long ThisProcess = 4242;

struct DescriptorCase {
    const char* path;
    std::optional<int> descriptor;
};

TEST(OutputTargetTest, NamedDescriptorsAreRecognisedOnTheTextAlone)
{
    const DescriptorCase cases[] = {
        {"/dev/stdin", 0},
        {"/dev/stdout", 1},
        {"/dev/stderr", 2},
        {"/dev/fd/0", 0},
        {"/dev/fd/17", 17},
        {"/proc/self/fd/1", 1},
        {"/proc/thread-self/fd/3", 3},
        {"/proc/4242/fd/1", 1},
        {"/dev/fd/2147483647", 2147483647},
        // Not a descriptor of this process, or no descriptor name at all.
        {"/proc/4243/fd/1", std::nullopt},
        {"/proc/04242/fd/1", std::nullopt},
        {"/dev/fd/01", std::nullopt},
        {"/dev/fd/+1", std::nullopt},
        {"/dev/fd/1x", std::nullopt},
        {"/dev/fd/", std::nullopt},
        {"/dev/fd/2147483648", std::nullopt},
        {"/dev/fd/99999999999999999999", std::nullopt},
        {"/dev/fd", std::nullopt},
        {"/proc/self/fd", std::nullopt},
        {"/proc/self/fdinfo/1", std::nullopt},
        {"/dev/stdout/", std::nullopt},
        {"dev/stdout", std::nullopt},
        {"/dev/null", std::nullopt},
        {"stdout", std::nullopt},
    };
    for (const DescriptorCase& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(NamedDescriptor(c.path, ThisProcess), c.descriptor);
    }
}

// A chain of links is followed to its end, also when that end is missing,
// and stops at a name of a descriptor.
TEST(OutputTargetTest, LinksAreFollowedUntilADescriptorOrTheEnd)
{
    std::string pattern = (fs::temp_directory_path() / "potential-output-target-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const fs::path folder = pattern;
    fs::create_directory(folder / "sub");
    fs::create_symlink("sub/second", folder / "first"); // relative to the link's folder
    fs::create_symlink("../missing.png", folder / "sub" / "second");
    fs::create_symlink("/dev/stdout", folder / "out");
    fs::create_symlink("loop", folder / "loop");

    const OutputTarget dangling = FindOutputTarget((folder / "first").string());
    EXPECT_FALSE(dangling.descriptor.has_value());
    EXPECT_EQ(fs::weakly_canonical(dangling.path), folder / "missing.png");

    const OutputTarget stream = FindOutputTarget((folder / "out").string());
    EXPECT_EQ(stream.descriptor, 1);

    const OutputTarget plain = FindOutputTarget((folder / "new.png").string());
    EXPECT_FALSE(plain.descriptor.has_value());
    EXPECT_EQ(plain.path, (folder / "new.png").string());

    // A loop is left for the file system to report.
    EXPECT_EQ(FindOutputTarget((folder / "loop").string()).path, (folder / "loop").string());
    fs::remove_all(folder);
}

TEST(OutputTargetTest, FolderAndName)
{
    EXPECT_EQ(FolderOf("picture.png"), ".");
    EXPECT_EQ(FolderOf("/picture.png"), "/");
    EXPECT_EQ(FolderOf("a/b/picture.png"), "a/b");
    EXPECT_EQ(NameOf("a/b/picture.png"), "picture.png");
    EXPECT_EQ(NameOf("a/b/"), "");
    EXPECT_EQ(NameOf("picture.png"), "picture.png");
}

struct QuotedCase {
    std::string text;
    std::string quoted;
};

TEST(QuotedTextTest, ControlCharactersAreShownNeverSent)
{
    const QuotedCase cases[] = {
        {"picture.png", "'picture.png'"},
        {"", "''"},
        {"\x1b]0;x\x07", "'\\e]0;x\\x07'"},
        {"a\nb\tc\rd", "'a\\nb\\tc\\rd'"},
        {std::string("nul\0here", 8), "'nul\\x00here'"},
        {"\x7f\x01\x1f", "'\\x7F\\x01\\x1F'"},
        // UTF-8 passes, its C1 controls (CSI is U+009B) do not.
        {"Bild-\xc3\xa4\xe2\x82\xac\xf0\x9f\x96\xbc.png", "'Bild-\xc3\xa4\xe2\x82\xac\xf0\x9f\x96\xbc.png'"},
        {"\xc2\x9b"
         "31m",
         "'\\u009B31m'"},
        {"\xc2\x85", "'\\u0085'"},
        {"\xc2\xa0", "'\xc2\xa0'"},
        // Bytes that are not UTF-8 (a lone 8-bit CSI, cut or overlong forms, surrogates).
        {"\x9b"
         "31m",
         "'\\x9B31m'"},
        {"\xc3", "'\\xC3'"},
        {"\xe2\x82", "'\\xE2\\x82'"},
        {"\xc0\xaf", "'\\xC0\\xAF'"},
        {"\xed\xa0\x80", "'\\xED\\xA0\\x80'"},
        {"\xf4\x90\x80\x80", "'\\xF4\\x90\\x80\\x80'"},
    };
    for (const QuotedCase& c : cases) {
        SCOPED_TRACE(c.quoted);
        EXPECT_EQ(QuotedText(c.text), c.quoted);
    }
}

} // namespace
} // namespace potential::render
