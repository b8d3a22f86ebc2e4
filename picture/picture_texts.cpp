#include "picture/picture_texts.h"

#include "core/number_text.h"
#include "picture/render_command.h"
#include "picture/shell_word.h"
#include "fields/field_table.h"
#include "fields/outside_texts.h"

namespace potential::picture {

namespace {

// "potential:top" for the field of option --top.
std::string ParameterKeyword(const fields::FieldEntry& field)
{
    return std::string(ParameterKeywordPrefix) + std::string(field.option);
}

// The first match wins where a keyword occurs twice. The pointer leads into texts, and null sets
// an absent text apart from an empty one.
const std::string* FindText(const std::vector<PngText>& texts, std::string_view keyword)
{
    for (const PngText& text : texts) {
        if (text.keyword == keyword)
            return &text.text;
    }
    return nullptr;
}

} // namespace

PictureWindow WindowOf(const PictureParameters& picture)
{
    return picture.crop ? *picture.crop : PictureWindow::Whole(picture.size.width, picture.size.height);
}

PictureParameters PictureOfWindow(const fields::FieldTexts& fieldTexts, const PictureWindow& window)
{
    const bool whole = window.x0 == 0 && window.y0 == 0 && window.width == window.pictureWidth &&
                       window.height == window.pictureHeight;
    PictureParameters picture;
    picture.fieldTexts = fieldTexts;
    picture.size = {window.width, window.height};
    if (!whole)
        picture.crop = window;
    return picture;
}

std::string ReproducingCommand(const PictureParameters& picture)
{
    // Colours not built in travel as the colour map's lines, fed to
    // --palette through a pipe: the command names no file of the machine
    // that made the picture.
    const bool builtIn = picture.colours && BuiltInPalette(picture.palette);
    std::string command;
    if (picture.colours && !builtIn) {
        command = "printf '%s %s %s\\n'";
        for (const PaletteColour& colour : *picture.colours) {
            for (const std::uint8_t channel : {colour.red, colour.green, colour.blue})
                command += " " + IntegerText(channel);
        }
        command += " | ";
    }
    command += RenderProgramName;
    for (const fields::FieldEntry& field : fields::FieldTable) {
        const auto found = picture.fieldTexts.find(field.id);
        const std::string text = found == picture.fieldTexts.end() ? std::string() : found->second;
        command += " " + fields::FieldOptionName(field.id) + " " + ShellWord(text);
    }
    command += " --size " + PictureSizeText(WindowOf(picture));
    if (picture.crop)
        command += " --crop " + CropText(*picture.crop);
    if (builtIn)
        command += " --palette " + ShellWord(picture.palette);
    else if (picture.colours)
        command += " --palette " + std::string(PipedPaletteName);
    command += " -o ";
    command += StandardOutputName;
    return command;
}

std::vector<PngText> PictureTexts(const PictureParameters& picture)
{
    std::vector<PngText> texts;
    for (const fields::FieldEntry& field : fields::FieldTable) {
        const auto found = picture.fieldTexts.find(field.id);
        texts.push_back({ParameterKeyword(field), found == picture.fieldTexts.end() ? std::string() : found->second});
    }
    texts.push_back({std::string(SizeKeyword), PictureSizeText(WindowOf(picture))});
    if (picture.crop)
        texts.push_back({std::string(CropKeyword), CropText(*picture.crop)});
    if (picture.colours && BuiltInPalette(picture.palette))
        texts.push_back({std::string(PaletteKeyword), picture.palette});
    texts.push_back({std::string(SoftwareKeyword), VersionLine()});
    texts.push_back({std::string(CommentKeyword), ReproducingCommand(picture)});
    return texts;
}

std::vector<std::string> ParameterKeywords()
{
    std::vector<std::string> keywords;
    for (const fields::FieldEntry& field : fields::FieldTable)
        keywords.push_back(ParameterKeyword(field));
    keywords.push_back(std::string(SizeKeyword));
    keywords.push_back(std::string(CropKeyword));
    keywords.push_back(std::string(PaletteKeyword));
    return keywords;
}

PictureParametersRead PictureParametersFromTexts(const std::vector<PngText>& texts)
{
    PictureParametersRead read;
    for (const fields::FieldEntry& field : fields::FieldTable) {
        const std::string keyword = ParameterKeyword(field);
        const std::string* text = FindText(texts, keyword);
        if (!text) {
            read.missing = keyword;
            return read;
        }
        read.picture.fieldTexts[field.id] = *text;
    }
    const std::string* size = FindText(texts, SizeKeyword);
    const std::string* crop = FindText(texts, CropKeyword);
    if (!crop) {
        if (!size || !ParseImageSize(*size, read.picture.size)) {
            read.missing = std::string(SizeKeyword);
            return read;
        }
    } else {
        PictureSize whole;
        if (!size || !ParsePictureSize(*size, whole)) {
            read.missing = std::string(SizeKeyword);
            return read;
        }
        CropGeometry geometry;
        read.picture.crop = ParseCropGeometry(*crop, geometry) ? PlaceCrop(whole, geometry) : std::nullopt;
        if (!read.picture.crop) {
            read.missing = std::string(CropKeyword);
            return read;
        }
        read.picture.size = {geometry.width, geometry.height};
    }
    if (const std::string* palette = FindText(texts, PaletteKeyword)) {
        read.picture.colours = BuiltInPalette(*palette);
        if (!read.picture.colours || *palette == GreyPaletteName) {
            read.missing = std::string(PaletteKeyword);
            return read;
        }
        read.picture.palette = *palette;
    }
    return read;
}

} // namespace potential::picture
