#pragma once

#include <QObject>
#include <QPointer>

#include <deque>
#include <memory>

class QEvent;
class QWidget;

namespace potential::ui {

// Qt cannot peek at the input waiting for one window, nor dispatch exactly one
// event; a render pass needs both. While the pass looks at its input this
// filter lets Qt run everything except the user's input for the dialog
// (mouse, keys, wheel, shortcuts), which it holds back in arrival order. The
// pass then hands the held events out one at a time. Input keeps being held
// for as long as any is waiting, so nothing overtakes what came before it.
class InputQueue : public QObject {
    Q_OBJECT

public:
    // Holds input bound for `dialog`, its controls and its native window.
    explicit InputQueue(QWidget& dialog);
    ~InputQueue() override;

    InputQueue(const InputQueue&) = delete;
    InputQueue& operator=(const InputQueue&) = delete;

    // Lets Qt deliver what is waiting, holding back the dialog's input; true
    // when some input is held.
    bool Collect();
    bool HasHeld() const { return !m_held.empty(); }
    // Delivers the oldest held event to its receiver, as if it had just arrived.
    void DeliverOne();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct HeldEvent {
        QPointer<QObject> receiver;
        std::unique_ptr<QEvent> event;
    };

    static bool IsUserInput(const QEvent& event);
    bool BelongsToDialog(const QObject* object) const;

    QWidget& m_dialog;
    bool m_collecting = false;
    bool m_delivering = false;
    std::deque<HeldEvent> m_held;
};

} // namespace potential::ui
