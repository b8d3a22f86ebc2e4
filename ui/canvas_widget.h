#pragma once

#include <QImage>
#include <QWidget>

#include <cstdint>

namespace potential::ui {

// The black-frame canvas. It keeps the picture a render pass draws, at the
// screen's device pixels, and paints it again whenever it is uncovered; the
// frame shows wherever no pass has drawn yet.
class CanvasWidget : public QWidget {
    Q_OBJECT

public:
    explicit CanvasWidget(QWidget* parent = nullptr);

    // The drawing area in device pixels: the widget's size on this screen.
    QSize PictureSize() const;

    // Makes the picture match PictureSize(), keeping what it shows when the
    // size is unchanged (a new pass paints over the old picture). False when
    // no image of that size can be had.
    bool PreparePicture();
    // One pixel in device pixels from the top-left corner, 0x00BBGGRR; pixels
    // outside the picture are clipped.
    void SetPixel(int x, int y, std::uint32_t colour)
    {
        if (x < 0 || y < 0 || x >= m_picture.width() || y >= m_picture.height())
            return;
        reinterpret_cast<QRgb*>(m_picture.scanLine(y))[x] = OpaqueRgb(colour);
    }
    // Puts the device-pixel row y on the screen now, not at the next paint.
    void ShowRow(int y);

    // What the canvas holds: device pixels, transparent where nothing was drawn.
    const QImage& Picture() const { return m_picture; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    static QRgb OpaqueRgb(std::uint32_t colour)
    {
        return qRgb(static_cast<int>(colour & 0xFFu), static_cast<int>((colour >> 8) & 0xFFu),
                    static_cast<int>((colour >> 16) & 0xFFu));
    }

    QImage m_picture;
};

} // namespace potential::ui
