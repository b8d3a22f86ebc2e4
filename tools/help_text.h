#pragma once

#include <string>
#include <string_view>

namespace potential::tools {

// "potential-render 1.0.0.1": the program's version, shared with the dialog.
std::string VersionLine();

// What --help prints, with the dialog's initial texts as the defaults.
std::string HelpText();

// The hint after a usage error.
inline constexpr std::string_view UsageHint = "Try 'potential-render --help' for more information.";

} // namespace potential::tools
