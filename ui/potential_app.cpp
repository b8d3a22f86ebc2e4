#include "ui/potential_app.h"

#include "ui/app_icon.h"
#include "ui/application_name.h"
#include "ui/potential_dlg.h"
#include "ui/window_destroyed_watch.h"

namespace potential::ui {

CPotentialApp::CPotentialApp(int& argc, char** argv) : QApplication(argc, argv)
{
    setApplicationName(ApplicationName());
    setWindowIcon(ApplicationIcon());
}

bool CPotentialApp::InitInstance()
{
    CPotentialDlg dialog;
    // A window destroyed from outside ends the run as Close does.
    const WindowDestroyedWatch watch(dialog, [&dialog] { dialog.reject(); });
    dialog.DoModal();
    return false;
}

} // namespace potential::ui
