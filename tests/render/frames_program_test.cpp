// potential-render's pictures that carry their parameters, --from, and frame
// sequences, seen from outside: files, bytes, messages and exit status.

#include "program_run.h"
#include "scratch_folder_test.h"

#include <gtest/gtest.h>

#include <png.h>
#include <sched.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <algorithm>
#include <climits>
#include <functional>
#include <map>
#include <set>
#include <thread>

namespace potential::program_run {
namespace {

namespace fs = std::filesystem;

// Starts the renderer as a child process and judges it only by what it leaves behind: files,
// stream bytes, messages and exit status. Run covers renders that must succeed without a word,
// while tests of refusals, warnings, streams and signals start the program themselves and compare
// its output. The usual path is to render a picture, make it again another way (from its recorded
// texts, its recorded command, or a split frame range) and demand the same bytes. Where bytes
// cannot be compared, TextChunks reads the recorded parameters and the PNG decoders give back the
// levels.
const std::string RenderProgram = POTENTIAL_RENDER_PATH;
// An empty path here fails the test that needs GNU parallel, while an empty Identify only leaves
// out the checks made with it.
const std::string GnuParallel = POTENTIAL_GNU_PARALLEL_PATH;
const std::string Identify = POTENTIAL_IDENTIFY_PATH;

// The text chunks of a PNG, read from its bytes: keyword and text of every
// tEXt and uncompressed iTXt chunk, in file order.
std::vector<std::pair<std::string, std::string>> TextChunks(const std::string& bytes)
{
    // A list of pairs and not a map, so that a keyword written twice stays visible to the caller.
    std::vector<std::pair<std::string, std::string>> texts;
    // PNG stores numbers as four bytes, most significant first: 0 0 1 2 gives 258. The cast to
    // unsigned char matters where char is signed, because a byte of 0x80 or more would otherwise
    // be sign-extended and fill the upper bits. The caller must make sure that four bytes are
    // there.
    const auto number = [&bytes](std::size_t at) {
        std::uint32_t value = 0;
        for (std::size_t i = 0; i < 4; ++i)
            value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
        return value;
    };
    // The first chunk follows the 8-byte signature. A chunk takes 12 bytes besides its data
    // (length, type and checksum), so the condition keeps the length and type readable and ends
    // the loop at a cut-off tail.
    for (std::size_t at = 8; at + 12 <= bytes.size();) {
        const std::size_t length = number(at);
        const std::string type = bytes.substr(at + 4, 4);
        const std::string data = bytes.substr(at + 8, length);
        // The keyword ends at the first zero byte. The search runs for every chunk type, but its
        // result is used only for the two text types.
        const std::size_t nul = data.find('\0');
        if (type == "tEXt") {
            texts.emplace_back(data.substr(0, nul), data.substr(nul + 1));
        } else if (type == "iTXt") {
            // Compression flag and method, then language and translated keyword.
            EXPECT_EQ(data[nul + 1], 0) << "compressed iTXt";
            // The language tag starts three bytes after the keyword's zero, behind the two
            // compression bytes. For "potential:cr" the zero is at 12 and the language at 15; with
            // language and translated keyword both empty, their zeros are at 15 and 16 and the
            // text starts at 17.
            const std::size_t language = data.find('\0', nul + 3);
            const std::size_t translated = data.find('\0', language + 1);
            // The text is handed on as raw UTF-8 bytes, so it can be compared directly with the
            // bytes given on the command line.
            texts.emplace_back(data.substr(0, nul), data.substr(translated + 1));
        }
        // The length counts the data alone, so the other 12 bytes are added: a 13-byte IHDR at 8
        // puts the next chunk at 33.
        at += 12 + length;
    }
    return texts;
}

// The first match wins. A missing keyword gives a marker instead of a failure, so a test can
// expect the absence of a text, and a failed comparison shows it plainly.
std::string TextOf(const std::vector<std::pair<std::string, std::string>>& texts, const std::string& keyword)
{
    for (const auto& [key, text] : texts) {
        if (key == keyword)
            return text;
    }
    return "(missing)";
}

class FramesProgramTest : public ScratchFolderTest {
protected:
    // Every file under the folder with its bytes, by path below it.
    std::map<std::string, std::string> Files(const std::string& below = "") const
    {
        std::map<std::string, std::string> files;
        // An empty `below` walks the whole scratch folder, subfolders included.
        for (const auto& entry : fs::recursive_directory_iterator(m_folder / below)) {
            // Folders themselves are left out, and names are taken relative to the folder walked.
            // Two folders with equal contents therefore give equal maps, which is how whole
            // sequences are compared.
            if (entry.is_regular_file())
                files[fs::relative(entry.path(), m_folder / below).string()] = *ReadFile(entry.path().string());
        }
        return files;
    }

    // A file that cannot be read gives an empty string, the same as an empty file.
    std::string Bytes(const std::string& name) const { return ReadFile(PathIn(name)).value_or(""); }

