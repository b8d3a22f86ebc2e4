#pragma once

#include "ui/form/data_exchange.h"

#include <functional>
#include <string>

class QLineEdit;

namespace potential::ui {

// The field texts of the dialog's line edits by control ID, as UTF-8.
class LineEditFields : public form::FieldAccess {
public:
    using FindEdit = std::function<QLineEdit*(int controlId)>;

    explicit LineEditFields(FindEdit findEdit) : m_findEdit(std::move(findEdit)) {}

    std::string Text(int controlId) const override;
    void SetText(int controlId, const std::string& text) override;

private:
    FindEdit m_findEdit;
};

} // namespace potential::ui
