#include "core/source.h"

#include "core/decimal_conversion.h"
#include "core/number_text.h"

namespace potential {

namespace {

char LowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool IsLetterAlone(std::string_view text, char letter)
{
    return text.size() == 1 && LowerAscii(text[0]) == letter;
}

} // namespace

double ReadNumberText(std::string_view text)
{
    const std::size_t start = LeadingBlanks(text);
    std::size_t i = start;
    if (i < text.size() && IsSign(text[i]))
        ++i;

    bool anyDigit = false;
    bool seenPoint = false;
    for (; i < text.size(); ++i) {
        if (IsDigit(text[i]))
            anyDigit = true;
        else if (text[i] == '.' && !seenPoint)
            seenPoint = true;
        else
            break;
    }
    if (!anyDigit)
        return 0.0;

    // The exponent belongs to the number only when at least one digit follows.
    if (i < text.size() && IsExponentLetter(text[i])) {
        // j looks ahead while i keeps the mantissa's end, so "2e+" reads as 2 and "2e+3x" as 2e+3.
        std::size_t j = i + 1;
        if (j < text.size() && IsSign(text[j]))
            ++j;
        if (j < text.size() && IsDigit(text[j])) {
            while (j < text.size() && IsDigit(text[j]))
                ++j;
            i = j;
        }
    }
    return DecimalToDouble(text.substr(start, i - start));
}

Source ClassifySource(std::string_view text)
{
    // The match is exact: "r " with a trailing blank becomes Fixed with value 0.
    if (IsLetterAlone(text, 'r'))
        return {SourceKind::Real, 0.0};
    if (IsLetterAlone(text, 'i'))
        return {SourceKind::Imag, 0.0};
    return {SourceKind::Fixed, ReadNumberText(text)};
}

} // namespace potential