    // For renders that must succeed. A failed ASSERT leaves only this helper, not the calling
    // test, so the test goes on to its own comparisons.
    void Run(std::vector<std::string> arguments)
    {
        // Notes about nearly blank pictures also go to standard error; --quiet silences them, so
        // that the check below can demand an empty stream.
        arguments.push_back("--quiet");
        const ProgramResult result = RunProgram(RenderProgram, arguments);
        ASSERT_EQ(result.exitCode, 0) << result.standardError;
        EXPECT_EQ(result.standardError, "");
    }
};

// A zoom towards -0.75+0.1i while the constant moves and the limit grows.
const std::vector<std::string> Zoom = {
    "--size",   "48x32", "--frames",     "6",   "--to-left", "-0.8", "--to-right", "-0.7", "--to-bottom", "0.05",
    "--to-top", "0.15",  "--to-maxiter", "300", "--zr",      "0",    "--zi",       "0.01", "--to-zi",     "-0.02"};

// Works on its own copy of the first list, so shared lists such as Zoom and DeepView stay as they
// are. The added arguments come last, in the order given.
std::vector<std::string> With(std::vector<std::string> arguments, const std::vector<std::string>& more)
{
    arguments.insert(arguments.end(), more.begin(), more.end());
    return arguments;
}

TEST_F(FramesProgramTest, APictureCarriesItsTextsOnceAndACommandThatRemakesIt)
{
    const std::vector<std::string> view = {"--size", "40x30", "--cr", "0.25 \xe2\x82\xac", "--radius", "1e3", "--left",
                                           "-2",     "--top", " 1.5"};
    Run(With(view, {"-o", PathIn("it's.png")}));
    const std::string bytes = Bytes("it's.png");
    const auto texts = TextChunks(bytes);

    const std::map<std::string, std::string> expected = {
        {"potential:top", " 1.5"},
        {"potential:left", "-2"},
        {"potential:right", "2.1"},
        {"potential:bottom", "-2.1"},
        {"potential:zr", "0"},
        {"potential:zi", "0"},
        {"potential:cr", "0.25 \xe2\x82\xac"},
        {"potential:ci", "i"},
        {"potential:radius", "1e3"},
        {"potential:maxiter", "96"},
        {"potential:intensity", "200"},
        {"potential:size", "40x30"},
        {"Software", "potential-render 1.0.0.1"},
        {"Comment",
         "potential-render --top ' 1.5' --left -2 --right 2.1 --bottom -2.1 --zr 0 --zi 0 "
         // Only printable ASCII: 0x82 is a control to a Latin-1 terminal.
         "--cr '0.25 '\"$(printf '\\342\\202\\254')\" --ci i --radius 1e3 --maxiter 96 --intensity 200 --size 40x30 "
         "-o -"}};
    std::map<std::string, std::string> found;
    for (const auto& [keyword, text] : texts)
        EXPECT_TRUE(found.emplace(keyword, text).second) << "twice: " << keyword;
    EXPECT_EQ(found, expected);
    // Only a text beyond Latin-1 goes into an international chunk.
    EXPECT_NE(bytes.find("iTXtpotential:cr"), std::string::npos);
    EXPECT_NE(bytes.find("tEXtpotential:top"), std::string::npos);

    // The comment run by a shell writes the same bytes.
    const ProgramResult shell =
        RunProgram("/bin/sh", {"-c", RenderProgram.substr(0, RenderProgram.rfind('/') + 1) + TextOf(texts, "Comment")});
    ASSERT_EQ(shell.exitCode, 0) << shell.standardError;
    EXPECT_TRUE(shell.standardOutput == bytes);

    if (Identify.empty())
        return;
    const ProgramResult shown = RunProgram(Identify, {"-verbose", PathIn("it's.png")});
    ASSERT_EQ(shown.exitCode, 0) << shown.standardError;
    for (const char* line : {"potential:top:  1.5\n", "potential:left: -2\n", "potential:size: 40x30\n",
                             "Software: potential-render 1.0.0.1\n", "potential:radius: 1e3\n"}) {
        const std::size_t at = shown.standardOutput.find(line);
        EXPECT_NE(at, std::string::npos) << line << shown.standardOutput;
        EXPECT_EQ(shown.standardOutput.find(line, at + 1), std::string::npos) << "twice: " << line;
    }
}

TEST_F(FramesProgramTest, FromTakesThePictureAndTheCommandLineOverrides)
{
    Run({"--size", "30x20", "--zr", "r", "--zi", "i", "--cr", "-0.8", "--ci", "0.156", "-o", PathIn("small.png")});
    fs::create_directory(PathIn("b"));
    // With nothing overridden the copy must match in every byte, so the texts are carried over
    // too, not just the pixels.
    Run({"--from", PathIn("small.png"), "-o", PathIn("b/small.png")});
    EXPECT_EQ(Bytes("b/small.png"), Bytes("small.png"));

    // Size and iteration limit come from the command line and the rest from the picture. The next
    // run spells everything out and must give the same file.
    Run({"--from", PathIn("small.png"), "--size", "60x40", "--maxiter", "200", "-o", PathIn("big.png")});
    Run({"--size", "60x40", "--zr", "r", "--zi", "i", "--cr", "-0.8", "--ci", "0.156", "--maxiter", "200", "-o",
         PathIn("b/big.png")});
    EXPECT_EQ(Bytes("big.png"), Bytes("b/big.png"));
    // Shows that the size override took effect, since equal bytes alone would not tell which size
    // was drawn.
    EXPECT_EQ(DecodeGreyPng(Bytes("big.png"))->width, 60);
}

// A PNG made by another program: no texts of ours.
void WriteForeignPng(const std::string& path)
{
    // libpng's simplified interface wants the structure zeroed and its version set before any
    // call.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = 2;
    image.height = 2;
    image.format = PNG_FORMAT_GRAY;
    // One byte per pixel, two rows of two. The row stride of 0 in the call below tells libpng that
    // the rows are packed, and the null colour map fits a format without one.
    const std::uint8_t pixels[4] = {0, 64, 128, 255};
    ASSERT_TRUE(png_image_write_to_file(&image, path.c_str(), 0, pixels, 0, nullptr));
}

// One command that must fail, with the text expected after the "potential-render: " prefix. The
// loops add the prefix, the line end and, for usage errors, the hint at --help.
struct RefusedCase {
    std::vector<std::string> arguments;
    std::string message;
};

TEST_F(FramesProgramTest, BadInputIsRefusedWithExit2AndNothingWritten)
{
    fs::create_directory(PathIn("in"));
    WriteForeignPng(PathIn("in/foreign.png"));
    std::ofstream(PathIn("in/text.png")) << "not a picture\n";
    Run({"--size", "4x4", "--top", "1e999", "-o", PathIn("in/infinite.png")});
    const std::string out = PathIn("out/f-%03d.png");
    fs::create_directory(PathIn("out"));

    const RefusedCase cases[] = {
        {{"--from", PathIn("in/foreign.png"), "-o", PathIn("out/x.png")},
         "'" + PathIn("in/foreign.png") +
             "' does not hold the parameters of a potential-render picture (no valid "
             "potential:top text)"},
        {{"--from", PathIn("in/text.png"), "-o", PathIn("out/x.png")},
         "'" + PathIn("in/text.png") + "' is not a PNG file"},
        {{"--from", PathIn("in/none.png"), "-o", PathIn("out/x.png")},
         "cannot read '" + PathIn("in/none.png") + "': No such file or directory"},
        {{"--from", PathIn("in/infinite.png"), "--frames", "3", "--to-top", "1", "-o", out},
         "--bottom and --top: to zoom, the distance between them must be finite, not zero, and of the same sign at "
         "both ends of the sequence"},
        {{"--from", PathIn("in/infinite.png"), "--maxiter", "3", "-o", PathIn("out/x.png")},
         "--maxiter: Please enter an integer between 4 and 32767."},
        {{"--frames", "3", "--to-radius", "1", "-o", out},
         "--to-radius: Please enter a number between 2 and 1000000000."},
        {{"--frames", "3", "--to-cr", "0.3", "-o", out},
         "--cr: a source that is r or i must be the same letter at both ends of the sequence"},
        {{"--frames", "3", "-o", PathIn("out/f.png")},
         "the output pattern has no integer field (give one integer field for the frame number, like frame-%05d.png)"},
        {{"--frames", "3", "-o", PathIn("out/%d-%d.png")},
         "the output pattern has more than one integer field (give one integer field for the frame number, like "
         "frame-%05d.png)"},
        {{"--frames", "3", "-o", PathIn("out/%s-%d.png")},
         "the output pattern has a field '%s' that is not an integer field (give one integer field for the frame "
         "number, like frame-%05d.png)"},
        {{"--frames", "3", "--frame-range", "2-3", "-o", out},
         "frame range 2-3 is outside the sequence, whose frames are 0-2"},
        {{"--frames", "3", "--y4m", "-o", PathIn("out/video.y4m")},
         "--y4m writes a video stream to standard output only: give -o - and pipe it on"},
        {{"--frames", "3", "-o", "-"}, "a sequence goes to standard output only as a video stream: add --y4m"},
        {{"--frames", "3", "--size", "8x8", "--to-size", "16x16", "-o", out},
         "all frames of a sequence have the same size: --to-size 16x16 differs from 8x8"},
    };
    for (const RefusedCase& c : cases) {
        SCOPED_TRACE(c.message);
        const ProgramResult result = RunProgram(RenderProgram, c.arguments);
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_EQ(result.standardError, "potential-render: " + c.message + "\n");
        EXPECT_EQ(result.standardOutput, "");
        EXPECT_TRUE(fs::is_empty(PathIn("out")));
    }

    const RefusedCase usage[] = {
        {{"--to-top", "1", "-o", out}, "option '--to-top' needs --frames N: it gives the last frame of a sequence"},
        {{"--frame-range", "0-1", "-o", out}, "option '--frame-range' needs --frames N"},
        {{"--y4m", "-o", "-"}, "option '--y4m' needs --frames N"},
        {{"--frames", "1", "-o", out}, "invalid frame count '1' (expected a whole number from 2 to 1000000000)"},
        {{"--frames", "3", "--frame-range", "2-1", "-o", out},
         "invalid frame range '2-1' (expected A-B, first and last frame numbered from 0, A not above B)"},
        {{"--to-bogus", "1", "-o", out}, "unknown option '--to-bogus'"},
    };
    for (const RefusedCase& c : usage) {
        SCOPED_TRACE(c.message);
        const ProgramResult result = RunProgram(RenderProgram, c.arguments);
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_EQ(result.standardError,
                  "potential-render: " + c.message + "\nTry 'potential-render --help' for more information.\n");
        EXPECT_TRUE(fs::is_empty(PathIn("out")));
    }
}

TEST_F(FramesProgramTest, EndFramesAreTheGivenPicturesAndAnyFrameRemakesAlone)
{
    // Separate folders let a frame and its remake carry the same file name.
    fs::create_directory(PathIn("seq"));
    fs::create_directory(PathIn("alone"));
    Run(With(Zoom, {"-o", PathIn("seq/f-%03d.png")}));
    const std::map<std::string, std::string> frames = Files("seq");
    ASSERT_EQ(frames.size(), 6u);
    for (const char* name : {"f-000.png", "f-001.png", "f-002.png", "f-003.png", "f-004.png", "f-005.png"})
        EXPECT_EQ(frames.count(name), 1u) << name;

    // The first and last frames are the pictures of the texts as given.
    Run({"--size", "48x32", "--zr", "0", "--zi", "0.01", "-o", PathIn("alone/f-000.png")});
    // The last frame is each --to value of Zoom given as the plain option. --zr has no --to value
    // there, so it keeps 0 throughout.
    Run({"--size", "48x32", "--left", "-0.8", "--right", "-0.7", "--bottom", "0.05", "--top", "0.15", "--maxiter",
         "300", "--zr", "0", "--zi", "-0.02", "-o", PathIn("alone/f-005.png")});
    EXPECT_EQ(Bytes("alone/f-000.png"), frames.at("f-000.png"));
    EXPECT_EQ(Bytes("alone/f-005.png"), frames.at("f-005.png"));

    // A middle frame carries its own texts and is made again from them alone.
    const auto texts = TextChunks(frames.at("f-002.png"));
    EXPECT_EQ(TextOf(texts, "potential:maxiter"), "178"); // 96 + 2/5 of 204 = 177.6
    // Five steps lead from 0.01 to -0.02, so frame 2 is at 0.01 - 0.03 * 2/5 = -0.002. The text
    // must be that short decimal, without digits from binary rounding.
    EXPECT_EQ(TextOf(texts, "potential:zi"), "-0.002");
    Run({"--from", PathIn("seq/f-002.png"), "-o", PathIn("alone/f-002.png")});
    EXPECT_EQ(Bytes("alone/f-002.png"), frames.at("f-002.png"));
}

TEST_F(FramesProgramTest, RangesThroughGnuParallelMakeTheSameFilesAsTheWholeRun)
{
    ASSERT_FALSE(GnuParallel.empty()) << "GNU parallel is missing; scripts/install-deps.sh installs it";
    fs::create_directory(PathIn("whole"));
    fs::create_directory(PathIn("pieces"));
    Run(With(Zoom, {"-o", PathIn("whole/frame-%05d.png")}));

    std::vector<std::string> arguments = {"--will-cite", "--halt", "now,fail=1", RenderProgram};
    arguments.insert(arguments.end(), Zoom.begin(), Zoom.end());
    arguments.insert(arguments.end(),
                     {"--quiet", "--frame-range", "{}", "-o", PathIn("pieces/frame-%05d.png"), ":::", "0-3", "4-5"});
    const ProgramResult result = RunProgram(GnuParallel, arguments);
    ASSERT_EQ(result.exitCode, 0) << result.standardError;

    const std::map<std::string, std::string> whole = Files("whole");
    EXPECT_EQ(whole.size(), 6u);
    EXPECT_TRUE(whole == Files("pieces"));
}

TEST_F(FramesProgramTest, VideoStreamHoldsTheFramesPixels)
{
    fs::create_directory(PathIn("seq"));
    Run(With(Zoom, {"-o", PathIn("seq/f-%d.png")}));
    // A range inside the sequence shows that the stream starts at frame 1 and stops after frame 3.
    const ProgramResult video = RunProgram(RenderProgram, With(Zoom, {"--y4m", "-o", "-", "--frame-range", "1-3"}));
    ASSERT_EQ(video.exitCode, 0) << video.standardError;

    // One header serves the whole stream: 48 by 32, 25 frames a second, progressive, square
    // pixels, and grey only.
    const std::string header = "YUV4MPEG2 W48 H32 F25:1 Ip A1:1 Cmono\n";
    std::string expected = header;
    for (int frame = 1; frame <= 3; ++frame) {
        const std::optional<GreyImage> image = DecodeGreyPng(Bytes("seq/f-" + std::to_string(frame) + ".png"));
        ASSERT_TRUE(image.has_value());
        // Each frame is this marker line followed by its 48 * 32 = 1536 grey levels, row by row,
        // without padding.
        expected += "FRAME\n";
        expected.append(image->levels.begin(), image->levels.end());
    }
    EXPECT_TRUE(video.standardOutput == expected) << video.standardOutput.substr(0, header.size());

    const std::string command = RenderProgram + " --frames 2 --size 4x4 --y4m -o -";
    // script runs the command on a pseudo-terminal, so the renderer sees a terminal as its
    // standard output. -e passes on the command's exit status, -q drops script's own messages, and
    // the transcript goes to /dev/null.
    const ProgramResult terminal = RunProgram("/usr/bin/script", {"-q", "-e", "-c", command, "/dev/null"});
    EXPECT_EQ(terminal.exitCode, 2);
    // On the pseudo-terminal both output streams arrive together, so the error message is looked
    // for in script's standard output.
    EXPECT_NE(terminal.standardOutput.find("standard output is a terminal"), std::string::npos)
        << terminal.standardOutput;
    // The refusal must come before the stream header.
    EXPECT_EQ(terminal.standardOutput.find("YUV4MPEG2"), std::string::npos);
}

TEST_F(FramesProgramTest, ProgressCountsFramesAndRows)
{
    const std::string command = RenderProgram + " --size 16x8 --frames 3 --to-maxiter 50 -o " + PathIn("f-%d.png");
    const ProgramResult shown = RunProgram("/usr/bin/script", {"-q", "-e", "-c", command, "/dev/null"});
    ASSERT_EQ(shown.exitCode, 0) << shown.standardOutput;
    EXPECT_NE(shown.standardOutput.find("frame 1/3  [          "), std::string::npos) << shown.standardOutput;
    EXPECT_NE(shown.standardOutput.find("frame 3/3  [####################]  24/24 rows  100%"), std::string::npos)
        << shown.standardOutput;
}

// A folder whose path has exactly `length` bytes, made of names of at most
// 200 bytes below the scratch folder.
std::string FolderOfLength(const fs::path& base, std::size_t length)
{
    std::string folder = base.string();
    // Each pass adds a slash and up to 200 letters; the 1 taken off is the slash. From 30 bytes to
    // 480: 201 more makes 231, another 201 makes 432, and the last pass adds a slash and 47
    // letters. A base that is already long enough is left as it is.
    while (folder.size() < length)
        folder += "/" + std::string(std::min<std::size_t>(200, length - folder.size() - 1), 'd');
    fs::create_directories(folder);
    return folder;
}

// Frame 10 is the first whose name gets two digits. With 250 letters, "9.png" makes 255 bytes and
// "10.png" 256. In the deep folder of PATH_MAX - 20 bytes, frame 9's temporary name adds 19 with
// its slash, which leaves just the closing zero byte; frame 10 needs one more.
TEST_F(FramesProgramTest, EveryFramesNameIsCheckedBeforeTheFirstFrame)
{
    std::ofstream(PathIn("file")) << "not a folder";
    // Frames 0-9 fit the 255 bytes a file name may have, frame 10 does not.
    const std::string longNames = PathIn(std::string(250, 'a') + "%d.png");
    // Frame 9's temporary file still fits the PATH_MAX bytes of a path,
    // frame 10's no longer ("." + name + "." + ten letters + ".tmp").
    const std::string deep = FolderOfLength(m_folder, PATH_MAX - 20);

    const RefusedCase cases[] = {
        {{"--frames", "11", "-o", longNames},
         "cannot write '" + PathIn(std::string(250, 'a') + "10.png") + "': File name too long"},
        {{"--frames", "11", "-o", deep + "/f%d"}, "cannot create '" + deep + "/f10': File name too long"},
        {{"--frames", "1000000000", "-o", PathIn("missing/f-%d.png")},
         "cannot create '" + PathIn("missing/f-0.png") + "': No such file or directory"},
        {{"--frames", "1000000000", "-o", PathIn("file/f-%d.png")},
         "cannot write '" + PathIn("file/f-0.png") + "': Not a directory"},
        // A frame number in a folder name: the first frame's folder is missing.
        {{"--frames", "1000000000", "-o", PathIn("d%d/f.png")},
         "cannot create '" + PathIn("d0/f.png") + "': No such file or directory"},
    };
    for (const RefusedCase& c : cases) {
        // The messages hold paths of up to some four thousand bytes, so the trace is cut short.
        SCOPED_TRACE(c.message.substr(0, 80));
        const ProgramResult result = RunProgram(RenderProgram, With(c.arguments, {"--size", "8x8", "--quiet"}));
        // Exit status 1, where a bad command or bad input gives 2: here the file system refuses
        // the name.
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.standardError, "potential-render: " + c.message + "\n");
        std::set<std::string> names;
        for (const auto& [name, bytes] : Files())
            names.insert(name.substr(0, 60));
        // Only the file made by the test itself may exist. Frames 0 to 9 of the first two cases
        // could have been written, so this shows that the later name was refused before any frame
        // was.
        EXPECT_EQ(names, std::set<std::string>{"file"});
    }
}

TEST_F(FramesProgramTest, AFrameIsNeverWrittenToATerminal)
{
    // The frame number chooses the file descriptor, so the shell's redirections decide where each
    // frame goes. Frame 0 goes to descriptor 0, which is the terminal under script.
    const std::string program = RenderProgram + " --size 4x4 --quiet -o /dev/fd/%d";
    const std::pair<std::string, std::string> cases[] = {
        {program + " --frames 3", "'/dev/fd/0' is a terminal; give another -o PATTERN"},
        // Frame 3 goes to a file, frame 4 would go to the terminal.
        {program + " --frames 5 --frame-range 3-4 3>" + PathIn("f3.png") + " 4>&1",
         "'/dev/fd/4' is a terminal; give another -o PATTERN"},
    };
    for (const auto& [command, message] : cases) {
        SCOPED_TRACE(command);
        const ProgramResult result = RunProgram("/usr/bin/script", {"-q", "-e", "-c", command, "/dev/null"});
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_NE(result.standardOutput.find("potential-render: " + message), std::string::npos)
            << result.standardOutput;
        // Neither the PNG signature nor a text chunk may reach the terminal. The program's own
        // message does not match the second search, because it says "potential-render:" and not
        // "potential:".
        EXPECT_EQ(result.standardOutput.find("PNG"), std::string::npos);
        EXPECT_EQ(result.standardOutput.find("potential:"), std::string::npos);
    }
    // The frame before the refused one is whole.
    const std::optional<GreyImage> before = DecodeGreyPng(Bytes("f3.png"));
    // Frame 3 went to f3.png through descriptor 3, and the refusal of frame 4 must not have
    // damaged it.
    ASSERT_TRUE(before.has_value());
    EXPECT_EQ(before->width, 4);
}

TEST_F(FramesProgramTest, TheLongestSequencesStartAtOnce)
{
    // Found long before a frame-by-frame check of a billion frames' texts
    // could end; the limits only keep a failure from hanging the test.
    const auto waitFor = [](const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!done() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return done();
    };

    RunningProgram video(RenderProgram, {"--frames", "1000000000", "--size", "8x8", "--to-maxiter", "32767", "--y4m",
                                         "-o", "-", "--quiet"});
    ASSERT_TRUE(video.Started());
    const std::string start = "YUV4MPEG2 W8 H8 F25:1 Ip A1:1 Cmono\nFRAME\n";
    EXPECT_TRUE(waitFor([&] { return video.StandardOutputSoFar().size() >= start.size(); }));
    EXPECT_EQ(video.StandardOutputSoFar().substr(0, start.size()), start);

    // Interrupted midway, a sequence of files keeps whole frames, from the
    // first one on without a gap, and no temporary file.
    RunningProgram files(RenderProgram, {"--frames", "1000000000", "--size", "256x192", "--to-maxiter", "32767", "-o",
                                         PathIn("f-%d.png"), "--quiet"});
    ASSERT_TRUE(files.Started());
    ASSERT_TRUE(waitFor([this] { return fs::exists(PathIn("f-3.png")); }));
    files.Signal(SIGINT);
    const std::optional<ProgramResult> result = files.Wait(std::chrono::seconds(60));
    ASSERT_TRUE(result.has_value()) << "still running after the signal";
    EXPECT_EQ(result->signalNumber, SIGINT);

    const std::map<std::string, std::string> frames = Files();
    ASSERT_GE(frames.size(), 4u);
    for (std::size_t frame = 0; frame < frames.size(); ++frame) {
        const std::string name = "f-" + std::to_string(frame) + ".png";
        SCOPED_TRACE(name);
        ASSERT_EQ(frames.count(name), 1u);
        const std::optional<GreyImage> image = DecodeGreyPng(frames.at(name));
        ASSERT_TRUE(image.has_value());
        EXPECT_EQ(image->height, 192);
    }
}

// Sets an environment variable for the children a test starts.
class ScopedEnvironment {
public:
    // The old value is copied before setenv runs, because the pointer from getenv may not stay
    // valid after the change.
    ScopedEnvironment(const char* name, const std::string& value) : m_name(name)
    {
        if (const char* previous = std::getenv(name))
            m_previous = previous;
        ::setenv(name, value.c_str(), 1);
    }
    // Puts back the old value, or removes the variable if there was none. Setting it to an empty
    // string would not be the same state.
    ~ScopedEnvironment()
    {
        if (m_previous)
            ::setenv(m_name, m_previous->c_str(), 1);
        else
            ::unsetenv(m_name);
    }
    // A copy would restore the variable a second time, so copying is ruled out.
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    // Only the pointer is kept, so the name must outlive the object; a string literal does.
    const char* m_name;
    // Empty means that the variable was not set, which differs from being set to an empty string.
    std::optional<std::string> m_previous;
};

// Runs the children a test starts on at most two of the processors it may use.
class ScopedTwoProcessors {
public:
    ScopedTwoProcessors()
    {
        if (sched_getaffinity(0, sizeof m_previous, &m_previous) != 0)
            return;
        cpu_set_t two;
        CPU_ZERO(&two);
        for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < 2; ++cpu) {
            if (CPU_ISSET(cpu, &m_previous)) {
                CPU_SET(cpu, &two);
                ++taken;
            }
        }
        m_set = sched_setaffinity(0, sizeof two, &two) == 0;
    }
    ~ScopedTwoProcessors()
    {
        if (m_set)
            sched_setaffinity(0, sizeof m_previous, &m_previous);
    }
    ScopedTwoProcessors(const ScopedTwoProcessors&) = delete;
    ScopedTwoProcessors& operator=(const ScopedTwoProcessors&) = delete;

private:
    cpu_set_t m_previous{};
    bool m_set = false;
};

