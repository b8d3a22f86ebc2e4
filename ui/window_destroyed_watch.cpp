/*
 * Filters the application's native events for as long as the object lives and runs the callback
 * when the watched widget's X window is destroyed.
 */
#include "ui/window_destroyed_watch.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QWidget>

#include <xcb/xcb.h>

namespace potential::ui {

WindowDestroyedWatch::WindowDestroyedWatch(const QWidget& window, std::function<void()> destroyed)
    : m_window(window), m_destroyed(std::move(destroyed))
{
    QCoreApplication::instance()->installNativeEventFilter(this);
}

WindowDestroyedWatch::~WindowDestroyedWatch()
{
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool WindowDestroyedWatch::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    // The message has the xcb layout only under this event type, so the check must precede the
    // casts.
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The top bit marks an event that another client sent.
    if ((event->response_type & 0x7F) != XCB_DESTROY_NOTIFY)
        return false;
    const auto* destroy = static_cast<const xcb_destroy_notify_event_t*>(message);
    // internalWinId, unlike winId, never creates a native window; 0 means there is none.
    if (!m_window.isVisible() || m_window.internalWinId() == 0 || destroy->window != m_window.internalWinId())
        return false;
    m_destroyed();
    // False lets Qt go on handling the event, even after the callback.
    return false;
}

} // namespace potential::ui
