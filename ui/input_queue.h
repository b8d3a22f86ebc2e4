#pragma once

#include <QEvent>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QPointingDevice>

#include <deque>
#include <memory>
#include <variant>

class QWidget;

namespace potential::ui {

// Qt cannot peek at the input waiting for one window, nor dispatch exactly one
// event; a render pass needs both. While the pass looks at its input this
// filter lets Qt run everything except the user's input for the dialog
// (mouse, keys, wheel, shortcuts), which it holds back in arrival order. The
// pass then hands the held events out one at a time. Input keeps being held
// for as long as any is waiting, so nothing overtakes what came before it.
//
// Mouse and wheel events cannot simply be copied: every copy shares Qt's one
// record of the pointer, which each later pointer event rewrites (on a scaled
// screen first with device pixels), so a held press would go out where the
// pointer was last seen instead of where it was pressed. Their values are
// kept instead, and the event is made afresh when it is handed out.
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
    // What a mouse event said, apart from Qt's pointer record.
    struct MouseRecord {
        QEvent::Type type;
        QPointF position;
        QPointF scenePosition;
        QPointF globalPosition;
        Qt::MouseButton button;
        Qt::MouseButtons buttons;
        Qt::KeyboardModifiers modifiers;
        QPointer<const QPointingDevice> device;
        quint64 timestamp;
    };
    struct WheelRecord {
        QPointF position;
        QPointF globalPosition;
        QPoint pixelDelta;
        QPoint angleDelta;
        Qt::MouseButtons buttons;
        Qt::KeyboardModifiers modifiers;
        Qt::ScrollPhase phase;
        bool inverted;
        Qt::MouseEventSource source;
        QPointer<const QPointingDevice> device;
        quint64 timestamp;
    };
    // Keys and shortcuts carry no pointer record and are kept as copies.
    using HeldInput = std::variant<std::unique_ptr<QEvent>, MouseRecord, WheelRecord>;
    struct HeldEvent {
        QPointer<QObject> receiver;
        HeldInput input;
    };

    static HeldInput Hold(const QEvent& event);
    static std::unique_ptr<QEvent> Remake(HeldInput& input);

    static bool IsUserInput(const QEvent& event);
    bool BelongsToDialog(const QObject* object) const;

    QWidget& m_dialog;
    bool m_collecting = false;
    bool m_delivering = false;
    std::deque<HeldEvent> m_held;
};

} // namespace potential::ui
