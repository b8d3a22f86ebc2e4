#include "ui/qt_render_host.h"

#include "ui/canvas_widget.h"
#include "ui/control_ids.h"
#include "ui/input_queue.h"
#include "ui/message_box.h"
#include "ui/potential_dlg.h"
#include "ui/utf8_text.h"

#include <QString>

namespace potential::ui {

bool QtRenderHost::SaveAndValidate()
{
    return m_dialog.UpdateData(true);
}

const ParameterSet& QtRenderHost::Parameters() const
{
    return m_dialog;
}

bool QtRenderHost::FindCanvas()
{
    m_canvas = qobject_cast<CanvasWidget*>(m_dialog.GetDlgItem(IDC_CANVAS));
    return m_canvas != nullptr;
}

CanvasSize QtRenderHost::GetCanvasSize()
{
    const QSize size = m_canvas->PictureSize();
    m_lastColumn = size.width() - 1;
    return {size.width(), size.height()};
}

bool QtRenderHost::ObtainSurface()
{
    return m_canvas->PreparePicture();
}

void QtRenderHost::SetPixel(int x, int y, GreyColour colour)
{
    m_canvas->SetPixel(x, y, colour);
    // With a width of 200 the last column is 199, so a row is shown once, at x = 199; this relies
    // on each row being filled left to right.
    if (x == m_lastColumn)
        m_canvas->ShowRow(y);
}

void QtRenderHost::ReleaseSurface()
{
    m_canvas->update();
}

bool QtRenderHost::InputPending()
{
    return m_input.Collect();
}

bool QtRenderHost::PumpOne()
{
    m_input.DeliverOne();
    // Read after the delivery, because that input may just have closed the dialog.
    return m_dialog.isVisible();
}

void QtRenderHost::ShowMessage(std::string_view text)
{
    ShowMessageBox(&m_dialog, FromUtf8(text));
}

} // namespace potential::ui
