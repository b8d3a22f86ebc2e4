#pragma once

#include <string_view>

namespace potential {

// What feeds one of the four iteration inputs (Zr, Zi, Cr, Ci).
enum class SourceKind { Real, Imag, Fixed };

struct Source {
    SourceKind kind = SourceKind::Fixed;
    double value = 0.0; // used only when kind is Fixed
};

// Reads the number at the start of a source text; never fails. Skips leading
// white space, then takes the longest prefix [+|-] mantissa [exponent], where
// the mantissa is digits with at most one '.', and the exponent is one of
// e E d D, an optional sign and at least one digit. A mantissa without digits
// gives +0; the rest of the text is ignored. Nearest double, +-inf on overflow.
double ReadNumberText(std::string_view text);

// "r" or "R" alone is the pixel's real coordinate, "i" or "I" alone its
// imaginary one; any other text is a Fixed source worth ReadNumberText(text).
Source ClassifySource(std::string_view text);

// The pixel's value for a source.
inline double SourceValue(const Source& source, double real, double imag)
{
    switch (source.kind) {
    case SourceKind::Real: return real;
    case SourceKind::Imag: return imag;
    case SourceKind::Fixed: break;
    }
    return source.value;
}

} // namespace potential
