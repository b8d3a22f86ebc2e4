#include "ui/frame_extents.h"

#include <QGuiApplication>
#include <QWindow>

#include <xcb/xcb.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <span>
#include <string_view>
#include <thread>

namespace potential::ui {
namespace {

// A window manager answers at once; one that does not within this time is
// not waited for any longer, and the window is placed without its frame.
constexpr std::chrono::milliseconds AnswerTimeout{500};
constexpr std::chrono::milliseconds PollInterval{2};
// X coordinates have 16 bits; anything wider is not a frame.
constexpr std::uint32_t LargestExtent = 32767;

struct FreeDeleter {
    void operator()(void* reply) const { std::free(reply); }
};
template <typename Reply>
using ReplyPtr = std::unique_ptr<Reply, FreeDeleter>;

xcb_atom_t Atom(xcb_connection_t* connection, std::string_view name)
{
    const ReplyPtr<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 1, static_cast<std::uint16_t>(name.size()), name.data()), nullptr));
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

ReplyPtr<xcb_get_property_reply_t> Property(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property,
                                            xcb_atom_t type, std::uint32_t maxLongs)
{
    return ReplyPtr<xcb_get_property_reply_t>(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, property, type, 0, maxLongs), nullptr));
}

// The 32-bit values of a property reply of the given type, or none.
std::span<const std::uint32_t> Values(const xcb_get_property_reply_t* reply, xcb_atom_t type)
{
    if (!reply || reply->type != type || reply->format != 32)
        return {};
    const auto* data = static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
    return {data, static_cast<std::size_t>(xcb_get_property_value_length(reply)) / sizeof(std::uint32_t)};
}

// A window manager is running when the root names a check window that names
// itself (a stale property from one that has ended names a window that is
// gone).
bool WindowManagerRuns(xcb_connection_t* connection, xcb_window_t root, xcb_atom_t check)
{
    const auto rootReply = Property(connection, root, check, XCB_ATOM_WINDOW, 1);
    const auto named = Values(rootReply.get(), XCB_ATOM_WINDOW);
    if (named.empty())
        return false;
    const auto selfReply = Property(connection, named[0], check, XCB_ATOM_WINDOW, 1);
    const auto self = Values(selfReply.get(), XCB_ATOM_WINDOW);
    return !self.empty() && self[0] == named[0];
}

bool Supports(xcb_connection_t* connection, xcb_window_t root, xcb_atom_t supported, xcb_atom_t feature)
{
    const auto reply = Property(connection, root, supported, XCB_ATOM_ATOM, 1024);
    for (const std::uint32_t atom : Values(reply.get(), XCB_ATOM_ATOM))
        if (atom == feature)
            return true;
    return false;
}

} // namespace

std::optional<QMargins> AnnouncedFrameExtents(const QWindow& window)
{
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection())
        return std::nullopt;
    xcb_connection_t* connection = x11->connection();
    const auto id = static_cast<xcb_window_t>(window.winId());

    const ReplyPtr<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, id), nullptr));
    if (!geometry)
        return std::nullopt;
    const xcb_window_t root = geometry->root;

    const xcb_atom_t check = Atom(connection, "_NET_SUPPORTING_WM_CHECK");
    const xcb_atom_t supported = Atom(connection, "_NET_SUPPORTED");
    const xcb_atom_t request = Atom(connection, "_NET_REQUEST_FRAME_EXTENTS");
    const xcb_atom_t extents = Atom(connection, "_NET_FRAME_EXTENTS");
    // Names no client has used yet: no window manager of this kind has run.
    for (const xcb_atom_t atom : {check, supported, request, extents})
        if (atom == XCB_ATOM_NONE)
            return std::nullopt;
    if (!WindowManagerRuns(connection, root, check) || !Supports(connection, root, supported, request))
        return std::nullopt;

    // The window manager answers by setting the property on the window.
    xcb_client_message_event_t message;
    std::memset(&message, 0, sizeof message);
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = id;
    message.type = request;
    xcb_send_event(connection, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(connection);

    const auto deadline = std::chrono::steady_clock::now() + AnswerTimeout;
    do {
        const auto reply = Property(connection, id, extents, XCB_ATOM_CARDINAL, 4);
        const auto values = Values(reply.get(), XCB_ATOM_CARDINAL);
        if (values.size() == 4) {
            for (const std::uint32_t value : values)
                if (value > LargestExtent)
                    return std::nullopt;
            // Left, right, top, bottom in device pixels, which Qt's windows
            // count in logical ones.
            const qreal ratio = window.devicePixelRatio();
            const auto logical = [ratio](std::uint32_t value) { return qRound(value / ratio); };
            return QMargins(logical(values[0]), logical(values[2]), logical(values[1]), logical(values[3]));
        }
        std::this_thread::sleep_for(PollInterval);
    } while (std::chrono::steady_clock::now() < deadline);
    return std::nullopt;
}

} // namespace potential::ui
