#include "render/help_text.h"

#include "render/command_line.h"
#include "core/number_text.h"
#include "render/palette_choice.h"
#include "fields/field_table.h"
#include "fields/outside_texts.h"

#include <initializer_list>
#include <string>

namespace potential::render {

using namespace picture;

namespace {

// Where the descriptions of the options start.
constexpr std::size_t DescriptionColumn = 20;

// One line of an option's help; an empty option carries its description on.
struct OptionHelp {
    std::string_view option;
    std::string description;
};

std::string OptionLines(std::initializer_list<OptionHelp> lines)
{
    std::string text;
    for (const OptionHelp& line : lines) {
        const std::size_t start = text.size();
        text += "  ";
        text += line.option;
        const std::size_t width = text.size() - start;
        text.append(width < DescriptionColumn ? DescriptionColumn - width : 1, ' ');
        text += line.description;
        text += "\n";
    }
    return text;
}

// "--zr, --zi, --cr, --ci": the options of the source fields.
std::string SourceOptions()
{
    std::string options;
    for (const fields::FieldEntry& field : fields::FieldTable) {
        if (field.kind != fields::FieldKind::Text)
            continue;
        if (!options.empty())
            options += ", ";
        options += fields::FieldOptionName(field.id);
    }
    return options;
}

} // namespace

std::string HelpText()
{
    std::string help = "Usage: potential-render [OPTION]... -o FILE\n"
                       "  or:  potential-render --frames N [--to-FIELD TEXT]... [OPTION]... -o PATTERN\n"
                       "Draws the escape-time potential of z <- z^2 + c over a rectangle of the plane\n"
                       "as an 8-bit grey-scale PNG: the picture the Potential dialog draws on a canvas\n"
                       "of the same size, row 0 (the Bottom edge) at the top of the image.\n"
                       "\n"
                       "Each of these takes the text its field in the dialog takes, checked the same way:\n";
    for (const fields::FieldEntry& field : fields::FieldTable) {
        help += OptionLines({{fields::FieldOptionName(field.id) + " TEXT",
                              std::string(field.description) + " (default " + std::string(field.defaultText) + ")"}});
    }
    help += "A source (" + SourceOptions() + ") is a number, or r or i for the pixel's real\n";
    help += "or imaginary coordinate. --intensity auto chooses the intensity that shades the\n"
            "median potential of a 64x64 sample of the picture's pixels mid-grey, rounded to\n"
            "three digits; the picture records that number, and -v says it. --maxiter auto\n"
            "takes the smallest limit at which the picture is the one of limit 32767 for its\n"
            "intensity (chosen at 32767 when auto too); the picture records that number.\n"
            "\n";
    help += OptionLines({
        {"--size WxH", "image size in pixels (default " + IntegerText(DefaultImageWidth) + "x" +
                           IntegerText(DefaultImageHeight) + ")"},
        {"--crop WxH+X+Y", "write only this window of the --size picture, W columns"},
        {"", "and H rows from column X and row Y (ImageMagick's geometry);"},
        {"", "--size may then go up to 2^53 a side"},
        {"-o, --output FILE", "the PNG to write, or - for standard output"},
        {"--from FILE", "start from the field texts and size carried by FILE, a"},
        {"", "picture written by this program; options given override them"},
        {"--palette NAME", "colours for the levels in an indexed PNG; NAME is one of"},
        {"", BuiltInPaletteList()},
        {"", "(grey, the default, writes a grey PNG)"},
        {"--palette FILE", "a 256-line R G B colour map, or a PNG whose palette to take"},
        {"-q, --quiet", "no progress bar, and no line for a picture that is nearly"},
        {"", "one grey level"},
        {"-v, --verbose", "say what --intensity auto chose (also said with the bar)"},
        {"-h, --help", "show this help and exit"},
        {"    --version", "show the version and exit"},
    });
    help += "\n"
            "Sequences: frames numbered from 0, from the parameters above to the --to- ones\n";
    help += OptionLines({
        {"--frames N", "render N frames (N at least 2)"},
        {"--to-FIELD TEXT", "the field's text in the last frame (--to-cr 0.3)"},
        {"--to-size WxH", "the last frame's size, which must be the first's"},
        {"--frame-range A-B", "only frames A to B, the same files as in the whole run"},
        {"-o PATTERN", "frame file names with one integer field: frame-%05d.png"},
        {"--y4m", "with -o -: one YUV4MPEG2 video stream instead, grey, or"},
        {"", "with --palette in colour (C444, full-range BT.709)"},
    });
    help += "Numbers and MaxIter (rounded) move linearly; the view's width and height change\n"
            "geometrically and its centre linearly, and so does Intensity when both ends are\n"
            "positive; an r or i source stays the same letter. With --intensity auto and\n"
            "--to-intensity auto each end is chosen from its own view.\n"
            "\n"
            "Mandelbrot set: --zr 0 --zi 0 --cr r --ci i\n"
            "Julia set:      --zr r --zi i --cr RPARM --ci IPARM\n"
            "\n"
            "Examples:\n"
            "  potential-render --from small.png --size 8000x8000 -o big.png\n"
            "  potential-render --size 8000x8000 --crop 8000x1000+0+3000 -o strip-3.png\n"
            "  potential-render --intensity auto --palette magma --left -0.75 --right -0.74 \\\n"
            "      --bottom 0.1 --top 0.11 --maxiter 1000 -o seahorses.png\n"
            "  potential-render --frames 100 --top 3.1 --bottom -1.1 --to-left -5e-8 \\\n"
            "      --to-right 5e-8 --to-bottom 0.99999995 --to-top 1.00000005 \\\n"
            "      --intensity auto --to-intensity auto -o zoom-%03d.png\n"
            "  potential-render --frames 100 --top 3.1 --bottom -1.1 --to-left -5e-8 \\\n"
            "      --to-right 5e-8 --to-bottom 0.99999995 --to-top 1.00000005 \\\n"
            "      --intensity auto --to-intensity auto --frame-range 50-99 -o zoom-%03d.png\n"
            "  potential-render --frames 250 --zr r --zi i --cr -0.8 --to-cr -0.7 \\\n"
            "      --ci 0.156 --y4m -o - | ffmpeg -i - julia.mp4\n"
            "\n"
            "Exit status: 0 when the file (or every frame) is written, 1 when one cannot be\n"
            "written, 2 for a usage error or a rejected value (then nothing is written). A\n"
            "sequence that stops midway keeps the frames before, each whole.\n";
    return help;
}

} // namespace potential::render
