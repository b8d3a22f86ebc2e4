/*
 * Builds the icon from pixel buffers that are drawn on the first call and kept until the process
 * ends; each call assembles a new QIcon from them.
 */
#include "ui/app_icon.h"

#include "ui/icon/icon_image.h"

#include <QImage>
#include <QPixmap>

#include <cstdint>
#include <vector>

namespace potential::ui {
namespace {

struct IconPicture {
    int size;
    std::vector<std::uint8_t> rgba;
};

// Drawn once per process: every dialog shows the same pictures.
const std::vector<IconPicture>& IconPictures()
{
    static const std::vector<IconPicture> pictures = [] {
        std::vector<IconPicture> drawn;
        for (const int size : icon::IconSizes)
            drawn.push_back({size, icon::IconRgba(size)});
        return drawn;
    }();
    return pictures;
}

} // namespace

QIcon ApplicationIcon()
{
    QIcon icon;
    for (const IconPicture& picture : IconPictures()) {
        // This QImage only borrows the vector's bytes, at four per pixel (a 48-pixel row takes
        // 192), so copy() gives the pixmap conversion pixels of its own.
        const QImage image(picture.rgba.data(), picture.size, picture.size, picture.size * 4, QImage::Format_RGBA8888);
        icon.addPixmap(QPixmap::fromImage(image.copy()));
    }
    return icon;
}

} // namespace potential::ui
