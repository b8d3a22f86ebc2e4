#include "ui/display_check.h"
#include "ui/potential_app.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

namespace {

// Stands in for a missing argv[0]; Qt wants a program name.
char FallbackProgramName[] = "potential";

// argv[0] as given, and its file name without folder and extension, as the
// application names itself once Qt runs.
std::string g_programPath;
std::string g_programName;
QtMessageHandler g_qtHandler = nullptr;

std::string ProgramNameOf(const std::string& path)
{
    const std::string file = path.substr(path.find_last_of('/') + 1);
    return file.substr(0, file.find_last_of('.'));
}

void ComplainNoDisplay(const std::string& why)
{
    std::fputs((potential::ui::NoDisplayLine(g_programName, why, g_programPath) + "\n").c_str(), stderr);
}

// Qt ends with abort() when no platform plugin starts (a display that is
// set but cannot be reached): that is a missing display, not a crash, so
// it ends with one line and status 1 instead.
void OnStartMessage(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type != QtFatalMsg) {
        if (g_qtHandler)
            g_qtHandler(type, context, message);
        return;
    }
    const char* display = std::getenv("DISPLAY");
    ComplainNoDisplay(display && *display ? "the display " + std::string(display) + " cannot be opened"
                                          : "Qt could not start a platform plugin");
    std::fflush(stderr);
    std::_Exit(1);
}

} // namespace

int main(int argc, char* argv[])
{
    char* programPath = argc > 0 && argv[0] ? argv[0] : FallbackProgramName;
    g_programPath = programPath;
    g_programName = ProgramNameOf(g_programPath);
    if (const auto missing = potential::ui::MissingDisplay(std::getenv("QT_QPA_PLATFORM"), std::getenv("DISPLAY"),
                                                           std::getenv("WAYLAND_DISPLAY"))) {
        ComplainNoDisplay(*missing);
        return 1;
    }

    // The program takes no command line: Qt sees only the program's name, so
    // no option can change what the program does.
    int qtArgc = 1;
    char* qtArgv[] = {programPath, nullptr};
    g_qtHandler = qInstallMessageHandler(OnStartMessage);
    potential::ui::CPotentialApp application(qtArgc, qtArgv);
    qInstallMessageHandler(g_qtHandler);
    try {
        application.InitInstance();
    } catch (const std::exception& error) {
        // What the dialog could not handle itself, such as no thread or no
        // memory for the renderer at start. Told on standard error: without
        // threads no window may be able to show it.
        const QString line =
            application.applicationName() + QStringLiteral(": cannot run: ") + QString::fromLocal8Bit(error.what());
        std::fputs(line.toLocal8Bit().append('\n').constData(), stderr);
        return 1;
    }
    return 0;
}
