#pragma once

#include "fields/field_id.h"
#include "fields/field_texts.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace potential::fields {

// Rules for field texts that come from outside the dialog: command-line
// options, a picture's PNG texts, a server's query.

// Each field is the option "--" + its option name in FieldTable, which
// carries the field's text.
inline constexpr std::string_view FieldOptionPrefix = "--";

// The option that carries a field's text ("--top").
std::string FieldOptionName(FieldId field);

// The longest field text a picture carries, --from accepts or an option
// gives. The field scans read at most 399 characters; and with eleven such
// texts, each quoted, the Comment stays far below the 128 KiB a single
// argument (sh -c) may have.
inline constexpr std::size_t MostFieldTextBytes = 1024;

// Why one of the texts is refused: one longer than MostFieldTextBytes,
// named by its option (prefix + option name).
std::optional<std::string> CheckFieldTextLengths(const FieldTexts& texts, std::string_view optionPrefix);

// The intensity text that asks for the intensity to be chosen from the
// picture itself.
inline constexpr std::string_view AutoIntensityText = "auto";

} // namespace potential::fields
