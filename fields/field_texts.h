#pragma once

#include "core/parameter_set.h"
#include "fields/field_id.h"

#include <map>
#include <optional>
#include <string>

namespace potential::fields {

// A view's field texts by field; a field left out has its initial text.
using FieldTexts = std::map<FieldId, std::string>;

// The texts the dialog shows when it opens: the load exchange run on the
// built-in parameter set, once.
const FieldTexts& InitialFieldTexts();

// A field the save exchange rejected, named by its option ("--radius").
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
SavedFields SaveFieldTexts(const FieldTexts& givenTexts);

// Texts of the parameters that save back to exactly them, one per field in
// the exchange list: the shortest round-trip digits of each double, the
// integer's digits, "r" and "i" for a source of the pixel's coordinates.
FieldTexts ShortestFieldTexts(const ParameterSet& parameters);

} // namespace potential::fields
