// potential-icon FOLDER NAME: writes the program's icon at every size it
// comes in as FOLDER/<size>x<size>/apps/NAME.png, the layout of an icon
// theme, drawn by the same code that gives the dialog its icon.

#include "core/number_text.h"
#include "picture/png_row_writer.h"
#include "ui/icon/icon_image.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace {

using namespace potential;
using namespace potential::picture;

constexpr int BytesPerPixel = 4;

void Complain(const std::string& message)
{
    const std::string line = "potential-icon: " + message + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
}

bool WriteIcon(const std::filesystem::path& file, int size)
{
    const std::vector<std::uint8_t> rgba = icon::IconRgba(size);
    if (rgba.size() != static_cast<std::size_t>(size) * static_cast<std::size_t>(size) * BytesPerPixel) {
        Complain("the icon code gave no picture at " + IntegerText(size) + " pixels");
        return false;
    }

    // A build-time tool writing into a folder it has just made: a plain file will do.
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        Complain("cannot create '" + file.string() + "': " + std::generic_category().message(errno));
        return false;
    }
    PngRowWriter png(fd);
    bool written = png.Start(size, size, PngPixelFormat::Rgba8);
    for (int y = 0; written && y < size; ++y)
        written =
            png.WriteRow(rgba.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(size) * BytesPerPixel);
    written = written && png.Finish();
    const std::string failure = written ? std::string() : png.Error();
    if (::close(fd) != 0 && written) {
        Complain("cannot write '" + file.string() + "': " + std::generic_category().message(errno));
        return false;
    }
    if (!written) {
        Complain("cannot write '" + file.string() + "': " + failure);
        return false;
    }
    return true;
}

} // namespace

// Returns 2 for a wrong argument count, 1 at the first size that fails and 0 when all sizes are
// written. Files written before a failure stay in place.
int main(int argc, char** argv)
{
    if (argc != 3) {
        Complain("usage: potential-icon FOLDER NAME");
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    const std::string name = std::string(argv[2]) + ".png";

    // With "potential" as NAME, size 48 goes to FOLDER/48x48/apps/potential.png.
    for (const int size : icon::IconSizes) {
        const std::string sizeName = IntegerText(size) + "x" + IntegerText(size);
        const std::filesystem::path apps = folder / sizeName / "apps";
        std::error_code error;
        // A folder that already exists sets no error, so the tool can run again over its earlier
        // output.
        std::filesystem::create_directories(apps, error);
        if (error) {
            Complain("cannot create '" + apps.string() + "': " + error.message());
            return 1;
        }
        if (!WriteIcon(apps / name, size))
            return 1;
    }
    return 0;
}
