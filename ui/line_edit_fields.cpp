#include "ui/line_edit_fields.h"

#include <QLineEdit>
#include <QString>

namespace potential::ui {

std::string LineEditFields::Text(int controlId) const
{
    const QLineEdit* edit = m_findEdit(controlId);
    return edit ? edit->text().toStdString() : std::string();
}

void LineEditFields::SetText(int controlId, const std::string& text)
{
    if (QLineEdit* edit = m_findEdit(controlId)) {
        edit->setText(QString::fromStdString(text));
        // An edit control shows the start of a text it has just been given.
        edit->setCursorPosition(0);
    }
}

} // namespace potential::ui
