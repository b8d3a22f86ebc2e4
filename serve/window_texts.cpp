/*
 * Describes a window into a larger picture in the texts its PNG carries. WindowTexts asks the
 * picture library for the texts of an image as large as the window, then rewrites the size and the
 * command to name the whole picture. A window that covers the whole picture gets no crop, neither
 * as a text nor in the command.
 */
#include "serve/window_texts.h"

#include "core/number_text.h"
#include "picture/picture_texts.h"
#include "picture/render_command.h"

namespace potential::serve {

namespace {

constexpr std::string_view CropKeyword = "potential:crop";

bool IsWhole(const PictureWindow& window)
{
    return window.x0 == 0 && window.y0 == 0 && window.width == window.pictureWidth &&
           window.height == window.pictureHeight;
}

std::string PictureSizeText(const PictureWindow& window)
{
    return IntegerText(window.pictureWidth) + "x" + IntegerText(window.pictureHeight);
}

} // namespace

std::string CropText(const PictureWindow& window)
{
    return IntegerText(window.width) + "x" + IntegerText(window.height) + "+" + IntegerText(window.x0) + "+" +
           IntegerText(window.y0);
}

std::string WindowCommand(const std::map<int, std::string>& fieldTexts, const PictureWindow& window)
{
    const picture::ImageSize crop{window.width, window.height};
    std::string command = picture::ReproducingCommand({fieldTexts, crop});
    // The picture library ends its command with the size and the output.
    const std::string ending = " --size " + picture::ImageSizeText(crop) + " -o " +
                               std::string(picture::StandardOutputName);
    // The cut goes by length alone, so `ending` must match the command's last characters exactly.
    // That is why the same crop size goes into both.
    command.resize(command.size() - ending.size());
    command += " --size " + PictureSizeText(window);
    if (!IsWhole(window))
        command += " --crop " + CropText(window);
    command += " -o " + std::string(picture::StandardOutputName);
    return command;
}

std::vector<picture::PngText> WindowTexts(const std::map<int, std::string>& fieldTexts, const PictureWindow& window)
{
    std::vector<picture::PngText> texts = picture::PictureTexts({fieldTexts, {window.width, window.height}});
    for (auto text = texts.begin(); text != texts.end(); ++text) {
        if (text->keyword == picture::SizeKeyword) {
            text->text = PictureSizeText(window);
            // Inserting can move the vector's storage, so `text` takes the returned iterator. It
            // points at the new crop entry, which the loop's increment then steps over.
            if (!IsWhole(window))
                text = texts.insert(text + 1, {std::string(CropKeyword), CropText(window)});
        } else if (text->keyword == picture::CommentKeyword) {
            text->text = WindowCommand(fieldTexts, window);
        }
    }
    return texts;
}

} // namespace potential::serve
