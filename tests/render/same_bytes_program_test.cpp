// The same bytes whatever the C library's code paths: potential-render with
// glibc's FMA and AVX2 paths hidden writes the files it writes without, and
// the README zoom's frames record the correctly rounded texts, held to MPFR.

#include "program_run.h"
#include "scratch_folder_test.h"

#include "core/number_text.h"
#include "picture/png_text_reader.h"
#include "tests/core/elementary/mpfr_oracle.h"

#include <gtest/gtest.h>

#include <charconv>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace potential::program_run {
namespace {

namespace fs = std::filesystem;
using elementary::test::Reference;

const std::string RenderProgram = POTENTIAL_RENDER_PATH;

// What glibc 2.36 reads (the later names) and what older ones read: with
// these hidden its exp, log and pow take their plain double code paths, whose
// results differ from the FMA ones in the last place.
const std::string HiddenFmaPaths = "GLIBC_TUNABLES=glibc.cpu.hwcaps=-AVX2_Usable,-FMA_Usable,-AVX2,-FMA";

// The README's zoom of a thousand frames, from the whole set to the tip c = i.
// clang-format off
const std::vector<std::string> ReadmeZoom = {
    "--frames", "1000", "--top", "3.1", "--bottom", "-1.1",
    "--to-left", "-5e-8", "--to-right", "5e-8", "--to-bottom", "0.99999995", "--to-top", "1.00000005",
    "--intensity", "auto", "--to-intensity", "auto"};
// clang-format on

std::vector<std::string> Joined(std::vector<std::string> first, const std::vector<std::string>& second)
{
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

class SameBytesProgramTest : public ScratchFolderTest {
protected:
    // Runs potential-render in a folder of its own, with glibc's paths hidden
    // or not, and returns every file it wrote with its bytes, by name.
    std::map<std::string, std::string> Render(const std::vector<std::string>& arguments, bool hidePaths,
                                              std::string* standardError = nullptr)
    {
        const fs::path folder = m_folder / (hidePaths ? "hidden" : "plain");
        fs::create_directories(folder);
        std::vector<std::string> command = {hidePaths ? HiddenFmaPaths : "GLIBC_TUNABLES=", RenderProgram};
        for (const std::string& argument : arguments)
            command.push_back(argument.starts_with("OUT") ? (folder / argument).string() : argument);
        const ProgramResult result = RunProgram("/usr/bin/env", command);
        EXPECT_EQ(result.exitCode, 0) << result.standardError;
        if (standardError)
            *standardError = result.standardError;
        std::map<std::string, std::string> files;
        for (const fs::directory_entry& entry : fs::directory_iterator(folder))
            files[entry.path().filename().string()] = ReadFile(entry.path().string()).value_or("");
        fs::remove_all(folder);
        return files;
    }
};

TEST_F(SameBytesProgramTest, HiddenFmaAndAvx2PathsChangeNoByte)
{
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        std::size_t files;
    };
    const std::vector<Case> cases = {
        {"default view", {"--size", "160x160", "-o", "OUT"}, 1},
        {"seahorses, intensity chosen",
         {"--size", "160x120", "--intensity", "auto", "--left", "-0.75", "--right", "-0.74", "--bottom", "0.1", "--top",
          "0.11", "--maxiter", "1000", "-o", "OUT"},
         1},
        {"Julia set", {"--size", "120x120", "--zr", "r", "--zi", "i", "--cr", "-0.8", "--ci", "0.156", "-o", "OUT"}, 1},
        // The frames around 46 and 54, whose texts glibc's paths once changed.
        {"README zoom, frames 44 to 56",
         Joined(ReadmeZoom, {"--size", "96x96", "--frame-range", "44-56", "--quiet", "-o", "OUT-%04d.png"}), 13},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto plain = Render(c.arguments, false);
        const auto hidden = Render(c.arguments, true);
        EXPECT_EQ(plain.size(), c.files);
        EXPECT_EQ(hidden.size(), plain.size());
        for (const auto& [name, bytes] : plain) {
            ASSERT_TRUE(hidden.contains(name)) << name;
            EXPECT_FALSE(bytes.empty()) << name;
            EXPECT_TRUE(bytes == hidden.at(name)) << name << " differs with glibc's FMA paths hidden";
        }
    }
}

// The chosen intensity that potential-render -v reports for an option.
double ChosenIntensity(const std::string& messages, const std::string& option)
{
    const std::string said = "potential-render: " + option + " auto chose ";
    const std::size_t at = messages.find(said);
    double value = 0.0;
    if (at == std::string::npos) {
        ADD_FAILURE() << "no choice said for " << option << " in: " << messages;
        return value;
    }
    const char* begin = messages.data() + at + said.size();
    std::from_chars(begin, messages.data() + messages.size(), value);
    return value;
}

// One side of the view at one frame, with MPFR's pow: the centre moves
// linearly and the extent geometrically, start * pow(end / start, t).
std::pair<std::string, std::string> SideTexts(double lowStart, double highStart, double lowEnd, double highEnd,
                                              double t)
{
    const double startCentre = lowStart / 2 + highStart / 2;
    const double endCentre = lowEnd / 2 + highEnd / 2;
    const double centre = startCentre * (1.0 - t) + endCentre * t;
    const double startExtent = highStart - lowStart;
    const double extent = startExtent * Reference(mpfr_pow, (highEnd - lowEnd) / startExtent, t);
    return {ShortestRealText(centre - extent / 2), ShortestRealText(centre + extent / 2)};
}

// glibc 2.36's FMA pow rounds frame 46's edges to -0.935833972617196 and
// frame 54's to -0.8131146118881531, one unit off in the last place.
TEST_F(SameBytesProgramTest, ReadmeZoomFramesRecordTheCorrectlyRoundedTexts)
{
    const std::vector<std::string> keywords = {"potential:left", "potential:right", "potential:bottom", "potential:top",
                                               "potential:intensity"};
    for (const long long frame : {46LL, 54LL}) {
        const std::string range = IntegerText(frame) + "-" + IntegerText(frame);
        // At the README's size, as the ends' intensities are chosen from it;
        // the same frames with glibc's paths hidden, smaller, are above.
        SCOPED_TRACE("frame " + range);
        std::string messages;
        const auto files =
            Render(Joined(ReadmeZoom, {"--frame-range", range, "-v", "-o", "OUT-%04d.png"}), false, &messages);
        ASSERT_EQ(files.size(), 1u);
        const std::string& bytes = files.begin()->second;
        picture::PngMemoryInput input({reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()});
        const picture::PngTextsRead read = picture::ReadPngTexts(input, keywords, {1 << 10, 1 << 24});
        ASSERT_FALSE(read.error) << *read.error;
        std::map<std::string, std::string> recorded;
        for (const picture::PngText& text : read.texts)
            recorded[text.keyword] = text.text;

        const double t = static_cast<double>(frame) / 999.0;
        const auto [left, right] = SideTexts(-2.1, 2.1, -5e-8, 5e-8, t);
        const auto [bottom, top] = SideTexts(-1.1, 3.1, 0.99999995, 1.00000005, t);
        const double logStart = Reference(mpfr_log, ChosenIntensity(messages, "--intensity"));
        const double logEnd = Reference(mpfr_log, ChosenIntensity(messages, "--to-intensity"));
        const double intensity = Reference(mpfr_exp, logStart * (1.0 - t) + logEnd * t);

        EXPECT_EQ(recorded["potential:left"], left);
        EXPECT_EQ(recorded["potential:right"], right);
        EXPECT_EQ(recorded["potential:bottom"], bottom);
        EXPECT_EQ(recorded["potential:top"], top);
        EXPECT_EQ(recorded["potential:intensity"], ShortestRealText(intensity));
    }
}

} // namespace
} // namespace potential::program_run