// Frames are made one after another and each band by band, so the peak
// grows with the width (the band buffers) and not with the frames. How many
// of its buffers a picture has filled at its peak depends on how its threads
// fell, so the same command's peak moves by up to that much from run to run;
// eight times the frames may add no more, where keeping anything of each
// frame (a band, a piece) would add some MB.
TEST_F(FramesProgramTest, MemoryGrowsWithTheWidthNotTheFrames)
{
    // In a sanitizer build, AddressSanitizer would hold every frame's freed
    // buffers back for a while and so count them all; let it free at once.
    const char* asanOptions = std::getenv("ASAN_OPTIONS");
    const ScopedEnvironment noQuarantine(
        "ASAN_OPTIONS", (asanOptions ? std::string(asanOptions) + ":" : std::string()) + "quarantine_size_mb=0");
    // Each thread's own malloc arena keeps what was freed in it, so the peak
    // would count the threads that happened to write a frame, up to some MB
    // on many cores: one arena for all of them.
    const ScopedEnvironment oneArena("MALLOC_ARENA_MAX", "1");
    // Each thread that compresses a piece at the same time as others keeps a
    // compressor and a buffer: the more frames, the likelier a moment when
    // many did, most MB on a large machine. Two processors bound that.
    const ScopedTwoProcessors twoProcessors;
    constexpr int Height = 64;
    const auto peak = [this](int width, int frames) {
        const ProgramResult result = RunProgram(
            RenderProgram, {"--size", std::to_string(width) + "x" + std::to_string(Height), "--cr", "1e10", "--ci", "0",
                            "--frames", std::to_string(frames), "--to-cr", "2e10", "-o", PathIn("f-%d.png"), "--quiet"});
        EXPECT_EQ(result.exitCode, 0) << result.standardError;
        return result.maxResidentKilobytes;
    };
    constexpr int Width = 10000;
    constexpr int Frames = 3;
    const long base = peak(Width, Frames);
    const long moreFrames = peak(Width, 8 * Frames);
    const long wider = peak(8 * Width, Frames);
    // A band is 32 rows of levels. A picture holds at most three bands and,
    // on each processor, a piece being compressed with its compressor (under
    // a MB).
    constexpr long BandKilobytes = Width * 32 / 1024;
    constexpr long HeldKilobytes = 3 * BandKilobytes + 2 * 1024;
    // The measure sees the bands: one eight times as wide is more than
    // three of these.
    EXPECT_GT(wider - base, BandKilobytes) << base << " kB, then " << wider << " kB at eight times the width";
    EXPECT_LT(moreFrames - base, HeldKilobytes) << base << " kB, then " << moreFrames
                                                << " kB with eight times the frames";
}

