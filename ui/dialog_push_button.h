#pragma once

#include <QPushButton>

namespace potential::ui {

// A push button whose mnemonic (Alt+letter) clicks it at once, as a dialog
// manager does. QPushButton animates the press for a tenth of a second first,
// which would let a running render pass miss the click at the band where it
// arrived.
class DialogPushButton : public QPushButton {
    Q_OBJECT

public:
    using QPushButton::QPushButton;

protected:
    bool event(QEvent* event) override;
};

} // namespace potential::ui
