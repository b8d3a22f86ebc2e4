#include "tools/help_text.h"

#include "tools/command_line.h"
#include "tools/integer_text.h"
#include "tools/option_fields.h"
#include "ui/form/control_ids.h"

#include <map>

namespace potential::tools {

std::string VersionLine()
{
    return std::string(RenderProgramName) + " " + POTENTIAL_VERSION;
}

std::string HelpText()
{
    const std::map<int, std::string> initial = InitialFieldTexts();
    const auto text = [&initial](int controlId) {
        const auto found = initial.find(controlId);
        return "(default " + (found == initial.end() ? std::string() : found->second) + ")";
    };

    std::string help;
    help += "Usage: potential-render [OPTION]... -o FILE\n";
    help += "Draws the escape-time potential of z <- z^2 + c over a rectangle of the plane\n";
    help += "as an 8-bit grey-scale PNG: the picture the Potential dialog draws on a canvas\n";
    help += "of the same size, row 0 (the Bottom edge) at the top of the image.\n";
    help += "\n";
    help += "Each of these takes the text its field in the dialog takes, checked the same way:\n";
    help += "  --top TEXT        top edge of the plane " + text(form::IDC_TOP) + "\n";
    help += "  --left TEXT       left edge " + text(form::IDC_LEFT) + "\n";
    help += "  --right TEXT      right edge " + text(form::IDC_RIGHT) + "\n";
    help += "  --bottom TEXT     bottom edge " + text(form::IDC_BOTTOM) + "\n";
    help += "  --zr TEXT         real part of the start " + text(form::IDC_ZR) + "\n";
    help += "  --zi TEXT         imaginary part of the start " + text(form::IDC_ZI) + "\n";
    help += "  --cr TEXT         real part of the constant " + text(form::IDC_CR) + "\n";
    help += "  --ci TEXT         imaginary part of the constant " + text(form::IDC_CI) + "\n";
    help += "  --radius TEXT     escape radius " + text(form::IDC_RADIUS) + "\n";
    help += "  --maxiter TEXT    iteration limit " + text(form::IDC_MAXITER) + "\n";
    help += "  --intensity TEXT  shading intensity " + text(form::IDC_INTENSITY) + "\n";
    help += "A source (--zr, --zi, --cr, --ci) is a number, or r or i for the pixel's real\n";
    help += "or imaginary coordinate.\n";
    help += "\n";
    help += "  --size WxH        image size in pixels (default " + IntegerText(DefaultImageWidth) + "x" +
            IntegerText(DefaultImageHeight) + ")\n";
    help += "  -o, --output FILE the PNG to write, or - for standard output\n";
    help += "  -q, --quiet       no progress bar\n";
    help += "  -h, --help        show this help and exit\n";
    help += "      --version     show the version and exit\n";
    help += "\n";
    help += "Mandelbrot set: --zr 0 --zi 0 --cr r --ci i\n";
    help += "Julia set:      --zr r --zi i --cr RPARM --ci IPARM\n";
    help += "\n";
    help += "Exit status: 0 when the file is written, 1 when it cannot be written,\n";
    help += "2 for a usage error or a rejected value.\n";
    return help;
}

} // namespace potential::tools
