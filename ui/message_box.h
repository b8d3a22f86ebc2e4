#pragma once

#include <QString>

class QWidget;

namespace potential::ui {

// The program's one kind of message box: the text, one OK button, the warning
// (exclamation) icon, the application name as title, modal to the owner.
// Returns when the user has closed it; the answer carries no meaning.
void ShowMessageBox(QWidget* owner, const QString& text);

} // namespace potential::ui
