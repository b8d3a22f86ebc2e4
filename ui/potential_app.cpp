#include "ui/potential_app.h"

#include "ui/app_icon.h"
#include "ui/application_name.h"
#include "ui/potential_dlg.h"

namespace potential::ui {

CPotentialApp::CPotentialApp(int& argc, char** argv) : QApplication(argc, argv)
{
    setApplicationName(ApplicationName());
    setWindowIcon(ApplicationIcon());
}

bool CPotentialApp::InitInstance()
{
    CPotentialDlg dialog;
    dialog.DoModal();
    return false;
}

} // namespace potential::ui
