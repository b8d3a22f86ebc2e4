#pragma once

namespace potential::ui {

// Identifiers of the dialog template's controls.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDC_LEFT = 1000;
inline constexpr int IDC_TOP = 1001;
inline constexpr int IDC_RIGHT = 1002;
inline constexpr int IDC_BOTTOM = 1003;
inline constexpr int IDC_CR = 1004;
inline constexpr int IDC_CI = 1005;
inline constexpr int IDC_ZR = 1008;
inline constexpr int IDC_ZI = 1009;
inline constexpr int IDC_RADIUS = 1010;
inline constexpr int IDC_MAXITER = 1011;
inline constexpr int IDC_CANVAS = 1012;
inline constexpr int IDC_INTENSITY = 1013;

} // namespace potential::ui