TEST_F(FramesProgramTest, ColourVideoMemoryFollowsTheWidthAsGreyDoes)
{
    const char* asanOptions = std::getenv("ASAN_OPTIONS");
    const ScopedEnvironment noQuarantine(
        "ASAN_OPTIONS", (asanOptions ? std::string(asanOptions) + ":" : std::string()) + "quarantine_size_mb=0");
    // A colour frame's planes follow one another; its levels once stayed in
    // memory, 2.1 times the frame's area at the peak: here 21 MB where grey
    // needs about 6 MB. The area is what shows it; the levels' values play
    // no part, so the constant escape (|c| = 1e10) keeps it quick.
    const auto peak = [](const std::string& palette) {
        // exec: the shell's process is the program's, and its peak is measured.
        const ProgramResult result =
            RunProgram("/bin/sh", {"-c", "exec " + RenderProgram +
                                             " --size 25000x400 --maxiter 20 --cr 1e10 --to-cr 2e10 "
                                             "--frames 2 --y4m --quiet -o - " +
                                             palette + " >/dev/null"});
        EXPECT_EQ(result.exitCode, 0) << result.standardError;
        return result.maxResidentKilobytes;
    };
    const long grey = peak("");
    const long colour = peak("--palette inferno");
    EXPECT_LT(colour, 3 * grey) << grey << " kB grey vs " << colour << " kB colour";
}

