// potential-render seen from outside: its arguments, exit status, messages,
// and the PNG it leaves behind (or does not).

#include "program_run.h"
#include "scratch_folder_test.h"

#include "core/threads/band_renderer.h"
#include "core/render_pass.h"
#include "core/threads/usable_processors.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

namespace potential::program_run {
namespace {

namespace fs = std::filesystem;

// RunProgram passes this to posix_spawn, which does not search PATH, so it has to be a usable path
// and not a bare name.
const std::string RenderProgram = POTENTIAL_RENDER_PATH;

// Run as root, the tests play an ordinary user by running the program as
// nobody (setpriv), to whom the test gives its folder and files.
constexpr uid_t NobodyUser = 65534;
constexpr gid_t NobodyGroup = 65534;

bool RunningAsRoot()
{
    // The effective user decides what the kernel permits, so that one is asked and not the real
    // user.
    return ::geteuid() == 0;
}

// The first entry of command is the program, so the list must not be empty. Setpriv changes the
// user and then executes the command in its own place, so exit status and output are those of the
// command itself.
ProgramResult RunAsOrdinaryUser(const std::vector<std::string>& command)
{
    if (!RunningAsRoot())
        return RunProgram(command.front(), {command.begin() + 1, command.end()});
    // The numbers repeat NobodyUser and NobodyGroup as text and must change with them. Without
    // --clear-groups the program would keep root's supplementary groups and the access they grant.
    std::vector<std::string> arguments = {"--reuid=65534", "--regid=65534", "--clear-groups"};
    arguments.insert(arguments.end(), command.begin(), command.end());
    return RunProgram("/usr/bin/setpriv", arguments);
}

// Does nothing for an ordinary user, who owns what the test has made. ASSERT_EQ needs a function
// that returns void, and a failure leaves just this helper: the calling test is marked as failed
// but goes on.
void GiveToOrdinaryUser(const std::string& path)
{
    if (RunningAsRoot()) {
        ASSERT_EQ(::chown(path.c_str(), NobodyUser, NobodyGroup), 0) << path;
    }
}

// potential-render where the ordinary user can run it through the given
// wrappers (programs that run it, such as prlimit and env): the build's own,
// or, when a folder above the build is closed to others (a home of mode
// 0700), a copy in a folder of its own that anyone may enter. Each is tried
// with --version through those very wrappers.
class OrdinaryUserProgram {
public:
    explicit OrdinaryUserProgram(std::vector<std::string> wrappers) : m_wrappers(std::move(wrappers))
    {
        if (Answers(RenderProgram))
            return;
        std::string pattern = (fs::temp_directory_path() / "potential-program-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            m_whyNot = "cannot make a folder for a copy: " + std::string(std::strerror(errno));
            return;
        }
        m_copies = pattern;
        const fs::path copy = m_copies / fs::path(RenderProgram).filename();
        std::error_code error;
        fs::permissions(m_copies, AnyoneMayRun, error);
        if (!error)
            fs::copy_file(RenderProgram, copy, error);
        if (!error)
            fs::permissions(copy, AnyoneMayRun, error);
        if (error) {
            m_whyNot = "cannot copy " + RenderProgram + " to " + m_copies.string() + ": " + error.message();
            return;
        }
        if (!Answers(copy.string()))
            m_whyNot = "neither " + RenderProgram + " nor a copy in " + m_copies.string() +
                       " answers as the ordinary user: " + m_whyNot;
    }
    ~OrdinaryUserProgram()
    {
        if (!m_copies.empty()) {
            std::error_code ignored;
            fs::remove_all(m_copies, ignored);
        }
    }
    OrdinaryUserProgram(const OrdinaryUserProgram&) = delete;
    OrdinaryUserProgram& operator=(const OrdinaryUserProgram&) = delete;

    // Why no program runs; empty when one does.
    const std::string& WhyNot() const { return m_whyNot; }

    // The wrappers, the program and its arguments, run as the ordinary user.
    ProgramResult Run(const std::vector<std::string>& arguments) const
    {
        return RunAsOrdinaryUser(Command(m_path, arguments));
    }

private:
    std::vector<std::string> Command(const std::string& program, const std::vector<std::string>& arguments) const
    {
        std::vector<std::string> command = m_wrappers;
        command.push_back(program);
        command.insert(command.end(), arguments.begin(), arguments.end());
        return command;
    }

    bool Answers(const std::string& program)
    {
        const ProgramResult version = RunAsOrdinaryUser(Command(program, {"--version"}));
        if (version.exitCode == 0 && version.standardOutput.starts_with("potential-render ")) {
            m_path = program;
            m_whyNot.clear();
            return true;
        }
        m_whyNot = version.standardError;
        return false;
    }

    static constexpr fs::perms AnyoneMayRun = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                              fs::perms::others_read | fs::perms::others_exec;

    std::vector<std::string> m_wrappers;
    std::string m_path;
    fs::path m_copies;
    std::string m_whyNot;
};

// A shell line that runs the program in folder with its standard streams
// redirected as given.
std::string InShell(const fs::path& folder, const std::string& arguments)
{
    // The arguments stay unquoted so that the shell splits them and acts on redirections among
    // them. The folder and the program stand in single quotes and must not contain one. Because of
    // exec the program takes the shell's place, and its exit status arrives without a shell in
    // between.
    return "cd '" + folder.string() + "' && exec '" + RenderProgram + "' " + arguments;
}

// The tests judge a run by three things: its exit status, the exact text on its streams, and what
// Listing finds in the scratch folder afterwards.
class RenderProgramTest : public ScratchFolderTest {
protected:
    // Names starting with a dot are listed too, so a temporary file left behind shows up whatever
    // it is called. A set makes the comparison independent of the order in which the folder is
    // read.
    std::set<std::string> Listing() const
    {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(m_folder))
            names.insert(entry.path().filename().string());
        return names;
    }

