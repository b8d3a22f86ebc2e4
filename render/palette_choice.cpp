#include "render/palette_choice.h"

#include "picture/png_palette.h"
#include "picture/quoted_text.h"

#include <cerrno>
#include <cstdio>
#include <memory>
#include <system_error>

namespace potential::render {

namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

} // namespace

PaletteChoice ChoosePalette(const std::string& argument)
{
    PaletteChoice choice;
    if (const auto builtIn = picture::BuiltInPalette(argument)) {
        if (argument != picture::GreyPaletteName)
            choice.colours = builtIn;
        return choice;
    }

    const std::string name = picture::QuotedText(argument);
    const std::unique_ptr<std::FILE, FileCloser> file(std::fopen(argument.c_str(), "rb"));
    if (!file) {
        choice.error = "cannot read " + name + ": " + std::generic_category().message(errno) +
                       " (the built-in palettes are " + BuiltInPaletteList() + ")";
        return choice;
    }
    std::string text(LargestPaletteFileBytes + 1, '\0');
    text.resize(std::fread(text.data(), 1, text.size(), file.get()));
    if (std::ferror(file.get())) {
        choice.error = "cannot read " + name + ": " + std::generic_category().message(errno);
        return choice;
    }

    if (picture::StartsLikePng(text)) {
        const picture::PngPaletteRead read = picture::ReadPngPalette(argument);
        if (read.error)
            choice.error = *read.error;
        else if (!read.palette)
            choice.error = name + " is a picture without a palette of its own";
        else
            choice.colours = read.palette;
        return choice;
    }
    if (text.size() > LargestPaletteFileBytes) {
        choice.error = name + " is too large for a colour map";
        return choice;
    }
    const picture::PaletteTextRead read = picture::ParsePaletteText(text);
    if (read.error)
        choice.error = name + " is not a colour map: " + *read.error;
    else
        choice.colours = read.palette;
    return choice;
}

} // namespace potential::render
