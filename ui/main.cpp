#include "ui/potential_app.h"

#include <QByteArray>
#include <QString>

#include <cstdio>
#include <exception>

namespace {

// Stands in for a missing argv[0]; Qt wants a program name.
char FallbackProgramName[] = "potential";

} // namespace

int main(int argc, char* argv[])
{
    // The program takes no command line: Qt sees only the program's name, so
    // no option can change what the program does.
    int qtArgc = 1;
    char* qtArgv[] = {argc > 0 && argv[0] ? argv[0] : FallbackProgramName, nullptr};
    potential::ui::CPotentialApp application(qtArgc, qtArgv);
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
