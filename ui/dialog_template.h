#pragma once

#include "ui/control_ids.h"

#include <array>
#include <string_view>

namespace potential::ui {

// The dialog's layout in dialog units, the dialog manager's device-independent
// measure: a quarter of the font's average character width across, an eighth
// of its height down.

enum class ControlKind { Edit, Label, PushButton, Canvas };

struct ControlTemplate {
    ControlKind kind;
    int id;                // a control ID, or NoControlId for labels
    std::string_view text; // "&" marks the mnemonic letter
    int x;
    int y;
    int width;
    int height;
};

inline constexpr int NoControlId = -1;

inline constexpr std::string_view DialogCaption = "Generalized Quadratic Fractal Potential Visualizer";
inline constexpr int DialogWidthUnits = 366;
inline constexpr int DialogHeightUnits = 245;
inline constexpr int DialogFontPoints = 8;
// The template was drawn for a font with base units of 6 x 13 pixels, where
// the canvas comes out square (305 x 306) like the default view. This face
// measures so at 8 points; where it is missing the desktop's own font takes
// its place and the layout follows that font's units.
inline constexpr std::string_view DialogFontFamily = "DejaVu Sans Condensed";

inline constexpr std::string_view HelpText =
    "Mandelbrot Set:\n   Zr=0\n   Zi=0\n   Cr=r\n   Ci=i\n\nJulia Set:\n   Zr=r\n   Zi=i\n   Cr=rparm\n   Ci=iparm";

// Every control in creation order. Edits and buttons are tab stops in this
// order; each label stands right after the field it names. The rows look
// alike on purpose: one row per control, in the template's own terms, so that
// each control's place is read and checked in one line.
inline constexpr std::array<ControlTemplate, 26> DialogControls{{
    {ControlKind::Edit, IDC_TOP, {}, 165, 7, 40, 14},
    {ControlKind::Label, NoControlId, "&Top:", 145, 10, 16, 8},
    {ControlKind::Edit, IDC_LEFT, {}, 30, 29, 40, 14},
    {ControlKind::Label, NoControlId, "&Left:", 11, 32, 16, 8},
    {ControlKind::Edit, IDC_RIGHT, {}, 319, 29, 40, 14},
    {ControlKind::Label, NoControlId, "&Right:", 298, 32, 20, 8},
    {ControlKind::Edit, IDC_ZR, {}, 319, 61, 40, 14},
    {ControlKind::Label, NoControlId, "Zr:", 308, 64, 10, 8},
    {ControlKind::Edit, IDC_ZI, {}, 319, 78, 40, 14},
    {ControlKind::Label, NoControlId, "Zi:", 308, 83, 9, 8},
    {ControlKind::Edit, IDC_CR, {}, 319, 106, 40, 14},
    {ControlKind::Label, NoControlId, "Cr:", 307, 111, 11, 8},
    {ControlKind::Edit, IDC_CI, {}, 319, 125, 40, 14},
    {ControlKind::Label, NoControlId, "Ci:", 308, 128, 10, 8},
    {ControlKind::Edit, IDC_RADIUS, {}, 319, 154, 40, 14},
    {ControlKind::Label, NoControlId, "Radius:", 293, 157, 25, 8},
    {ControlKind::Edit, IDC_MAXITER, {}, 319, 173, 40, 14},
    {ControlKind::Label, NoControlId, "MaxIter:", 289, 176, 29, 8},
    {ControlKind::Edit, IDC_INTENSITY, {}, 319, 192, 40, 14},
    {ControlKind::Label, NoControlId, "Intensity:", 286, 195, 32, 8},
    {ControlKind::PushButton, IDCANCEL, "&Close", 7, 222, 50, 16},
    {ControlKind::Edit, IDC_BOTTOM, {}, 165, 224, 40, 14},
    {ControlKind::Label, NoControlId, "&Bottom:", 135, 227, 26, 8},
    {ControlKind::PushButton, IDOK, "C&alculate", 309, 222, 50, 16},
    {ControlKind::Canvas, IDC_CANVAS, {}, 77, 27, 203, 188},
    {ControlKind::Label, NoControlId, HelpText, 7, 55, 65, 154},
}};

// The push button that Enter presses.
inline constexpr int DefaultButtonId = IDOK;

} // namespace potential::ui
