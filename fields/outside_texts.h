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

// Whether a text holds a control character: U+0000-U+001F, U+007F, or a
// C1 control U+0080-U+009F as UTF-8 decodes it (bytes C2 80 to C2 9F; a
// stray byte of that value is no code point). A terminal acts on one
// before a shell reads the quotes around it, so a printed command holding
// one could run another.
bool HoldsControlCharacter(std::string_view text);

// Why one of the texts is refused, for the first field that breaks a rule,
// named by its option (prefix + option name): longer than
// MostFieldTextBytes, or holding a control character. The command line, a
// --from picture's texts and a server's query all go through it.
std::optional<std::string> CheckOutsideFieldTexts(const FieldTexts& texts, std::string_view optionPrefix);

// The intensity text that asks for the intensity to be chosen from the
// picture itself.
inline constexpr std::string_view AutoIntensityText = "auto";

} // namespace potential::fields
