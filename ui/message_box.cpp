/*
 * Shows a modal warning in a nested event loop, its text taken literally even where it resembles
 * markup.
 */
#include "ui/message_box.h"

#include "ui/application_name.h"

#include <QMessageBox>

namespace potential::ui {

void ShowMessageBox(QWidget* owner, const QString& text)
{
    QMessageBox box(QMessageBox::Warning, ApplicationName(), text, QMessageBox::Ok, owner);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

} // namespace potential::ui
