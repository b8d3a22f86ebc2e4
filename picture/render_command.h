#pragma once

#include <string>
#include <string_view>

namespace potential::picture {

// The program a picture names as its maker and in its reproducing command.
inline constexpr std::string_view RenderProgramName = "potential-render";
inline constexpr std::string_view StandardOutputName = "-";

// Each field of the dialog is the option "--" + its option name in
// form::FieldTable, which carries the field's text.
inline constexpr std::string_view FieldOptionPrefix = "--";

// The option that carries a control's text ("--top"); empty when there is none.
std::string FieldOptionName(int controlId);

// "potential-render 1.0.0.1": the program's version, shared with the dialog.
std::string VersionLine();

} // namespace potential::picture
