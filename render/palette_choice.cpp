#include "render/palette_choice.h"

#include "picture/png_palette.h"
#include "picture/quoted_text.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace potential::render {

namespace {

// Closes the descriptor it holds when it goes.
struct OpenDescriptor {
    explicit OpenDescriptor(int descriptor) : fd(descriptor) {}
    int fd;
    OpenDescriptor(const OpenDescriptor&) = delete;
    OpenDescriptor& operator=(const OpenDescriptor&) = delete;
    ~OpenDescriptor() { ::close(fd); }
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

    // Opened once and read from that descriptor, so a FIFO, a pipe or a
    // process substitution works, and a file changed meanwhile cannot give
    // two answers.
    const std::string name = picture::QuotedText(argument);
    const int fd = ::open(argument.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        choice.error = "cannot read " + name + ": " + std::generic_category().message(errno) +
                       " (the built-in palettes are " + BuiltInPaletteList() + ")";
        return choice;
    }
    const OpenDescriptor closer{fd};
    picture::PngFileInput input(fd);
    std::string text(LargestPaletteFileBytes + 1, '\0');
    std::size_t got = 0;
    while (got < text.size()) {
        const std::optional<std::size_t> now =
            input.Read(reinterpret_cast<unsigned char*>(text.data()) + got, text.size() - got);
        if (!now) {
            choice.error = "cannot read " + name + ": " + input.Error();
            return choice;
        }
        if (*now == 0)
            break;
        got += *now;
    }
    text.resize(got);

    if (picture::StartsLikePng(text)) {
        picture::PngPrefixedInput rest({reinterpret_cast<const unsigned char*>(text.data()), text.size()}, input);
        const picture::PngPaletteRead read = picture::ReadPngPalette(rest, name);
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
