#include "render/help_text.h"

#include "render/command_line.h"
#include "core/number_text.h"
#include "render/palette_choice.h"
#include "fields/field_table.h"
#include "fields/outside_texts.h"

namespace potential::render {

using namespace picture;

namespace {

// Where the descriptions of the options start.
constexpr std::size_t DescriptionColumn = 20;

std::string OptionLine(std::string_view option, std::string_view description)
{
    std::string line = "  ";
    line += option;
    line.append(line.size() < DescriptionColumn ? DescriptionColumn - line.size() : 1, ' ');
    line += description;
    line += "\n";
    return line;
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
    std::string help;
    help += "Usage: potential-render [OPTION]... -o FILE\n";
    help += "  or:  potential-render --frames N [--to-FIELD TEXT]... [OPTION]... -o PATTERN\n";
    help += "Draws the escape-time potential of z <- z^2 + c over a rectangle of the plane\n";
    help += "as an 8-bit grey-scale PNG: the picture the Potential dialog draws on a canvas\n";
    help += "of the same size, row 0 (the Bottom edge) at the top of the image.\n";
    help += "\n";
    help += "Each of these takes the text its field in the dialog takes, checked the same way:\n";
    for (const fields::FieldEntry& field : fields::FieldTable) {
        help += OptionLine(fields::FieldOptionName(field.id) + " TEXT",
                           std::string(field.description) + " (default " + std::string(field.defaultText) + ")");
    }
    help += "A source (" + SourceOptions() + ") is a number, or r or i for the pixel's real\n";
    help += "or imaginary coordinate. --intensity auto chooses the intensity that shades the\n";
    help += "median potential of a 64x64 sample of the picture's pixels mid-grey, rounded to\n";
    help += "three digits; the picture records that number, and -v says it.\n";
    help += "\n";
    help += OptionLine("--size WxH", "image size in pixels (default " + IntegerText(DefaultImageWidth) + "x" +
                                         IntegerText(DefaultImageHeight) + ")");
    help += OptionLine("--crop WxH+X+Y", "write only this window of the --size picture, W columns");
    help += OptionLine("", "and H rows from column X and row Y (ImageMagick's geometry);");
    help += OptionLine("", "--size may then go up to 2^53 a side");
    help += OptionLine("-o, --output FILE", "the PNG to write, or - for standard output");
    help += OptionLine("--from FILE", "start from the field texts and size carried by FILE, a");
    help += OptionLine("", "picture written by this program; options given override them");
    help += OptionLine("--palette NAME", "colours for the levels in an indexed PNG; NAME is one of");
    help += OptionLine("", BuiltInPaletteList());
    help += OptionLine("", "(grey, the default, writes a grey PNG)");
    help += OptionLine("--palette FILE", "a 256-line R G B colour map, or a PNG whose palette to take");
    help += OptionLine("-q, --quiet", "no progress bar, and no line for a picture that is nearly");
    help += OptionLine("", "one grey level");
    help += OptionLine("-v, --verbose", "say what --intensity auto chose (also said with the bar)");
    help += OptionLine("-h, --help", "show this help and exit");
    help += OptionLine("    --version", "show the version and exit");
    help += "\n";
    help += "Sequences: frames numbered from 0, from the parameters above to the --to- ones\n";
    help += OptionLine("--frames N", "render N frames (N at least 2)");
    help += OptionLine("--to-FIELD TEXT", "the field's text in the last frame (--to-cr 0.3)");
    help += OptionLine("--to-size WxH", "the last frame's size, which must be the first's");
    help += OptionLine("--frame-range A-B", "only frames A to B, the same files as in the whole run");
    help += OptionLine("-o PATTERN", "frame file names with one integer field: frame-%05d.png");
    help += OptionLine("--y4m", "with -o -: one YUV4MPEG2 video stream instead, grey, or");
    help += OptionLine("", "with --palette in colour (C444, full-range BT.709)");
    help += "Numbers and MaxIter (rounded) move linearly; the view's width and height change\n";
    help += "geometrically and its centre linearly, and so does Intensity when both ends are\n";
    help += "positive; an r or i source stays the same letter. With --intensity auto and\n";
    help += "--to-intensity auto each end is chosen from its own view.\n";
    help += "\n";
    help += "Mandelbrot set: --zr 0 --zi 0 --cr r --ci i\n";
    help += "Julia set:      --zr r --zi i --cr RPARM --ci IPARM\n";
    help += "\n";
    help += "Examples:\n";
    help += "  potential-render --from small.png --size 8000x8000 -o big.png\n";
    help += "  potential-render --size 8000x8000 --crop 8000x1000+0+3000 -o strip-3.png\n";
    help += "  potential-render --intensity auto --palette magma --left -0.75 --right -0.74 \\\n";
    help += "      --bottom 0.1 --top 0.11 --maxiter 1000 -o seahorses.png\n";
    help += "  potential-render --frames 100 --top 3.1 --bottom -1.1 --to-left -5e-8 \\\n";
    help += "      --to-right 5e-8 --to-bottom 0.99999995 --to-top 1.00000005 \\\n";
    help += "      --intensity auto --to-intensity auto -o zoom-%03d.png\n";
    help += "  potential-render --frames 100 --top 3.1 --bottom -1.1 --to-left -5e-8 \\\n";
    help += "      --to-right 5e-8 --to-bottom 0.99999995 --to-top 1.00000005 \\\n";
    help += "      --intensity auto --to-intensity auto --frame-range 50-99 -o zoom-%03d.png\n";
    help += "  potential-render --frames 250 --zr r --zi i --cr -0.8 --to-cr -0.7 \\\n";
    help += "      --ci 0.156 --y4m -o - | ffmpeg -i - julia.mp4\n";
    help += "\n";
    help += "Exit status: 0 when the file (or every frame) is written, 1 when one cannot be\n";
    help += "written, 2 for a usage error or a rejected value (then nothing is written). A\n";
    help += "sequence that stops midway keeps the frames before, each whole.\n";
    return help;
}

} // namespace potential::render