// The deepest view of the documented zoom, into the tip c = i of the set.
const std::vector<std::string> DeepView = {"--size", "64x64",    "--left",     "-5e-8", "--right",
                                           "5e-8",   "--bottom", "0.99999995", "--top", "1.00000005"};

// The documented zoom, on a smaller canvas.
const std::vector<std::string> DocumentedZoom = {
    "--size",   "64x64",      "--frames",    "100",        "--top",          "3.1",         "--bottom",
    "-1.1",     "--to-left",  "-5e-8",       "--to-right", "5e-8",           "--to-bottom", "0.99999995",
    "--to-top", "1.00000005", "--intensity", "auto",       "--to-intensity", "auto"};

// The whole text must be a number: leading spaces or trailing characters count as failures. The
// failure is recorded and the test goes on, with 0 for a text such as "(missing)".
double Number(const std::string& text)
{
    double value = 0.0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    EXPECT_TRUE(ec == std::errc{} && end == text.data() + text.size()) << text;
    return value;
}

TEST_F(FramesProgramTest, AutoIntensityRecordsTheChosenNumberAndFromRemakesThePicture)
{
    ProgramResult result =
        RunProgram(RenderProgram, With(DeepView, {"--intensity", "auto", "-v", "-o", PathIn("a.png")}));
    ASSERT_EQ(result.exitCode, 0) << result.standardError;
    const std::string chosen = TextOf(TextChunks(Bytes("a.png")), "potential:intensity");
    EXPECT_EQ(result.standardError, "potential-render: --intensity auto chose " + chosen + "\n");
    // Far beyond the built-in 200, and short.
    EXPECT_GT(Number(chosen), 1e6);
    EXPECT_LE(chosen.size(), 8u);
    Run({"--from", PathIn("a.png"), "-o", PathIn("again.png")});
    EXPECT_EQ(Bytes("again.png"), Bytes("a.png"));

    // Inside the main cardioid nothing escapes: the built-in intensity stays.
    result = RunProgram(RenderProgram, {"--size", "64x64", "--left", "-0.1", "--right", "0.1", "--bottom", "-0.1",
                                        "--top", "0.1", "--intensity", "auto", "--verbose", "-o", PathIn("in.png")});
    ASSERT_EQ(result.exitCode, 0) << result.standardError;
    EXPECT_TRUE(result.standardError.starts_with(
        "potential-render: --intensity auto: no sampled pixel escapes, so the intensity stays 200\n"
        "potential-render: the picture shows almost nothing: 100.0 % of its pixels are level 255 (white);"))
        << result.standardError;
    EXPECT_EQ(TextOf(TextChunks(Bytes("in.png")), "potential:intensity"), "200");
}

