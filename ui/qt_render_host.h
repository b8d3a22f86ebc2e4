#pragma once

#include "core/render_host.h"

namespace potential::ui {

class CanvasWidget;
class CPotentialDlg;
class InputQueue;

// The render pass's window-system operations, carried out on the dialog: the
// save comes from the form, pixels go into the canvas's picture with every
// finished row put on the screen at once, and input is held and handed out
// by the dialog's input queue.
class QtRenderHost : public RenderHost {
public:
    QtRenderHost(CPotentialDlg& dialog, InputQueue& input) : m_dialog(dialog), m_input(input) {}

    bool SaveAndValidate() override;
    const ParameterSet& Parameters() const override;
    bool FindCanvas() override;
    CanvasSize GetCanvasSize() override;
    bool ObtainSurface() override;
    void SetPixel(int x, int y, GreyColour colour) override;
    void ReleaseSurface() override;
    bool InputPending() override;
    // False once the handed-out input has closed the dialog.
    bool PumpOne() override;
    void ShowMessage(std::string_view text) override;

private:
    CPotentialDlg& m_dialog;
    InputQueue& m_input;
    CanvasWidget* m_canvas = nullptr;
    int m_lastColumn = -1;
};

} // namespace potential::ui
