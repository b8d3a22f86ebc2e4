#include "render/picture_notes.h"

#include "core/number_text.h"
#include "fields/outside_texts.h"

namespace potential::render {

namespace {

constexpr std::uint8_t BlackLevel = 0;
constexpr std::uint8_t WhiteLevel = 255;

std::string LevelName(std::uint8_t level)
{
    std::string name = "level " + IntegerText(level);
    if (level == WhiteLevel)
        name += " (white)";
    else if (level == BlackLevel)
        name += " (black)";
    return name;
}

// "99.7 %"
std::string ShareText(const CommonLevel& common)
{
    // Whole numbers keep the one decimal exact: 997 per mille gives 99 and 7, so "99.7 %".
    const std::uint64_t perMille = SharePerMille(common);
    return IntegerText(perMille / 10) + "." + IntegerText(perMille % 10) + " %";
}

// Levels from here up are bright: the potentials are small for the
// intensity (or zero, which no intensity lifts: every count above 1024
// iterations gives one), and a larger one brings them down.
constexpr std::uint8_t BrightLevel = 128;

// Mixed comes only from combining frames; a single level is either Bright or Dark.
enum class Tone { Bright, Dark, Mixed };

Tone ToneOf(std::uint8_t level)
{
    return level >= BrightLevel ? Tone::Bright : Tone::Dark;
}

std::string Advice(Tone tone)
{
    switch (tone) {
    case Tone::Bright:
        return "try --intensity auto, or a larger --intensity; pixels that take more than 1024 iterations are "
               "always white, so a larger --maxiter cannot help there";
    case Tone::Dark: return "try --intensity auto, or a smaller --intensity";
    case Tone::Mixed: break;
    }
    return "try --intensity auto, or another --intensity";
}

} // namespace

std::optional<std::string> NearlyUniformWarning(const CommonLevel& common)
{
    if (!IsNearlyUniform(common))
        return std::nullopt;
    return "the picture shows almost nothing: " + ShareText(common) + " of its pixels are " + LevelName(common.level) +
           "; " + Advice(ToneOf(common.level));
}

std::optional<std::string> NearlyUniformFramesWarning(const std::vector<FrameLevel>& frames)
{
    std::vector<long long> numbers;
    std::optional<std::uint8_t> level;
    bool oneLevel = true;
    std::optional<Tone> tone;
    for (const FrameLevel& frame : frames) {
        if (!IsNearlyUniform(frame.common))
            continue;
        numbers.push_back(frame.frame);
        // level still holds the previous nearly uniform frame's level here, so this has to run
        // before the assignment below. Once false, oneLevel stays false.
        oneLevel = oneLevel && (!level || *level == frame.common.level);
        level = frame.common.level;
        // Mixed never equals a result of ToneOf, so it stays once reached. Levels 255, 200 and 10
        // give Bright, Bright and then Mixed, while oneLevel already ends at 200.
        tone = !tone || *tone == ToneOf(frame.common.level) ? ToneOf(frame.common.level) : Tone::Mixed;
    }
    if (numbers.empty())
        return std::nullopt;
    // level holds the last frame's level, which must not be named for all of them when they
    // differ.
    if (!oneLevel)
        level.reset();
    const std::string which = numbers.size() == 1 ? "frame " : "frames ";
    const std::string what = level ? LevelName(*level) : std::string("one level");
    // tone has a value here, since it is set along with each entry in numbers, and an empty list
    // has already returned.
    return which + FrameListText(numbers) + (numbers.size() == 1 ? " shows" : " show") +
           " almost nothing: " + IntegerText(NearlyUniformPercent) + " % or more of " +
           (numbers.size() == 1 ? "its" : "each one's") + " pixels are " + what + "; " + Advice(*tone);
}

std::string AutoIntensityNote(std::string_view option, const fields::AutoIntensity& choice, std::string_view chosenText)
{
    const std::string asked = std::string(option) + " " + std::string(fields::AutoIntensityText);
    if (choice.chosen)
        return asked + " chose " + std::string(chosenText);
    return asked + ": no sampled pixel escapes, so the intensity stays " + std::string(chosenText);
}

// Each round takes the longest run of consecutive numbers from i and goes on behind it. The frames
// 3, 5, 6, 7, 12 become "3, 5-7, 12", and two neighbours also form a range, "5-6". The numbers
// must be ascending for runs to be found, a repeated number starts a new entry, and an empty list
// gives an empty text.
std::string FrameListText(const std::vector<long long>& frames)
{
    std::string text;
    for (std::size_t i = 0; i < frames.size();) {
        std::size_t last = i;
        while (last + 1 < frames.size() && frames[last + 1] == frames[last] + 1)
            ++last;
        if (!text.empty())
            text += ", ";
        text += IntegerText(frames[i]);
        if (last > i) {
            // Appended in two steps: GCC 12 at -O3 takes "-" + a temporary
            // string for an overlapping copy (-Wrestrict), which it is not.
            text += '-';
            text += IntegerText(frames[last]);
        }
        i = last + 1;
    }
    return text;
}

} // namespace potential::render
