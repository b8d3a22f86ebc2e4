#pragma once

#include "ui/dialog_units.h"

#include <QFont>

namespace potential::ui {

// The template's font at its size, or the desktop's standard user-interface
// font where that face is not installed.
QFont DialogFont();

// The base units a dialog manager derives from a font: the average advance of
// the 52 letters A-Z a-z, and the font's height.
DialogBaseUnits BaseUnitsOf(const QFont& font);

} // namespace potential::ui