    // Renders into the folder and decodes the result.
    std::optional<GreyImage> Render(std::vector<std::string> arguments)
    {
        const std::string output = PathIn("picture.png");
        arguments.insert(arguments.end(), {"-o", output});
        const ProgramResult result = RunProgram(RenderProgram, arguments);
        // EXPECT and not ASSERT, because this function returns a value. After a failed run there
        // is usually no file to read, so the caller gets nullopt and has to test for it before
        // using the picture.
        EXPECT_EQ(result.exitCode, 0) << result.standardError;
        // A successful run must be silent as well; standard error is a file here, so no progress
        // bar is due.
        EXPECT_EQ(result.standardError, "");
        const std::optional<std::string> bytes = ReadFile(output);
        // Taken away so that a later call in the same test cannot decode this picture by mistake,
        // and the folder is empty again.
        fs::remove(output);
        return bytes ? DecodeGreyPng(*bytes) : std::nullopt;
    }
};

// The pixel pipeline's reference levels, read back from the PNG. Each view
// puts a pixel exactly on its point: column 0 is Left and row 0 is Bottom,
// and a 2x2 view of [0, 1] has steps of exactly 0.5.
struct LevelCase {
    const char* name;
    std::vector<std::string> arguments;
    int x;
    int y;
    int level;
};

TEST_F(RenderProgramTest, WritesThePipelineLevelsAtExactPoints)
{
    const std::vector<std::string> unitSquare = {"--size", "2x2",      "--left", "0",     "--right",
                                                 "1",      "--bottom", "0",      "--top", "1"};
    const auto point = [](const char* real, const char* imag, std::vector<std::string> more = {}) {
        std::vector<std::string> arguments = {"--size", "1x1", "--left", real, "--bottom", imag};
        arguments.insert(arguments.end(), more.begin(), more.end());
        return arguments;
    };
    const LevelCase cases[] = {
        {"origin", unitSquare, 0, 0, 255},
        {"0.5", unitSquare, 1, 0, 51},
        {"0.5+0.5i", unitSquare, 1, 1, 43},
        {"-2", point("-2", "0"), 0, 0, 255},
        {"-1", point("-1", "0"), 0, 0, 255},
        {"0.3+0.5i negative potential", point("0.3", "0.5"), 0, 0, 255},
        {"-0.75+0.1i late escape", point("-0.75", "0.1"), 0, 0, 254},
        {"0.26", point("0.26", "0"), 0, 0, 254},
        {"0.35", point("0.35", "0"), 0, 0, 221},
        {"0.4", point("0.4", "0"), 0, 0, 158},
        {"1.1i", point("0", "1.1"), 0, 0, 24},
        {"-2.1", point("-2.1", "0"), 0, 0, 0},
        {"1+1i", point("1", "1"), 0, 0, 0},
        {"limit 4 at 0.5i", point("0", "0.5", {"--maxiter", "4"}), 0, 0, 76},
        {"limit 4 wraps at -0.1+0.2i", point("-0.1", "0.2", {"--maxiter", "4"}), 0, 0, 24},
        {"R counts as r", point("0.4", "0", {"--cr", "R"}), 0, 0, 158},
        {"'r ' is the number 0", point("0.4", "0", {"--cr", "r "}), 0, 0, 255},
    };
    for (const LevelCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<GreyImage> image = Render(c.arguments);
        ASSERT_TRUE(image.has_value());
        EXPECT_EQ(image->At(c.x, c.y), c.level);
    }
}

TEST_F(RenderProgramTest, DefaultSizeIs1024Square)
{
    // No size is given, so both sides come from the program's default.
    const std::optional<GreyImage> image = Render({"--quiet"});
    ASSERT_TRUE(image.has_value());
    EXPECT_EQ(image->width, 1024);
    EXPECT_EQ(image->height, 1024);
}

// What the dialog's render pass paints on a canvas: the fake host records
// every pixel, and the pass runs the plain scalar reference.
class CanvasRecorder final : public RenderHost {
public:
    CanvasRecorder(const ParameterSet& parameters, int width, int height)
        : m_parameters(parameters),
          m_width(width),
          m_height(height),
          m_levels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height))
    {
    }
    bool SaveAndValidate() override { return true; }
    const ParameterSet& Parameters() const override { return m_parameters; }
    bool FindCanvas() override { return true; }
    CanvasSize GetCanvasSize() override { return {m_width, m_height}; }
    bool ObtainSurface() override { return true; }
    void SetPixel(int x, int y, GreyColour colour) override
    {
        m_levels[static_cast<std::size_t>(y) * static_cast<std::size_t>(m_width) + static_cast<std::size_t>(x)] =
            static_cast<std::uint8_t>(colour & 0xFFu);
    }
    void ReleaseSurface() override {}
    bool InputPending() override { return false; }
    bool PumpOne() override { return true; }
    void ShowMessage(std::string_view) override {}

    const std::vector<std::uint8_t>& Levels() const { return m_levels; }

private:
    // A copy, so the recorder does not depend on how long the caller's set lives.
    ParameterSet m_parameters;
    int m_width;
    int m_height;
    std::vector<std::uint8_t> m_levels;
};

// Gives the expected levels for a view. They are copied as soon as OnCalculate returns, so the
// whole canvas must have been painted by then.
std::vector<std::uint8_t> PaintedByThePass(const ParameterSet& parameters, int width, int height)
{
    CanvasRecorder canvas(parameters, width, height);
    ScalarBandRenderer reference;
    RenderPass pass(canvas, reference);
    pass.OnCalculate();
    return canvas.Levels();
}

