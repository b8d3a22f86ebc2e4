// Checks a screenshot of the dialog's window against the core: finds the
// canvas from the window's size and the template, and compares every canvas
// pixel with the grey level the core computes for the default parameters.
//
//   canvas_check <window.ppm>    (binary PPM, P6, 8 bits per channel)
//
// Exit status 0 when every pixel matches, 1 when some differ, 2 on bad input.

#include "core/parameter_set.h"
#include "core/pixel_pipeline.h"
#include "ui/dialog_template.h"
#include "ui/dialog_units.h"

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace {

// The bytes of `rgb` run row after row from the top, three per pixel with no padding, so it holds
// width * height * 3 of them.
struct Screenshot {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;
};

std::optional<Screenshot> ReadPpm(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    Screenshot shot;
    int maximum = 0;
    // Extraction stops at the first character after the maximum, which leaves one blank in the
    // stream for the next step. A header holding a `#` remark fails here, because the remark is
    // not a number.
    if (!(in >> magic >> shot.width >> shot.height >> maximum) || magic != "P6" || maximum != 255)
        return std::nullopt;
    in.get(); // the single blank after the header
    shot.rgb.resize(static_cast<std::size_t>(shot.width) * static_cast<std::size_t>(shot.height) * 3);
    // Reading fails when the file holds fewer bytes than the header promises; bytes beyond that
    // count are ignored.
    if (!in.read(reinterpret_cast<char*>(shot.rgb.data()), static_cast<std::streamsize>(shot.rgb.size())))
        return std::nullopt;
    return shot;
}

// The base unit whose scaling of `units` gives exactly `pixels`, or 0.
int BaseUnitFor(int units, int pixels, bool horizontal)
{
    // The smallest base that fits wins. For 366 units and 549 pixels that is 6, since 366 * 6 / 4
    // = 549.
    for (int base = 1; base < 200; ++base) {
        const potential::ui::DialogBaseUnits candidate{base, base};
        const int scaled = horizontal ? potential::ui::HorizontalUnitsToPixels(units, candidate)
                                      : potential::ui::VerticalUnitsToPixels(units, candidate);
        if (scaled == pixels)
            return base;
    }
    // The search starts at 1, so 0 cannot be mistaken for a base.
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    using namespace potential;
    if (argc != 2) {
        std::cerr << "usage: canvas_check <window.ppm>\n";
        return 2;
    }
    const auto shot = ReadPpm(argv[1]);
    if (!shot) {
        std::cerr << "canvas_check: cannot read a P6 PPM from " << argv[1] << "\n";
        return 2;
    }
    const ui::DialogBaseUnits base{BaseUnitFor(ui::DialogWidthUnits, shot->width, true),
                                   BaseUnitFor(ui::DialogHeightUnits, shot->height, false)};
    if (base.width == 0 || base.height == 0) {
        std::cerr << "canvas_check: " << shot->width << "x" << shot->height << " is not a size the dialog can have\n";
        return 2;
    }

    const ui::ControlTemplate* canvasTemplate = nullptr;
    for (const auto& control : ui::DialogControls)
        if (control.kind == ui::ControlKind::Canvas)
            canvasTemplate = &control;
    const ui::PixelRect canvas = ui::DialogRectToPixels(canvasTemplate->x, canvasTemplate->y, canvasTemplate->width,
                                                        canvasTemplate->height, base);

    const ParameterSet defaults;
    const PixelPipeline pipeline = MakePixelPipeline(defaults, canvas.width, canvas.height);
    long differing = 0;
    for (int y = 0; y < canvas.height; ++y) {
        const double imag = pipeline.plane.ImagAt(y);
        for (int x = 0; x < canvas.width; ++x) {
            const int level = pipeline.LevelAt(x, imag);
            const std::size_t at = (static_cast<std::size_t>(canvas.y + y) * static_cast<std::size_t>(shot->width) +
                                    static_cast<std::size_t>(canvas.x + x)) *
                                   3;
            const bool same = shot->rgb[at] == level && shot->rgb[at + 1] == level && shot->rgb[at + 2] == level;
            if (!same && differing++ < 5)
                std::cerr << "pixel " << x << "," << y << ": expected grey " << level << ", found "
                          << int(shot->rgb[at]) << "," << int(shot->rgb[at + 1]) << "," << int(shot->rgb[at + 2])
                          << "\n";
        }
    }
    std::cout << "canvas " << canvas.width << "x" << canvas.height << " at " << canvas.x << "," << canvas.y << ": "
              << differing << " pixels differ from the core\n";
    return differing == 0 ? 0 : 1;
}
