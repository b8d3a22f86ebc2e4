#pragma once

#include "fields/data_exchange.h"

#include <functional>
#include <string>

class QLineEdit;

namespace potential::ui {

// The field texts of the dialog's line edits, as UTF-8; each field's edit
// is found by its control ID (ui/field_controls.h).
class LineEditFields : public fields::FieldAccess {
public:
    using FindEdit = std::function<QLineEdit*(int controlId)>;

    explicit LineEditFields(FindEdit findEdit) : m_findEdit(std::move(findEdit)) {}

    std::string Text(fields::FieldId field) const override;
    void SetText(fields::FieldId field, const std::string& text) override;

private:
    FindEdit m_findEdit;
};

} // namespace potential::ui
