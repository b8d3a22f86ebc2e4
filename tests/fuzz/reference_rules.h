#pragma once

// Plain second readings of the number-text rules, for the fuzz targets to
// hold the product's scanners against. They share no code with the product:
// each walks the bytes once, and the value comes from the C library's own
// correctly rounded conversion in the "C" locale, not from our converter.

#include <clocale>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <locale.h>
#include <string>
#include <string_view>

namespace fuzz_reference {

// Every character a scan can take is ASCII, so when a scan gets as far as a
// field's cut, the cut's characters are exactly its bytes: a cut of N
// characters is a cut of N bytes for everything the scan can see.
inline constexpr std::size_t RealFieldCut = 399;
inline constexpr std::size_t RealScanWidth = 349;
inline constexpr std::size_t UnsignedFieldCut = 63;

inline bool IsBlank(char c)
{
    switch (c) {
    case ' ':
    case '\t':
    case '\n':
    case '\v':
    case '\f':
    case '\r': return true;
    default: return false;
    }
}

inline bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// A number as a rule recognised it: its sign, the mantissa as taken (digits
// and at most one point) and the exponent's sign and digits (empty when the
// text has no exponent, or one without digits).
struct Recognised {
    bool accepted = false; // the mantissa holds at least one digit
    bool negative = false;
    std::string mantissa;
    std::string exponent;
    std::size_t length = 0; // characters taken, white space and sign included
};

// The number at the start of a source text: blanks, a sign, digits with at
// most one point anywhere among them, then an exponent letter e E d D only
// when an optional sign and at least one digit follow it.
inline Recognised RecogniseSourceNumber(std::string_view text)
{
    Recognised r;
    std::size_t i = 0;
    while (i < text.size() && IsBlank(text[i]))
        ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        r.negative = text[i] == '-';
        ++i;
    }
    bool point = false;
    while (i < text.size() && (IsDigit(text[i]) || (text[i] == '.' && !point))) {
        if (text[i] == '.')
            point = true;
        else
            r.accepted = true;
        r.mantissa += text[i];
        ++i;
    }
    if (!r.accepted)
        return Recognised{};
    if (i < text.size() && std::string_view("eEdD").find(text[i]) != std::string_view::npos) {
        std::size_t j = i + 1;
        std::string exponent;
        if (j < text.size() && (text[j] == '+' || text[j] == '-'))
            exponent += text[j++];
        const std::size_t digitsStart = j;
        while (j < text.size() && IsDigit(text[j]))
            exponent += text[j++];
        if (j > digitsStart) {
            r.exponent = exponent;
            i = j;
        }
    }
    r.length = i;
    return r;
}

// A real field: the first 399 characters; blanks, a sign, then at most 349
// characters of digits, an optional point with digits, and after a digit an
// "e" or "E" with an optional sign and any number of digits. "d" ends it.
inline Recognised RecogniseRealField(std::string_view text)
{
    text = text.substr(0, RealFieldCut);
    Recognised r;
    std::size_t i = 0;
    while (i < text.size() && IsBlank(text[i]))
        ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        r.negative = text[i] == '-';
        ++i;
    }
    const std::string_view body = text.substr(i, RealScanWidth);
    std::size_t j = 0;
    while (j < body.size() && IsDigit(body[j])) {
        r.accepted = true;
        r.mantissa += body[j++];
    }
    if (j < body.size() && body[j] == '.') {
        r.mantissa += body[j++];
        while (j < body.size() && IsDigit(body[j])) {
            r.accepted = true;
            r.mantissa += body[j++];
        }
    }
    if (!r.accepted)
        return Recognised{};
    if (j < body.size() && (body[j] == 'e' || body[j] == 'E')) {
        ++j;
        std::string sign;
        if (j < body.size() && (body[j] == '+' || body[j] == '-'))
            sign = body[j++];
        std::string digits;
        while (j < body.size() && IsDigit(body[j]))
            digits += body[j++];
        if (!digits.empty())
            r.exponent = sign + digits;
    }
    r.length = i + j;
    return r;
}

struct RecognisedUnsigned {
    bool accepted = false;
    std::uint32_t value = 0;
};

// An unsigned field: the first 63 characters; blanks, a sign, digits. The
// value is the digits' number modulo 2^32, negated modulo 2^32 after a "-".
inline RecognisedUnsigned RecogniseUnsignedField(std::string_view text)
{
    text = text.substr(0, UnsignedFieldCut);
    std::size_t i = 0;
    while (i < text.size() && IsBlank(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    constexpr std::uint64_t Modulus = std::uint64_t{1} << 32;
    RecognisedUnsigned r;
    std::uint64_t residue = 0;
    for (; i < text.size() && IsDigit(text[i]); ++i) {
        residue = (residue * 10 + static_cast<std::uint64_t>(text[i] - '0')) % Modulus;
        r.accepted = true;
    }
    if (negative)
        residue = (Modulus - residue) % Modulus;
    r.value = static_cast<std::uint32_t>(residue);
    return r;
}

// The double nearest to a recognised number, ties to even, through glibc's
// strtod in the "C" locale (glibc rounds correctly for any number of digits).
// A text without a mantissa digit is +0.
inline double CorrectlyRounded(const Recognised& r)
{
    if (!r.accepted)
        return 0.0;
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t{});
    std::string canonical = r.negative ? "-" : "";
    canonical += r.mantissa;
    if (!r.exponent.empty()) {
        canonical += 'e';
        canonical += r.exponent;
    }
    char* end = nullptr;
    const double value = strtod_l(canonical.c_str(), &end, cLocale);
    if (end != canonical.c_str() + canonical.size())
        std::abort(); // the canonical form is always a whole number text
    return value;
}

} // namespace fuzz_reference
