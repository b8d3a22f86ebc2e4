/*
 * Builds the --help and --version texts as strings and leaves printing to the caller. HelpText
 * walks the field table that the command line parser also searches, so a field added there shows
 * up with its option, description and default without an edit here. The other options are written
 * out by hand and must be kept in step with ParseCommandLine.
 */
#include "tools/help_text.h"

#include "tools/command_line.h"
#include "tools/integer_text.h"
#include "ui/form/field_table.h"

namespace potential::tools {

std::string VersionLine()
{
    return std::string(RenderProgramName) + " " + POTENTIAL_VERSION;
}

namespace {

// Where the descriptions of the options start.
constexpr std::size_t DescriptionColumn = 20;

std::string OptionLine(std::string_view option, std::string_view description)
{
    std::string line = "  ";
    line += option;
    // "  --size WxH" is 12 characters, so 8 spaces follow. A left part of 20 or more gets a single
    // space, which keeps it apart from the description and keeps the unsigned subtraction from
    // wrapping.
    line.append(line.size() < DescriptionColumn ? DescriptionColumn - line.size() : 1, ' ');
    line += description;
    line += "\n";
    return line;
}

// "--zr, --zi, --cr, --ci": the options of the source fields.
std::string SourceOptions()
{
    std::string options;
    for (const form::FieldEntry& field : form::FieldTable) {
        // Fields of other kinds do not accept r or i, so they are left out of the list.
        if (field.kind != form::FieldKind::Text)
            continue;
        if (!options.empty())
            options += ", ";
        options += FieldOptionName(field.controlId);
    }
    return options;
}

} // namespace

std::string HelpText()
{
    std::string help;
    help += "Usage: potential-render [OPTION]... -o FILE\n";
    help += "Draws the escape-time potential of z <- z^2 + c over a rectangle of the plane\n";
    help += "as an 8-bit grey-scale PNG: the picture the Potential dialog draws on a canvas\n";
    help += "of the same size, row 0 (the Bottom edge) at the top of the image.\n";
    help += "\n";
    help += "Each of these takes the text its field in the dialog takes, checked the same way:\n";
    for (const form::FieldEntry& field : form::FieldTable) {
        help += OptionLine(FieldOptionName(field.controlId) + " TEXT",
                           std::string(field.description) + " (default " + std::string(field.defaultText) + ")");
    }
    help += "A source (" + SourceOptions() + ") is a number, or r or i for the pixel's real\n";
    help += "or imaginary coordinate.\n";
    help += "\n";
    // The numbers come from the constants that initialise ImageSize, so the help shows the size
    // really used when --size is absent.
    help += OptionLine("--size WxH", "image size in pixels (default " + IntegerText(DefaultImageWidth) + "x" +
                                         IntegerText(DefaultImageHeight) + ")");
    help += OptionLine("-o, --output FILE", "the PNG to write, or - for standard output");
    help += OptionLine("-q, --quiet", "no progress bar");
    help += OptionLine("-h, --help", "show this help and exit");
    // The four extra spaces stand where a short form such as "-h, " would be, so the long names
    // line up.
    help += OptionLine("    --version", "show the version and exit");
    help += "\n";
    help += "Mandelbrot set: --zr 0 --zi 0 --cr r --ci i\n";
    help += "Julia set:      --zr r --zi i --cr RPARM --ci IPARM\n";
    help += "\n";
    help += "Exit status: 0 when the file is written, 1 when it cannot be written,\n";
    help += "2 for a usage error or a rejected value.\n";
    return help;
}

} // namespace potential::tools