// Both members describe one view and are kept equal by hand: a value changed in the arguments has
// to be changed in the parameters too, or the pictures differ for no fault of the renderer.
struct SliceCase {
    const char* name;
    std::vector<std::string> arguments;
    ParameterSet parameters; // the same values as doubles and texts
};

TEST_F(RenderProgramTest, EveryPixelEqualsWhatTheRenderPassPaints)
{
    // 150 x 70: neither side a multiple of the 32-row band.
    constexpr int Width = 150;
    constexpr int Height = 70;
    SliceCase julia{"Julia set of -0.8+0.156i",
                    {"--zr",    "r",   "--zi",     "i",  "--cr",  "-0.8", "--ci",      "0.156", "--left",      "-1.6",
                     "--right", "1.6", "--bottom", "-1", "--top", "1",    "--maxiter", "300",   "--intensity", "40"},
                    {}};
    julia.parameters.m_source = {"r", "i", "-0.8", "0.156"};
    julia.parameters.m_left = -1.6;
    julia.parameters.m_right = 1.6;
    julia.parameters.m_bottom = -1.0;
    julia.parameters.m_top = 1.0;
    julia.parameters.m_maxIter = 300;
    julia.parameters.m_intensity = 40.0;

    SliceCase mixed{"real start and imaginary constant vary",
                    {"--zr",    "r",   "--zi",     "0.1",  "--cr",  "-0.5", "--ci",     "i",  "--left",    "-1.5",
                     "--right", "1.5", "--bottom", "-1.5", "--top", "1.5",  "--radius", "50", "--maxiter", "64"},
                    {}};
    mixed.parameters.m_source = {"r", "0.1", "-0.5", "i"};
    mixed.parameters.m_left = -1.5;
    mixed.parameters.m_right = 1.5;
    mixed.parameters.m_bottom = -1.5;
    mixed.parameters.m_top = 1.5;
    mixed.parameters.m_radius = 50.0;
    mixed.parameters.m_maxIter = 64;

    std::vector<SliceCase> cases = {julia, mixed};
    for (SliceCase& c : cases) {
        SCOPED_TRACE(c.name);
        c.arguments.insert(c.arguments.end(), {"--size", "150x70"});
        const std::optional<GreyImage> image = Render(c.arguments);
        ASSERT_TRUE(image.has_value());
        ASSERT_EQ(image->width, Width);
        ASSERT_EQ(image->height, Height);
        const std::vector<std::uint8_t> expected = PaintedByThePass(c.parameters, Width, Height);
        // A picture of one grey would match a broken renderer too.
        ASSERT_GT(std::set<std::uint8_t>(expected.begin(), expected.end()).size(), 20u);
        EXPECT_EQ(image->levels, expected);
    }
}

// The dialog's checks in the dialog's order, each message naming its option.
struct RejectedCase {
    // Holds just the values under test; the loop adds size and output. The message is given
    // without the program's name in front.
    std::vector<std::string> arguments;
    std::string message;
};

TEST_F(RenderProgramTest, RejectedValuesNameTheirOptionAndWriteNothing)
{
    // Four texts for two kinds of fault: the first two say that no number could be read, the last
    // two that a number was read but lies outside its range.
    const std::string number = "Please enter a number.";
    const std::string positive = "Please enter a positive integer.";
    const std::string radiusRange = "Please enter a number between 2 and 1000000000.";
    const std::string limitRange = "Please enter an integer between 4 and 32767.";
    // Where a text counts as a number, the range message appears: -5 and 0x20 are out of range for
    // --maxiter, not missing, and 1e999 is too large a radius. The long --top text has its one
    // digit at the 400th character and is refused like a blank one. In the last two cases both
    // values are wrong, and --bottom is named before --radius, --maxiter before --intensity.
    const RejectedCase cases[] = {
        {{"--top", ""}, "--top: " + number},
        {{"--left", "."}, "--left: " + number},
        {{"--right", "inf"}, "--right: " + number},
        {{"--bottom", "e5"}, "--bottom: " + number},
        {{"--radius", "x"}, "--radius: " + number},
        {{"--intensity", "-"}, "--intensity: " + number},
        {{"--top", std::string(399, ' ') + "1"}, "--top: " + number},
        {{"--maxiter", ""}, "--maxiter: " + positive},
        {{"--maxiter", "  "}, "--maxiter: " + positive},
        {{"--radius", "1"}, "--radius: " + radiusRange},
        {{"--radius", "1000000000.5"}, "--radius: " + radiusRange},
        {{"--radius", "1e999"}, "--radius: " + radiusRange},
        {{"--maxiter", "3"}, "--maxiter: " + limitRange},
        {{"--maxiter", "32768"}, "--maxiter: " + limitRange},
        {{"--maxiter", "-5"}, "--maxiter: " + limitRange},
        {{"--maxiter", "0x20"}, "--maxiter: " + limitRange},
        // The exchange order decides, not the order on the command line.
        {{"--radius", "1", "--bottom", "x"}, "--bottom: " + number},
        {{"--intensity", "x", "--maxiter", "2"}, "--maxiter: " + limitRange},
    };
    for (const RejectedCase& c : cases) {
        SCOPED_TRACE(c.message);
        std::vector<std::string> arguments = c.arguments;
        arguments.insert(arguments.end(), {"--size", "4x4", "-o", PathIn("picture.png")});
        const ProgramResult result = RunProgram(RenderProgram, arguments);
        // Status 2 stands for a command line that cannot be used; a failure while writing gives 1.
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_EQ(result.standardError, "potential-render: " + c.message + "\n");
        EXPECT_EQ(result.standardOutput, "");
        // Not even a temporary file may remain, nor the picture itself.
        EXPECT_TRUE(Listing().empty());
    }
}

