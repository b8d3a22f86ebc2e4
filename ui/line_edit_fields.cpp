#include "ui/line_edit_fields.h"

#include "ui/field_controls.h"

#include <QLineEdit>
#include <QString>

namespace potential::ui {

std::string LineEditFields::Text(fields::FieldId field) const
{
    const QLineEdit* edit = m_findEdit(ControlOf(field));
    return edit ? edit->text().toStdString() : std::string();
}

void LineEditFields::SetText(fields::FieldId field, const std::string& text)
{
    if (QLineEdit* edit = m_findEdit(ControlOf(field))) {
        edit->setText(QString::fromStdString(text));
        // An edit control shows the start of a text it has just been given.
        edit->setCursorPosition(0);
    }
}

} // namespace potential::ui
