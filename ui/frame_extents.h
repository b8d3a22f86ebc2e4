#pragma once

#include <QMargins>

#include <optional>

class QWindow;

namespace potential::ui {

// The frame a window manager is going to put around a window that is created
// but not yet shown, asked of it beforehand (an X11 window manager that
// offers the estimate), so that the whole window can be placed before anyone
// sees it; in the window's logical pixels. None without such a window
// manager, or when it does not answer within a moment.
std::optional<QMargins> AnnouncedFrameExtents(const QWindow& window);

} // namespace potential::ui
