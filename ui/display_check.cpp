/*
 * Looks for a plainly missing display in the environment values it is given, and words the line
 * that reports it. A set DISPLAY settles the matter first; otherwise the platform name decides.
 */
#include "ui/display_check.h"

#include <string_view>

namespace potential::ui {

namespace {

bool IsSet(const char* variable)
{
    // An empty value counts as unset.
    return variable && *variable;
}

} // namespace

std::optional<std::string> MissingDisplay(const char* platform, const char* display, const char* waylandDisplay)
{
    if (IsSet(display))
        return std::nullopt;
    if (!IsSet(platform))
        return IsSet(waylandDisplay) ? std::nullopt
                                     : std::optional<std::string>("neither DISPLAY nor WAYLAND_DISPLAY is set");
    // The whole value must match, so a list such as "wayland;xcb" is left to Qt.
    if (std::string_view(platform) == "xcb")
        return "DISPLAY is not set";
    return std::nullopt;
}

std::string NoDisplayLine(const std::string& programName, const std::string& why, const std::string& programPath)
{
    return programName + ": cannot run: no display to show the window on (" + why +
           "); a virtual X server works: xvfb-run -a " + programPath;
}

} // namespace potential::ui
