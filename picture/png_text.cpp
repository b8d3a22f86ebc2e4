#include "picture/png_text.h"

#include "picture/quoted_text.h"

#include <png.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

namespace potential::picture {

namespace {

constexpr std::size_t SignatureBytes = 8;

// Length of the UTF-8 sequence that starts at text[i], 0 when it is not one
// (overlong forms, surrogates and values beyond U+10FFFF included).
std::size_t Utf8SequenceLength(std::string_view text, std::size_t i)
{
    const auto byte = [&text](std::size_t at) { return static_cast<unsigned char>(text[at]); };
    const unsigned char lead = byte(i);
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead < 0x80) {
        return 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0;
        if (lead == 0xED)
            high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;
        if (lead == 0xF4)
            high = 0x8F;
    } else {
        return 0;
    }
    if (i + length > text.size())
        return 0;
    if (byte(i + 1) < low || byte(i + 1) > high)
        return 0;
    for (std::size_t k = 2; k < length; ++k) {
        if (byte(i + k) < 0x80 || byte(i + k) > 0xBF)
            return 0;
    }
    return length;
}

struct ReadState {
    std::array<char, 256> message{};
};

void OnReadError(png_structp png, png_const_charp message)
{
    auto* state = static_cast<ReadState*>(png_get_error_ptr(png));
    std::strncpy(state->message.data(), message ? message : "libpng error", state->message.size() - 1);
    png_longjmp(png, 1);
}

void OnReadWarning(png_structp, png_const_charp)
{
    // A damaged chunk we do not need is no reason to complain.
}

// Holds no object with a destructor, so libpng's longjmp skips nothing.
bool ReadInfo(png_structp png, png_infop info, std::FILE* file)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_init_io(png, file);
    png_set_sig_bytes(png, static_cast<int>(SignatureBytes));
    png_read_info(png, info);
    return true;
}

} // namespace

bool IsInternationalText(std::string_view text)
{
    bool beyondAscii = false;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = Utf8SequenceLength(text, i);
        if (length == 0)
            return false;
        beyondAscii = beyondAscii || length > 1;
        i += length;
    }
    return beyondAscii;
}

PngTextsRead ReadPngTexts(const std::string& path)
{
    PngTextsRead result;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        result.error = "cannot read " + QuotedText(path) + ": " + std::generic_category().message(errno);
        return result;
    }

    std::array<unsigned char, SignatureBytes> signature{};
    const std::size_t got = std::fread(signature.data(), 1, signature.size(), file);
    if (got != signature.size() || png_sig_cmp(signature.data(), 0, signature.size()) != 0) {
        std::fclose(file);
        result.error = QuotedText(path) + " is not a PNG file";
        return result;
    }

    ReadState state;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &state, &OnReadError, &OnReadWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        result.error = "cannot read " + QuotedText(path) + ": libpng could not be set up";
    } else if (!ReadInfo(png, info, file)) {
        result.error = QuotedText(path) + " is not a readable PNG file: " + std::string(state.message.data());
    } else {
        png_textp texts = nullptr;
        const int count = png_get_text(png, info, &texts, nullptr);
        for (int i = 0; i < count; ++i) {
            const png_text& text = texts[i];
            const std::size_t length = text.compression > 0 ? text.itxt_length : text.text_length;
            result.texts.push_back({text.key, std::string(text.text ? text.text : "", text.text ? length : 0)});
        }
    }
    png_destroy_read_struct(png ? &png : nullptr, info ? &info : nullptr, nullptr);
    std::fclose(file);
    return result;
}

} // namespace potential::picture
