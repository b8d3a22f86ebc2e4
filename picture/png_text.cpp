#include "picture/png_text.h"
#include "picture/utf8_sequence.h"

namespace potential::picture {

bool IsInternationalText(std::string_view text)
{
    bool beyondAscii = false;
    for (std::size_t i = 0; i < text.size();) {
        if (static_cast<unsigned char>(text[i]) < 0x80) {
            ++i;
            continue;
        }
        char32_t codePoint = 0;
        const std::size_t length = Utf8Sequence(text.substr(i), codePoint);
        if (length == 0)
            return false;
        beyondAscii = true;
        i += length;
    }
    return beyondAscii;
}

} // namespace potential::picture
