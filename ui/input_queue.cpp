#include "ui/input_queue.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMouseEvent>
#include <QScopedValueRollback>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>

namespace potential::ui {
namespace {

// Qt may need more than one round to turn what the window system sent into
// events (a first round reads the display connection, a second delivers
// what it queued); three rounds reach everything that was there on entry.
constexpr int CollectRounds = 3;

const QPointingDevice* DeviceOr(const QPointer<const QPointingDevice>& device)
{
    // The QPointer turns null if the device is destroyed while its event waits; the event then
    // goes out under the primary pointing device.
    return device ? device.data() : QPointingDevice::primaryPointingDevice();
}

} // namespace

InputQueue::InputQueue(QWidget& dialog) : m_dialog(dialog)
{
    // On the application object the filter sees an event before its receiver does. The application
    // therefore has to exist before the queue.
    QCoreApplication::instance()->installEventFilter(this);
}

InputQueue::~InputQueue()
{
    // The application may already be gone when the queue is destroyed.
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
}

bool InputQueue::Collect()
{
    const QScopedValueRollback collecting(m_collecting, true);
    // Without a wait flag processEvents returns once nothing is pending, so these rounds do not
    // wait for new input.
    for (int round = 0; round < CollectRounds; ++round)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    return HasHeld();
}

void InputQueue::DeliverOne()
{
    if (m_held.empty())
        return;
    // Taken off the queue before delivery: what it triggers may pump again.
    HeldEvent held = std::move(m_held.front());
    m_held.pop_front();
    // The receiver passes it on to a control as a new event, which must not be
    // held again behind the ones still waiting.
    const QScopedValueRollback delivering(m_delivering, true);
    // A receiver destroyed in the meantime has left a null pointer here, and its event is dropped.
    if (held.receiver) {
        const std::unique_ptr<QEvent> event = Remake(held.input);
        // sendEvent runs the application's filters too, so this very event comes back through
        // eventFilter; without m_delivering it would rejoin the queue behind any others still
        // held.
        QCoreApplication::sendEvent(held.receiver, event.get());
    }
}

InputQueue::HeldInput InputQueue::Hold(const QEvent& event)
{
    if (const auto* wheel = dynamic_cast<const QWheelEvent*>(&event)) {
        return WheelRecord{wheel->position(), wheel->globalPosition(), wheel->pixelDelta(), wheel->angleDelta(),
                           wheel->buttons(),  wheel->modifiers(),      wheel->phase(),      wheel->inverted(),
                           wheel->source(),   wheel->pointingDevice(), wheel->timestamp()};
    }
    if (const auto* mouse = dynamic_cast<const QMouseEvent*>(&event)) {
        return MouseRecord{mouse->type(),           mouse->position(),       mouse->scenePosition(),
                           mouse->globalPosition(), mouse->button(),         mouse->buttons(),
                           mouse->modifiers(),      mouse->pointingDevice(), mouse->timestamp()};
    }
    return std::unique_ptr<QEvent>(event.clone());
}

std::unique_ptr<QEvent> InputQueue::Remake(HeldInput& input)
{
    if (auto* copy = std::get_if<std::unique_ptr<QEvent>>(&input))
        return std::move(*copy);
    if (const auto* mouse = std::get_if<MouseRecord>(&input)) {
        auto event = std::make_unique<QMouseEvent>(mouse->type, mouse->position, mouse->scenePosition,
                                                   mouse->globalPosition, mouse->button, mouse->buttons,
                                                   mouse->modifiers, DeviceOr(mouse->device));
        event->setTimestamp(mouse->timestamp);
        return event;
    }
    const auto& wheel = std::get<WheelRecord>(input);
    auto event = std::make_unique<QWheelEvent>(wheel.position, wheel.globalPosition, wheel.pixelDelta, wheel.angleDelta,
                                               wheel.buttons, wheel.modifiers, wheel.phase, wheel.inverted,
                                               wheel.source, DeviceOr(wheel.device));
    event->setTimestamp(wheel.timestamp);
    return event;
}

bool InputQueue::eventFilter(QObject* watched, QEvent* event)
{
    // With the queue empty and no Collect running, input passes straight through. During a
    // delivery it passes as well, unless a handler calls Collect, which holds input again.
    const bool holding = m_collecting || (!m_held.empty() && !m_delivering);
    if (holding && IsUserInput(*event) && BelongsToDialog(watched)) {
        m_held.push_back({watched, Hold(*event)});
        // True ends the event here, so the receiver sees it only when DeliverOne sends it.
        return true;
    }
    return QObject::eventFilter(watched, event);
}

bool InputQueue::IsUserInput(const QEvent& event)
{
    switch (event.type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Shortcut: return true;
    default: return false;
    }
}

// Climbs the chain of parents, so controls at any depth count. The native window does not have the
// dialog as a parent and is compared on its own.
bool InputQueue::BelongsToDialog(const QObject* object) const
{
    if (object == m_dialog.windowHandle())
        return true;
    for (; object; object = object->parent()) {
        if (object == &m_dialog)
            return true;
    }
    return false;
}

} // namespace potential::ui
