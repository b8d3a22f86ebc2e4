#pragma once

#include <QApplication>

namespace potential::ui {

// The application object. Its whole life is one modal run of the dialog.
class CPotentialApp : public QApplication {
    Q_OBJECT

public:
    CPotentialApp(int& argc, char** argv);

    // Runs the dialog until Close and returns false: there is nothing more to
    // do once it has ended.
    bool InitInstance();
};

} // namespace potential::ui