TEST_F(RenderProgramTest, AcceptsWhatTheDialogAccepts)
{
    // These are the edges of what is let through. The limits 2 and 1e9 for the radius, and 4 and
    // 32767 for the iterations, belong to the range. 4294967300 is 2^32 + 4, so 4 is left in 32
    // bits. Text after a number is tolerated, and an intensity of 1e999 passes although the same
    // text is refused as a radius. The last case writes its values after an equals sign, which
    // also keeps the minus from looking like an option.
    const std::vector<std::string> cases[] = {
        {"--radius", "2", "--maxiter", "4"},
        {"--radius", "1e9", "--maxiter", "32767"},
        {"--maxiter", "4294967300"}, // wraps to 4
        {"--maxiter", " +50 and a word", "--top", "1.5xyz", "--left", "1,5"},
        {"--intensity", "1e999", "--zr", "", "--zi", " ", "--cr", "abc"},
        {"--top=-0", "--bottom=-2.1"},
    };
    for (const std::vector<std::string>& arguments : cases) {
        // Reads the second entry, so a case needs at least two.
        SCOPED_TRACE(arguments.front() + " " + arguments[1]);
        std::vector<std::string> withSize = arguments;
        withSize.insert(withSize.end(), {"--size", "3x2"});
        // Render already checks for exit status 0 and a silent standard error; the size then shows
        // that a whole picture was made.
        const std::optional<GreyImage> image = Render(withSize);
        ASSERT_TRUE(image.has_value());
        EXPECT_EQ(image->width, 3);
        EXPECT_EQ(image->height, 2);
    }
}

// The first line is given without the program's name; the second, the hint at --help, is the same
// for every case and is added in the comparison.
struct UsageCase {
    std::vector<std::string> arguments;
    std::string firstLine;
};

TEST_F(RenderProgramTest, UsageErrorsExitWith2AndWriteNothing)
{
    const std::string out = PathIn("picture.png");
    const std::string sizeMessage = "(expected WxH, each side from 1 to 1000000)";
    const UsageCase cases[] = {
        {{"--size", "64x64"}, "no output file given (use -o FILE, or -o - for standard output)"},
        {{"--bogus", "-o", out}, "unknown option '--bogus'"},
        {{"-x", "-o", out}, "unknown option '-x'"},
        {{"-o", out, "extra.png"}, "unexpected argument 'extra.png'"},
        {{"-o", out, "--top"}, "option '--top' needs a value"},
        {{"-o", out, "--quiet=yes"}, "option '--quiet' takes no value"},
        {{"-o", ""}, "the output file name is empty"},
        {{"-o", out, "--size", "64"}, "invalid size '64' " + sizeMessage},
        {{"-o", out, "--size", "0x64"}, "invalid size '0x64' " + sizeMessage},
        {{"-o", out, "--size", "64x"}, "invalid size '64x' " + sizeMessage},
        {{"-o", out, "--size", "+64x64"}, "invalid size '+64x64' " + sizeMessage},
        {{"-o", out, "--size", "64x64x64"}, "invalid size '64x64x64' " + sizeMessage},
        {{"-o", out, "--size", "1000001x1"}, "invalid size '1000001x1' " + sizeMessage},
        {{"-o", out, "--size", "99999999999999999999x1"}, "invalid size '99999999999999999999x1' " + sizeMessage},
        // Control characters are shown, never sent to the terminal.
        {{"--bogus\x1b]0;x\x07", "-o", out}, "unknown option '--bogus\\e]0;x\\x07'"},
        {{"-o", out, "--size", "8\nx8"}, "invalid size '8\\nx8' " + sizeMessage},
    };
    for (const UsageCase& c : cases) {
        SCOPED_TRACE(c.firstLine);
        const ProgramResult result = RunProgram(RenderProgram, c.arguments);
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_EQ(result.standardError,
                  "potential-render: " + c.firstLine + "\nTry 'potential-render --help' for more information.\n");
        EXPECT_TRUE(Listing().empty());
    }
}

