#pragma once

#include <string>
#include <string_view>

namespace potential::render {

// What --help prints, with the dialog's initial texts as the defaults.
std::string HelpText();

// The hint after a usage error.
inline constexpr std::string_view UsageHint = "Try 'potential-render --help' for more information.";

} // namespace potential::render
