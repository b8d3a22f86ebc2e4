#pragma once

#include <string>
#include <string_view>

namespace potential::picture {

// The program a picture names as its maker and in its reproducing command.
inline constexpr std::string_view RenderProgramName = "potential-render";
inline constexpr std::string_view StandardOutputName = "-";

// "potential-render 1.0.0.1": the program's version, shared with the dialog.
std::string VersionLine();

} // namespace potential::picture