TEST_F(FramesProgramTest, ALineSaysWhenAPictureIsNearlyOneLevel)
{
    const std::string white = "potential-render: the picture shows almost nothing: 99.9 % of its pixels are level "
                              "254; try --intensity auto, or a larger --intensity; pixels that take more than 1024 "
                              "iterations are always white, so a larger --maxiter cannot help there\n";
    const std::string black = "potential-render: the picture shows almost nothing: 100.0 % of its pixels are level 0 "
                              "(black); try --intensity auto, or a smaller --intensity\n";
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {DeepView, white},
        {With(DeepView, {"-q"}), ""},
        {With(DeepView, {"--intensity", "auto"}), ""},
        {{"--size", "64x64"}, ""},
        {{"--size", "64x64", "--intensity", "1e300", "--left", "1", "--bottom", "1"}, black},
        {{"--size", "63x64"}, ""},
    };
    for (const auto& [arguments, expected] : cases) {
        SCOPED_TRACE(arguments.back());
        const ProgramResult result = RunProgram(RenderProgram, With(arguments, {"-o", PathIn("p.png")}));
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_EQ(result.standardError, expected);
    }

    // A sequence says it once, naming its frames.
    const ProgramResult sequence =
        RunProgram(RenderProgram, {"--size", "64x64", "--frames", "5", "--top", "3.1", "--bottom", "-1.1", "--to-left",
                                   "-5e-8", "--to-right", "5e-8", "--to-bottom", "0.99999995", "--to-top", "1.00000005",
                                   "-o", PathIn("f-%d.png")});
    EXPECT_EQ(sequence.exitCode, 0);
    EXPECT_EQ(sequence.standardError,
              "potential-render: frames 3-4 show almost nothing: 99 % or more of each one's pixels are level 254; "
              "try --intensity auto, or a larger --intensity; pixels that take more than 1024 iterations are always "
              "white, so a larger --maxiter cannot help there\n");
}

