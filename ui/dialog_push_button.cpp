/*
 * Turns an enabled button's shortcut event straight into click(); other events keep QPushButton's
 * handling.
 */
#include "ui/dialog_push_button.h"

#include <QEvent>

namespace potential::ui {

bool DialogPushButton::event(QEvent* event)
{
    if (event->type() == QEvent::Shortcut && isEnabled()) {
        click();
        return true;
    }
    return QPushButton::event(event);
}

} // namespace potential::ui
