#include "ui/potential_app.h"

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
    application.InitInstance();
    return 0;
}
