#pragma once

#include <QIcon>

namespace potential::ui {

// The program's icon at 16, 32, 48 and 256 pixels, drawn from the core.
QIcon ApplicationIcon();

} // namespace potential::ui
