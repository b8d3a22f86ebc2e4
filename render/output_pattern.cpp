/*
 * Splits a printf-style file name once into the text before its field, the text after it, and the
 * field's width and flags. Each frame's name is then built from these parts by plain string
 * joining, so the user's text is never used as a real format string. Parsing stops at the first
 * error and returns a message in place of a pattern.
 */
#include "render/output_pattern.h"

#include "core/number_text.h"
#include "picture/quoted_text.h"

namespace potential::render {

using namespace picture;

namespace {

constexpr std::string_view PatternHint = " (give one integer field for the frame number, like frame-%05d.png)";

OutputPatternRead Fail(std::string message)
{
    return {std::nullopt, std::move(message) + std::string(PatternHint)};
}

} // namespace

OutputPatternRead ParseOutputPattern(std::string_view text)
{
    OutputPattern pattern;
    bool haveField = false;
    // Literal text goes where this points: to before until the field has been read, and to after
    // from then on.
    std::string* part = &pattern.before;

    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            *part += text[i];
            continue;
        }
        // Tested before the flags, so "100%%-%d.png" puts "100%-" into before and still has its
        // one field.
        if (i + 1 < text.size() && text[i + 1] == '%') {
            *part += '%';
            ++i;
            continue;
        }
        const std::size_t fieldStart = i;
        ++i;
        for (; i < text.size() && (text[i] == '0' || text[i] == '-'); ++i) {
            pattern.zeroPad = pattern.zeroPad || text[i] == '0';
            pattern.leftAlign = pattern.leftAlign || text[i] == '-';
        }
        int width = 0;
        // A leading zero has already been taken as a flag: "%05d" gives zeroPad and width 5.
        for (; i < text.size() && IsDigit(text[i]); ++i) {
            width = width * 10 + (text[i] - '0');
            // Checked after each digit, so width cannot overflow however many digits follow.
            if (width > MostPatternWidth)
                return Fail("the width of the frame number field is more than " + IntegerText(MostPatternWidth));
        }
        // The text may end inside the field. substr then stops at the end, so a final "%5" is
        // quoted as "%5", while "%5x" is quoted with its wrong letter.
        if (i >= text.size() || (text[i] != 'd' && text[i] != 'i' && text[i] != 'u'))
            return Fail("the output pattern has a field " + QuotedText(text.substr(fieldStart, i + 1 - fieldStart)) +
                        " that is not an integer field");
        if (haveField)
            return Fail("the output pattern has more than one integer field");
        haveField = true;
        pattern.width = width;
        part = &pattern.after;
    }
    if (!haveField)
        return Fail("the output pattern has no integer field");
    // As in printf, '-' wins over '0'.
    if (pattern.leftAlign)
        pattern.zeroPad = false;
    return {pattern, {}};
}

std::string FrameFileName(const OutputPattern& pattern, long long frame)
{
    const std::string digits = IntegerText(frame);
    const std::size_t width = static_cast<std::size_t>(pattern.width);
    // Compared before subtracting, because an unsigned difference would wrap. With "%05d", frame 7
    // gets four zeros, "00007", and frame 123456 is kept whole.
    const std::size_t padding = digits.size() < width ? width - digits.size() : 0;
    std::string number;
    if (pattern.leftAlign)
        number = digits + std::string(padding, ' ');
    else
        number = std::string(padding, pattern.zeroPad ? '0' : ' ') + digits;
    return pattern.before + number + pattern.after;
}

} // namespace potential::render
