#pragma once

#include <optional>
#include <string>

namespace potential::ui {

// What the environment lacks for Qt to open a window, when that is plain
// before Qt tries: no DISPLAY (nor WAYLAND_DISPLAY, when Qt may choose the
// platform itself). Null arguments are unset variables. A platform named
// in QT_QPA_PLATFORM other than xcb (offscreen, wayland, vnc) is Qt's to
// judge.
std::optional<std::string> MissingDisplay(const char* platform, const char* display, const char* waylandDisplay);

// The line a program that cannot open a window prints: why, and the command
// that starts it in a virtual X server instead.
std::string NoDisplayLine(const std::string& programName, const std::string& why, const std::string& programPath);

} // namespace potential::ui