TEST_F(FramesProgramTest, TheDocumentedZoomShowsStructureInEveryFrame)
{
    const ProgramResult result = RunProgram(RenderProgram, With(DocumentedZoom, {"-o", PathIn("z-%02d.png")}));
    ASSERT_EQ(result.exitCode, 0) << result.standardError;
    EXPECT_EQ(result.standardError, ""); // no frame is nearly one level
    std::vector<double> intensities;
    for (int frame = 0; frame < 100; ++frame) {
        // Builds the name that %02d gives: a zero goes before the numbers below 10, and 99 is the
        // highest.
        const std::string name = "z-" + std::string(frame < 10 ? "0" : "") + std::to_string(frame) + ".png";
        const std::string bytes = Bytes(name);
        intensities.push_back(Number(TextOf(TextChunks(bytes), "potential:intensity")));
        const std::optional<GreyImage> image = DecodeGreyPng(bytes);
        ASSERT_TRUE(image) << name;
        std::map<int, int> counts;
        for (const std::uint8_t level : image->levels)
            ++counts[level];
        int most = 0;
        for (const auto& [level, count] : counts)
            most = std::max(most, count);
        // No single level may cover more than 55 % of the picture, at most 2252 of its 4096
        // pixels. Multiplying both sides avoids fractions.
        EXPECT_LE(most * 100, 64 * 64 * 55) << name;
    }
    // Each end from its own view, and equal ratios in between.
    EXPECT_LT(intensities.front(), 100.0);
    EXPECT_GT(intensities.back(), 1e6);
    // The frames next to both ends and one near the middle.
    for (const int frame : {1, 50, 98}) {
        // A hundred frames have 99 steps between them, so frame 99 would be at exactly 1.
        const double t = frame / 99.0;
        // Equal ratios are a straight line in the logarithm: halfway from 10 to 1000000 lies about
        // 3162, not 500005. The tolerance applies to the logarithm, so it is a relative one for
        // the intensity.
        EXPECT_NEAR(std::log(intensities[frame]),
                    std::log(intensities.front()) * (1 - t) + std::log(intensities.back()) * t, 1e-9)
            << frame;
    }
}

