#pragma once

#include <QAbstractNativeEventFilter>

#include <functional>

class QWidget;

namespace potential::ui {

// Notices when another X client destroys a window of ours (xdotool
// windowclose, a client killing it): Qt is not told and would keep the widget
// as if it were still on the screen, with nothing left to close it.
class WindowDestroyedWatch : public QAbstractNativeEventFilter {
public:
    // Calls `destroyed` when the native window of `window` is destroyed
    // while the widget is shown.
    WindowDestroyedWatch(const QWidget& window, std::function<void()> destroyed);
    ~WindowDestroyedWatch() override;

    WindowDestroyedWatch(const WindowDestroyedWatch&) = delete;
    WindowDestroyedWatch& operator=(const WindowDestroyedWatch&) = delete;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    const QWidget& m_window;
    std::function<void()> m_destroyed;
};

} // namespace potential::ui
