#pragma once

#include "core/parameter_set.h"
#include "core/render_pass.h"
#include "ui/dialog_units.h"
#include "ui/input_queue.h"
#include "ui/qt_render_host.h"

#include <QDialog>
#include <QIcon>

#include <map>
#include <string_view>

namespace potential::fields {
class DataExchange;
}

namespace potential::ui {

// There is no help engine on this platform, so every help request ends here.
inline constexpr std::string_view HelpFailedMessage = "Failed to launch help.";
// Shown when an exchange fails for a reason other than a rejected field.
inline constexpr std::string_view InternalErrorMessage = "Internal application error.";

// The program's one window: the parameter form, the canvas and the two
// buttons. It holds the parameter set and runs the render pass inside the
// Calculate command; the pass lets input through every 32 rows, so commands
// can arrive while it runs.
class CPotentialDlg : public QDialog, public ParameterSet {
    Q_OBJECT

public:
    explicit CPotentialDlg(QWidget* parent = nullptr);
    ~CPotentialDlg() override;

    // The modal run: the window is initialised, centred, shown and served
    // until Close.
    int DoModal() { return exec(); }

    // Moves the field texts into the parameter set and checks them (save), or
    // the parameter set into the fields (load). A rejected field is reported
    // in a message box, then focused with its whole text selected; false then.
    bool UpdateData(bool saveAndValidate);

    // The control with a template ID, or none.
    QWidget* GetDlgItem(int controlId) const;
    DialogBaseUnits BaseUnits() const { return m_baseUnits; }
    bool IsRunning() const { return m_pass.IsRunning(); }

    void setVisible(bool visible) override;
    // The Calculate command: starts a render pass, or stops the running one.
    // It never closes the dialog.
    void accept() override;
    // Closing also ends a running pass at its next look at the input.
    void done(int result) override;

signals:
    // Around every Calculate command that got to start a pass (which may still
    // be refused by the form); never nested.
    void calculationStarted();
    void calculationFinished();

protected:
    virtual void DoDataExchange(fields::DataExchange& exchange);
    bool OnInitDialog();
    void OnOK();
    void OnHelp();

private:
    void CreateControls();
    void CentreOnPrimaryScreen();
    // Runs what had to wait until the pass returned.
    void AfterPass();
    void ReplayHeldInput();

    DialogBaseUnits m_baseUnits;
    QIcon m_icon;
    std::map<int, QWidget*> m_controls;
    bool m_initialised = false;
    // True while a pass is on the stack, also while a stopped one drains.
    bool m_passOnStack = false;
    bool m_calculateDeferred = false;
    bool m_helpDeferred = false;
    InputQueue m_input;
    QtRenderHost m_host;
    RenderPass m_pass;
};

} // namespace potential::ui