TEST_F(FramesProgramTest, APaletteColoursTheSameLevelsAndTravelsWithThePicture)
{
    const std::vector<std::string> view = {"--size",   "40x30", "--left", "-0.8", "--right",   "-0.7",
                                           "--bottom", "0.05",  "--top",  "0.15", "--maxiter", "300"};
    Run(With(view, {"-o", PathIn("grey.png")}));
    Run(With(view, {"--palette", "viridis", "-o", PathIn("viridis.png")}));
    const std::optional<GreyImage> grey = DecodeGreyPng(Bytes("grey.png"));
    const std::optional<test_png::IndexedImage> viridis = test_png::DecodeIndexedPng(Bytes("viridis.png"));
    ASSERT_TRUE(grey && viridis);
    EXPECT_EQ(viridis->indices.levels, grey->levels);
    ASSERT_EQ(viridis->palette.size(), 256u);
    EXPECT_EQ(viridis->palette[0], (std::array<std::uint8_t, 3>{68, 1, 84}));
    EXPECT_EQ(viridis->palette[255], (std::array<std::uint8_t, 3>{253, 231, 37}));
    EXPECT_EQ(TextOf(TextChunks(Bytes("viridis.png")), "potential:palette"), "viridis");

    Run({"--from", PathIn("viridis.png"), "-o", PathIn("again.png")});
    EXPECT_EQ(Bytes("again.png"), Bytes("viridis.png"));
    Run({"--from", PathIn("viridis.png"), "--palette", "grey", "-o", PathIn("grey-again.png")});
    EXPECT_EQ(Bytes("grey-again.png"), Bytes("grey.png"));

    // A colour map file: its colours, named in the command; --from takes
    // them from the picture's own palette.
    std::ofstream(PathIn("sunset.map")) << [] {
        std::string map;
        for (int level = 0; level < 256; ++level)
            map += std::to_string(level) + " 0 " + std::to_string(255 - level) + "\n";
        return map;
    }();
    Run(With(view, {"--palette", PathIn("sunset.map"), "-o", PathIn("sunset.png")}));
    Run({"--from", PathIn("sunset.png"), "-o", PathIn("sunset-again.png")});
    for (const char* name : {"sunset.png", "sunset-again.png"}) {
        const std::optional<test_png::IndexedImage> sunset = test_png::DecodeIndexedPng(Bytes(name));
        ASSERT_TRUE(sunset) << name;
        EXPECT_EQ(sunset->indices.levels, grey->levels);
        EXPECT_EQ(sunset->palette[10], (std::array<std::uint8_t, 3>{10, 0, 245})) << name;
        EXPECT_EQ(TextOf(TextChunks(Bytes(name)), "potential:palette"), "(missing)");
    }
    // The Comment names no file: the colour map's lines go through a pipe,
    // so the picture made again with --from is the same bytes, and a shell
    // anywhere makes it from the Comment alone.
    const std::string comment = TextOf(TextChunks(Bytes("sunset.png")), "Comment");
    EXPECT_EQ(comment.find(m_folder.string()), std::string::npos) << comment;
    EXPECT_TRUE(Bytes("sunset-again.png") == Bytes("sunset.png"));
    const std::string folder = RenderProgram.substr(0, RenderProgram.rfind('/'));
    const ProgramResult shell = RunProgram("/bin/sh", {"-c", "PATH=" + folder + ":$PATH; cd / && " + comment});
    ASSERT_EQ(shell.exitCode, 0) << shell.standardError;
    EXPECT_TRUE(shell.standardOutput == Bytes("sunset.png"));

    std::ofstream(PathIn("short.map")) << "1 2 3\n4 5 6\n";
    const std::pair<std::string, std::string> refused[] = {
        {"nosuch", "cannot read 'nosuch': No such file or directory (the built-in palettes are grey, viridis, magma, "
                   "inferno, fire, gold)"},
        {PathIn("short.map"), "'" + PathIn("short.map") + "' is not a colour map: it holds 2 colours, not 256"},
        {PathIn("grey.png"), "'" + PathIn("grey.png") + "' is a picture without a palette of its own"},
    };
    for (const auto& [palette, message] : refused) {
        const ProgramResult result =
            RunProgram(RenderProgram, With(view, {"--palette", palette, "-o", PathIn("x.png")}));
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_EQ(result.standardError, "potential-render: --palette: " + message + "\n");
        EXPECT_FALSE(fs::exists(PathIn("x.png")));
    }
}

TEST_F(FramesProgramTest, APaletteVideoStreamIsFullRangeColour)
{
    const ProgramResult result = RunProgram(
        RenderProgram, {"--size", "8x4", "--frames", "2", "--to-zi", "0.3", "--palette", "magma", "--y4m", "-o", "-"});
    ASSERT_EQ(result.exitCode, 0) << result.standardError;
    // Colour is sent with three planes of full size, and the extra field tells the reader that
    // levels use the whole range from 0 to 255.
    const std::string header = "YUV4MPEG2 W8 H4 F25:1 Ip A1:1 C444 XCOLORRANGE=FULL\n";
    EXPECT_EQ(result.standardOutput.substr(0, header.size()), header);
    // Each frame takes 6 bytes for its marker line and 3 planes of 8 * 4 bytes, 102 in all, so two
    // frames add 204 to the header.
    EXPECT_EQ(result.standardOutput.size(), header.size() + 2 * (6 + 3 * 8 * 4));
}

} // namespace
} // namespace potential::program_run