TEST_F(RenderProgramTest, HelpAndVersionGoToStandardOutput)
{
    const ProgramResult version = RunProgram(RenderProgram, {"--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.standardOutput, "potential-render 1.0.0.1\n");

    // --help wins over a missing -o, and lists every field option with the
    // dialog's initial text.
    const ProgramResult help = RunProgram(RenderProgram, {"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_EQ(help.standardError, "");
    for (const char* line :
         {"--top TEXT", "(default 2.1)", "--bottom TEXT", "(default -2.1)", "(default r)", "--radius TEXT",
          "(default 1000)", "(default 96)", "(default 200)", "--size WxH", "-o, --output FILE"})
        EXPECT_NE(help.standardOutput.find(line), std::string::npos) << line;
}

TEST_F(RenderProgramTest, HelpAndVersionFailOnAFullStandardOutput)
{
    for (const char* option : {"--help", "--version"}) {
        SCOPED_TRACE(option);
        // RunProgram sends standard output to a file of its own, so a shell is needed to point it
        // at /dev/full, where every write fails for lack of space. Short output may meet that
        // error as late as its flush, so the result of the flush counts too.
        const ProgramResult result =
            RunProgram("/bin/sh", {"-c", InShell(m_folder, std::string(option) + " > /dev/full")});
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.standardError, "potential-render: cannot write standard output: No space left on device\n");
    }
}

TEST_F(RenderProgramTest, WritesTheSameBytesToStandardOutput)
{
    const std::vector<std::string> view = {"--size", "40x30", "--zr",  "r",    "--zi",
                                           "i",      "--cr",  "0.285", "--ci", "0.01"};
    std::vector<std::string> toFile = view;
    toFile.insert(toFile.end(), {"-o", PathIn("picture.png")});
    std::vector<std::string> toStandardOutput = view;
    toStandardOutput.insert(toStandardOutput.end(), {"-o", "-"});

    const ProgramResult fileRun = RunProgram(RenderProgram, toFile);
    const ProgramResult streamRun = RunProgram(RenderProgram, toStandardOutput);
    ASSERT_EQ(fileRun.exitCode, 0);
    ASSERT_EQ(streamRun.exitCode, 0);
    EXPECT_EQ(streamRun.standardError, "");
    const std::optional<std::string> fileBytes = ReadFile(PathIn("picture.png"));
    ASSERT_TRUE(fileBytes.has_value());
    EXPECT_EQ(streamRun.standardOutput, *fileBytes);
    EXPECT_TRUE(DecodeGreyPng(streamRun.standardOutput).has_value());
    EXPECT_EQ(Listing(), std::set<std::string>{"picture.png"});
}

// A crop holds exactly the pixels of the whole picture it is cut from, and
// carries --size and --crop, so --from makes it again byte for byte.
TEST_F(RenderProgramTest, CropIsThatPartOfTheWholePictureAndReproducesItself)
{
    const std::vector<std::string> view = {"--size", "203x157", "--maxiter", "300", "--left", "-1.9", "--right", "0.6"};
    // The lambda is called on the spot to add the output option to a copy of the view. The whole
    // picture goes to standard output, so the folder holds just the crops.
    const ProgramResult whole = RunProgram(RenderProgram, [&] {
        auto arguments = view;
        arguments.insert(arguments.end(), {"-o", "-"});
        return arguments;
    }());
    ASSERT_EQ(whole.exitCode, 0) << whole.standardError;
    const std::optional<GreyImage> wholeImage = DecodeGreyPng(whole.standardOutput);
    ASSERT_TRUE(wholeImage.has_value());

    // The crops lie where mistakes are likely. The second begins at multiples of 32 and ends
    // exactly at the far corner: 192 + 11 = 203 and 128 + 29 = 157. The third has the full width
    // and takes rows 31 to 70, across the band edges at 32 and 64. The fourth is the very last
    // pixel.
    const struct {
        int width, height, x, y;
    } crops[] = {{64, 64, 0, 0}, {11, 29, 192, 128}, {203, 40, 0, 31}, {1, 1, 202, 156}};
    for (const auto& crop : crops) {
        // Width x height, then the offset of the first column and row, as in 11x29+192+128.
        const std::string geometry = std::to_string(crop.width) + "x" + std::to_string(crop.height) + "+" +
                                     std::to_string(crop.x) + "+" + std::to_string(crop.y);
        SCOPED_TRACE(geometry);
        std::vector<std::string> arguments = view;
        arguments.insert(arguments.end(), {"--crop", geometry, "-o", PathIn("crop.png")});
        const ProgramResult run = RunProgram(RenderProgram, arguments);
        ASSERT_EQ(run.exitCode, 0) << run.standardError;
        const std::optional<std::string> bytes = ReadFile(PathIn("crop.png"));
        ASSERT_TRUE(bytes.has_value());
        const std::optional<GreyImage> image = DecodeGreyPng(*bytes);
        ASSERT_TRUE(image.has_value());
        ASSERT_EQ(image->width, crop.width);
        ASSERT_EQ(image->height, crop.height);
        // ASSERT ends the test at the first wrong pixel; otherwise the widest crop could report
        // 203 x 40 = 8120 of them.
        for (int y = 0; y < crop.height; ++y)
            for (int x = 0; x < crop.width; ++x)
                ASSERT_EQ(image->At(x, y), wholeImage->At(crop.x + x, crop.y + y)) << x << "," << y;
        // The keywords are searched for in the raw bytes, so they must stand in the file
        // uncompressed.
        EXPECT_NE(bytes->find("potential:size"), std::string::npos);
        EXPECT_NE(bytes->find("potential:crop"), std::string::npos);
        // Neither size nor view is given again: they have to come out of the crop's own file. The
        // new picture goes to standard output so that the file it is read from stays as it was.
        const ProgramResult again = RunProgram(RenderProgram, {"--from", PathIn("crop.png"), "-o", "-"});
        ASSERT_EQ(again.exitCode, 0) << again.standardError;
        EXPECT_EQ(again.standardOutput, *bytes);
    }

    // 51 + 50 = 101, one column more than the picture has.
    const ProgramResult outside = RunProgram(RenderProgram, {"--size", "100x100", "--crop", "50x50+51+0", "-o", "-"});
    EXPECT_EQ(outside.exitCode, 2);
    EXPECT_EQ(outside.standardOutput, "");
    EXPECT_EQ(outside.standardError,
              "potential-render: the crop '50x50+51+0' does not lie inside the picture's size 100x100\n");
}

// Set-user-ID, set-group-ID and sticky bits are not copied onto a picture.
// A path that names an open descriptor is that descriptor, written as it
// stands: following /dev/stdout to the file behind it would replace the
// log a shell appends to.
TEST_F(RenderProgramTest, WritesToTheDescriptorAPathNames)
{
    ASSERT_EQ(::symlink("/dev/stdout", PathIn("out.png").c_str()), 0);
    const std::pair<const char*, const char*> cases[] = {
        {"/dev/stdout", ">> log"}, {"/dev/fd/1", ">> log"}, {"/proc/self/fd/1", ">> log"},
        {"/dev/fd/3", "3>> log"},  {"out.png", ">> log"},
    };
    for (const auto& [output, redirection] : cases) {
        SCOPED_TRACE(output);
        std::ofstream(PathIn("log")) << "keep\n";
        const ProgramResult result = RunProgram(
            "/bin/sh", {"-c", InShell(m_folder, std::string("-q --size 8x8 -o ") + output + " " + redirection)});
        ASSERT_EQ(result.exitCode, 0) << result.standardError;
        const std::string log = ReadFile(PathIn("log")).value_or("");
        ASSERT_TRUE(log.starts_with("keep\n")) << log.substr(0, 16);
        EXPECT_TRUE(DecodeGreyPng(log.substr(5)).has_value());
        EXPECT_EQ(Listing(), (std::set<std::string>{"log", "out.png"}));
    }
}

TEST_F(RenderProgramTest, ReplacesAnExistingFileAndKeepsItsPermissions)
{
    // Pairs of the mode before and the mode expected after. 0640 and 0604 differ from the 0644
    // that a new file gets under the common umask 022, so they must come from the old file. The
    // last three lose their leading digit and keep the rest: 06750 becomes 0750.
    const std::pair<mode_t, mode_t> cases[] = {{0640, 0640}, {0604, 0604}, {04755, 0755}, {06750, 0750}, {01644, 0644}};
    const std::string output = PathIn("picture.png");
    for (const auto& [before, after] : cases) {
        SCOPED_TRACE(before);
        std::ofstream(output) << "an older picture";
        // Set with chmod because the umask would take bits away from a mode given at creation.
        ASSERT_EQ(::chmod(output.c_str(), before), 0);

        const ProgramResult result = RunProgram(RenderProgram, {"--size", "8x8", "-o", output});
        ASSERT_EQ(result.exitCode, 0) << result.standardError;
        EXPECT_TRUE(DecodeGreyPng(ReadFile(output).value_or("")).has_value());
        struct stat status {};
        ASSERT_EQ(::stat(output.c_str(), &status), 0);
        // The mask 07777 takes in the three special bits along with the nine permissions, so one
        // that was carried over would show.
        EXPECT_EQ(status.st_mode & 07777, after);
        EXPECT_EQ(Listing(), std::set<std::string>{"picture.png"});
        fs::remove(output);
    }
}

TEST_F(RenderProgramTest, RootKeepsTheOwnerOfAReplacedFile)
{
    if (!RunningAsRoot())
        GTEST_SKIP() << "only root may give a file to another user: run the tests as root to check this";
    const std::string output = PathIn("picture.png");
    std::ofstream(output) << "an older picture";
    ASSERT_EQ(::chown(output.c_str(), NobodyUser, NobodyGroup), 0);
    // After chown, not before it: changing the owner may clear the set-user-ID bit, and the test
    // needs it to be set when the program starts.
    ASSERT_EQ(::chmod(output.c_str(), 04755), 0);

    const ProgramResult result = RunProgram(RenderProgram, {"--size", "8x8", "-o", output});
    ASSERT_EQ(result.exitCode, 0) << result.standardError;
    struct stat status {};
    ASSERT_EQ(::stat(output.c_str(), &status), 0);
    // A file newly made by root belongs to root, so this owner and group show that they were
    // carried over to the replacement. The set-user-ID bit must not come along: 04755 becomes
    // 0755.
    EXPECT_EQ(status.st_uid, NobodyUser);
    EXPECT_EQ(status.st_gid, NobodyGroup);
    EXPECT_EQ(status.st_mode & 07777, 0755u);
    EXPECT_TRUE(DecodeGreyPng(ReadFile(output).value_or("")).has_value());
}

// As a shell redirection would; root keeps its usual power.
TEST_F(RenderProgramTest, RefusesAWriteProtectedFile)
{
    const std::string output = PathIn("picture.png");
    std::ofstream(output) << "an older picture";
    ASSERT_EQ(::chmod(output.c_str(), 0444), 0);
    GiveToOrdinaryUser(m_folder.string());
    GiveToOrdinaryUser(output);
    const OrdinaryUserProgram program({});
    if (!program.WhyNot().empty())
        GTEST_SKIP() << program.WhyNot();

    const ProgramResult refused = program.Run({"--size", "8x8", "-o", output});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(refused.standardError, "potential-render: cannot write '" + output + "': Permission denied\n");
    EXPECT_EQ(ReadFile(output), "an older picture");
    EXPECT_EQ(Listing(), std::set<std::string>{"picture.png"});

    if (RunningAsRoot()) {
        const ProgramResult replaced = RunProgram(RenderProgram, {"--size", "8x8", "-o", output});
        EXPECT_EQ(replaced.exitCode, 0) << replaced.standardError;
        EXPECT_TRUE(DecodeGreyPng(ReadFile(output).value_or("")).has_value());
    }
}

TEST_F(RenderProgramTest, NewFileGetsTheUsualModeUnderTheUmask)
{
    const std::string output = PathIn("picture.png");
    const ProgramResult result = RunProgram(RenderProgram, {"--size", "8x8", "-o", output});
    ASSERT_EQ(result.exitCode, 0) << result.standardError;
    // The mask can be read just by setting it, so it is set to 0 for a moment and put back at
    // once. The program inherited the same mask when it was started.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    struct stat status {};
    ASSERT_EQ(::stat(output.c_str(), &status), 0);
    // With a mask of 022 this is 0666 & ~022 = 0644.
    EXPECT_EQ(status.st_mode & 07777, 0666u & ~mask);
}

// As a shell redirection does: also a dangling link gets its file, and keeps
// being a link.
TEST_F(RenderProgramTest, WritesTheFileALinkNamesAndKeepsTheLink)
{
    for (const bool dangling : {false, true}) {
        SCOPED_TRACE(dangling ? "dangling link" : "link to a file");
        const std::string real = PathIn("real.png");
        const std::string link = PathIn("link.png");
        // In the dangling case real.png does not exist until the program makes it.
        if (!dangling)
            std::ofstream(real) << "an older picture";
        // The target is relative, so it counts from the folder of the link and not from the folder
        // in which the test runs.
        ASSERT_EQ(::symlink("real.png", link.c_str()), 0);

        const ProgramResult result = RunProgram(RenderProgram, {"--size", "8x8", "-o", link});
        ASSERT_EQ(result.exitCode, 0) << result.standardError;
        // Renaming a temporary file over the link itself would turn it into a plain file and leave
        // real.png old or missing.
        EXPECT_TRUE(fs::is_symlink(link));
        EXPECT_TRUE(DecodeGreyPng(ReadFile(real).value_or("")).has_value());
        EXPECT_EQ(Listing(), (std::set<std::string>{"link.png", "real.png"}));
        // remove takes the link and not its target. Both must go, because symlink fails on a name
        // that exists and the second turn needs the target to be missing.
        fs::remove(link);
        fs::remove(real);
    }
}

// The progress bar needs a terminal on standard error: script(1) gives the
// program one and copies what it shows to our standard output. Without a
// terminal (every other test here) standard error stays empty.
TEST_F(RenderProgramTest, ProgressBarOnlyOnATerminalAndNotWhenQuiet)
{
    // Script hands this to a shell as one line, so neither path may contain a space or another
    // character that the shell treats specially.
    const std::string command = RenderProgram + " --size 64x64 -o " + PathIn("picture.png");
    // With -q script adds no lines of its own, with -e it returns the exit status of the command,
    // and /dev/null takes the transcript it would otherwise save.
    const ProgramResult shown = RunProgram("/usr/bin/script", {"-q", "-e", "-c", command, "/dev/null"});
    ASSERT_EQ(shown.exitCode, 0) << shown.standardOutput;
    // The first and the last state of the bar are looked for; what appears between them depends on
    // the speed of the machine.
    EXPECT_NE(shown.standardOutput.find("0/64 rows  0%  --:--:-- left"), std::string::npos) << shown.standardOutput;
    EXPECT_NE(shown.standardOutput.find("[####################]  64/64 rows  100%  0:00:00 left"), std::string::npos)
        << shown.standardOutput;

    const ProgramResult quiet = RunProgram("/usr/bin/script", {"-q", "-e", "-c", command + " --quiet", "/dev/null"});
    ASSERT_EQ(quiet.exitCode, 0) << quiet.standardOutput;
    // Compared with the empty string, so with --quiet nothing at all may reach the terminal.
    EXPECT_EQ(quiet.standardOutput, "");
}

TEST_F(RenderProgramTest, RefusesToPrintAPictureOnATerminal)
{
    // A path that leads to standard output is described as standard output, the same as '-'.
    // /dev/tty is a device of its own, the terminal that script provides, and is therefore called
    // by its name.
    const std::pair<const char*, const char*> cases[] = {
        {"-", "standard output is a terminal; give -o FILE or redirect it"},
        {"/dev/stdout", "standard output is a terminal; give -o FILE or redirect it"},
        {"/dev/tty", "'/dev/tty' is a terminal; give another -o FILE"},
    };
    for (const auto& [output, message] : cases) {
        SCOPED_TRACE(output);
        const std::string command = RenderProgram + " --size 4x4 -o " + output;
        const ProgramResult result = RunProgram("/usr/bin/script", {"-q", "-e", "-c", command, "/dev/null"});
        EXPECT_EQ(result.exitCode, 2);
        // On script's terminal both streams of the program run together, so the message is found
        // in the captured standard output. It is searched for, not compared, as the terminal also
        // changes the line ends.
        EXPECT_NE(result.standardOutput.find(std::string("potential-render: ") + message), std::string::npos)
            << result.standardOutput;
        // These letters are part of the signature at the start of a PNG file, so without them no
        // picture was begun.
        EXPECT_EQ(result.standardOutput.find("PNG"), std::string::npos);
    }
}

TEST_F(RenderProgramTest, LongFileNamesStillGetATemporaryName)
{
    // 250 letters and '.png' make 254 characters, one below the usual limit of 255 for a name. A
    // temporary name made by adding a few characters to this one would be too long.
    const std::string output = PathIn(std::string(250, 'p') + ".png");
    const ProgramResult result = RunProgram(RenderProgram, {"--size", "4x4", "-o", output});
    ASSERT_EQ(result.exitCode, 0) << result.standardError;
    EXPECT_TRUE(DecodeGreyPng(ReadFile(output).value_or("")).has_value());
}

// The output is passed on as it stands, while the message holds it as it is shown, with control
// characters escaped.
struct WriteErrorCase {
    std::string output;
    std::string message;
};

TEST_F(RenderProgramTest, WriteErrorsExitWith1AndLeaveNothing)
{
    // The wording tells two steps apart: a file that cannot be made in its folder gives 'cannot
    // create', a target that exists or is a descriptor gives 'cannot write'. What follows the
    // colon is the system's own error text.
    const WriteErrorCase cases[] = {
        {PathIn("missing/picture.png"),
         "cannot create '" + PathIn("missing/picture.png") + "': No such file or directory"},
        {m_folder.string(), "cannot write '" + m_folder.string() + "': Is a directory"},
        // A device is written in place, never replaced: the full one fails.
        {"/dev/full", "cannot write '/dev/full': No space left on device"},
        // Names of descriptors that are not open for writing.
        {"/dev/fd/99", "cannot write '/dev/fd/99': Bad file descriptor"},
        {"/dev/stdin", "cannot write '/dev/stdin': Bad file descriptor"},
        {PathIn("new\nline/picture.png"),
         "cannot create '" + PathIn("new\\nline/picture.png") + "': No such file or directory"},
    };
    for (const WriteErrorCase& c : cases) {
        SCOPED_TRACE(c.output);
        const ProgramResult result = RunProgram(RenderProgram, {"--size", "300x300", "-o", c.output});
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.standardError, "potential-render: " + c.message + "\n");
        // Holds for the cases inside the folder and for those outside it: a failure leaves no
        // temporary file.
        EXPECT_TRUE(Listing().empty());
    }
    struct stat status {};
    ASSERT_EQ(::stat("/dev/full", &status), 0);
    // Root could rename a file over the device, and then a plain file would stand here in place of
    // the character device.
    EXPECT_TRUE(S_ISCHR(status.st_mode));
}

// A render that takes minutes, stopped as soon as its temporary file exists:
// the folder must be left exactly as it was, the older picture untouched.
TEST_F(RenderProgramTest, InterruptedRunLeavesTheFolderAsItWas)
{
    // Some of these dump core by default; no core file is wanted here.
    const rlimit noCore{0, 0};
    ASSERT_EQ(::setrlimit(RLIMIT_CORE, &noCore), 0);
    for (const int signalNumber : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF,
                                   SIGXCPU, SIGXFSZ, SIGPIPE, SIGABRT, SIGRTMIN, SIGRTMAX}) {
        SCOPED_TRACE(::strsignal(signalNumber));
        const std::string output = PathIn("picture.png");
        std::ofstream(output) << "an older picture";

        RunningProgram running(RenderProgram, {"--size", "30000x30000", "--maxiter", "32767", "--quiet", "-o", output});
        ASSERT_TRUE(running.Started());
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (Listing().size() < 2 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        ASSERT_EQ(Listing().size(), 2u) << "no temporary file appeared";
        // Let some rows reach the file.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));

        running.Signal(signalNumber);
        const std::optional<ProgramResult> result = running.Wait(std::chrono::seconds(30));
        ASSERT_TRUE(result.has_value()) << "still running after the signal";
        EXPECT_EQ(result->signalNumber, signalNumber);
        EXPECT_EQ(Listing(), std::set<std::string>{"picture.png"});
        EXPECT_EQ(ReadFile(output), "an older picture");
    }
}

// No thread to start, not every thread (the first starts the others while
// the picture is made), or no memory for a band: the older picture stays, no
// temporary file is left, and the message says why.
TEST_F(RenderProgramTest, NoThreadsLeavesTheOlderPicture)
{
    if (UsableProcessorCount() < 2)
        GTEST_SKIP() << "on one core the renderer starts no thread, so none can fail to start";
    const std::string output = PathIn("picture.png");
    std::ofstream(output) << "an older picture";
    GiveToOrdinaryUser(m_folder.string());
    GiveToOrdinaryUser(output);

    // RLIMIT_NPROC binds every user but root, and counts the program's own
    // thread: 3 lets two helpers start, of three or more. The leak check at
    // exit of a sanitizer build needs a thread of its own.
    struct Limit {
        const char* option;
        int leastProcessors; // for a helper to be refused
    };
    for (const Limit& limit : {Limit{"--nproc=1", 2}, Limit{"--nproc=3", 4}}) {
        SCOPED_TRACE(limit.option);
        if (UsableProcessorCount() < limit.leastProcessors)
            continue;
        const OrdinaryUserProgram program(
            {"/usr/bin/prlimit", limit.option, "/usr/bin/env", "ASAN_OPTIONS=detect_leaks=0"});
        if (!program.WhyNot().empty())
            GTEST_SKIP() << program.WhyNot();
        const ProgramResult result = program.Run({"--size", "300x300", "-o", output});
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.standardError, "potential-render: cannot write '" + output +
                                            "': cannot start the render threads: Resource temporarily unavailable\n");
        EXPECT_EQ(ReadFile(output), "an older picture");
        EXPECT_EQ(Listing(), std::set<std::string>{"picture.png"});
    }
}

TEST_F(RenderProgramTest, NoMemoryForABandLeavesTheOlderPicture)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "AddressSanitizer and ThreadSanitizer cannot run under an address-space limit";
#endif
    const std::string output = PathIn("picture.png");
    const auto underLimit = [&output](long long bytes, const char* size) {
        return RunProgram("/usr/bin/prlimit", {"--as=" + std::to_string(bytes), RenderProgram, "--maxiter", "4",
                                               "--size", size, "-o", output});
    };
    // The smallest limit, in steps of 8 MiB, under which a narrow picture is
    // made: a band of a million pixels across needs 32 MB more than that.
    constexpr long long Step = 8LL << 20;
    long long limit = 0;
    for (long long bytes = 2 * Step; bytes <= (4LL << 30) && limit == 0; bytes += Step) {
        if (underLimit(bytes, "1x40").exitCode == 0)
            limit = bytes;
    }
    ASSERT_GT(limit, 0) << "no address-space limit up to 4 GiB lets a 1x40 picture be made";

    std::ofstream(output) << "an older picture";
    const ProgramResult result = underLimit(limit, "1000000x40");
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.standardError, "potential-render: cannot write '" + output + "': Cannot allocate memory\n");
    EXPECT_EQ(ReadFile(output), "an older picture");
    EXPECT_EQ(Listing(), std::set<std::string>{"picture.png"});
}

// A full-area buffer for 20000 x 1500 would be 30 MB; a band is 640 kB. The
// constant escape (|c| = 1e10 leaves the radius at once) keeps it quick.
TEST_F(RenderProgramTest, MemoryGrowsWithTheWidthNotTheArea)
{
    const auto peak = [this](const char* size) {
        const ProgramResult result =
            RunProgram(RenderProgram, {"--size", size, "--cr", "1e10", "--ci", "0", "-o", PathIn("picture.png")});
        EXPECT_EQ(result.exitCode, 0) << result.standardError;
        return result.maxResidentKilobytes;
    };
    const long shortPicture = peak("20000x32");
    const long tallPicture = peak("20000x1500");
    EXPECT_LT(tallPicture - shortPicture, 12 * 1024) << shortPicture << " kB vs " << tallPicture << " kB";
}

} // namespace
} // namespace potential::program_run
