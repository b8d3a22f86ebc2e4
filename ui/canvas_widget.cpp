#include "ui/canvas_widget.h"

#include <QPainter>
#include <QPaintEvent>

#include <cmath>

namespace potential::ui {

CanvasWidget::CanvasWidget(QWidget* parent) : QWidget(parent)
{
}

QSize CanvasWidget::PictureSize() const
{
    return (QSizeF(size()) * devicePixelRatioF()).toSize();
}

bool CanvasWidget::PreparePicture()
{
    const QSize wanted = PictureSize();
    // A null image also measures 0 x 0, so the isNull() test keeps an empty widget from passing as
    // ready.
    if (m_picture.size() != wanted || m_picture.isNull()) {
        QImage picture(wanted, QImage::Format_ARGB32_Premultiplied);
        if (picture.isNull())
            return false;
        picture.fill(Qt::transparent);
        m_picture = std::move(picture);
    }
    m_picture.setDevicePixelRatio(devicePixelRatioF());
    return true;
}

void CanvasWidget::ShowRow(int y)
{
    const qreal ratio = m_picture.devicePixelRatio();
    // Rounds outward to whole widget rows: at ratio 1.5, device row 1 spans 0.67 to 1.33, so rows
    // 0 and 1 are repainted.
    const int top = static_cast<int>(std::floor(y / ratio));
    const int bottom = static_cast<int>(std::ceil((y + 1) / ratio));
    repaint(0, top, width(), bottom - top);
}

void CanvasWidget::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.setClipRegion(event->region());
    painter.setPen(Qt::black);
    painter.setBrush(Qt::NoBrush);
    // A one-pixel outline extends one past the rectangle's width and height, hence the -1.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    if (!m_picture.isNull())
        painter.drawImage(QPointF(0, 0), m_picture);
}

} // namespace potential::ui
