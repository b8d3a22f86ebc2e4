#pragma once

#include "core/parameter_set.h"
#include "ui/form/data_exchange.h"

#include <map>
#include <optional>
#include <string>

namespace potential::picture {

// The dialog's fields as the renderer sees them: one text per control ID,
// filled from the command line instead of from line edits.
class OptionFields final : public form::FieldAccess {
public:
    std::string Text(int controlId) const override;
    void SetText(int controlId, const std::string& text) override;

private:
    std::map<int, std::string> m_texts;
};

// The texts the dialog shows when it opens: the load exchange run on the
// built-in parameter set.
std::map<int, std::string> InitialFieldTexts();

// A field the save exchange rejected, named by its option.
struct FieldError {
    std::string option;
    std::string message;
};

struct SavedFields {
    ParameterSet parameters;
    std::optional<FieldError> error;
};

// Starts from the initial texts, puts the given ones in their place and runs
// the dialog's save exchange: the same scans, range checks and order, so the
// first failing field is the one reported.
SavedFields SaveFieldTexts(const std::map<int, std::string>& givenTexts);

} // namespace potential::picture
