#pragma once

#include <QString>

namespace potential::ui {

// The program's name for itself and the title of every message box: the
// running executable's file name without folder and extension (the part
// before the last dot). Renaming the file renames the boxes.
QString ApplicationName();

} // namespace potential::ui
