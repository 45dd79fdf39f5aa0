#include "platform/sdl/x11.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>
#include <string>

#include <poll.h>

#include <SDL_syswm.h>
#include <X11/Xatom.h>

namespace sdl::x11 {

namespace {

void (*lost_handler)(const char* cause) = nullptr;
Display* connection = nullptr; // the attached window's, on X11
Window attached = 0;           // and the window itself

int on_connection_lost(Display* display) {
    const int error = errno;
    std::string cause = "lost the connection to the X server";
    if (display != nullptr)
        cause += std::string(" \"") + DisplayString(display) + "\"";
    // A server that closed the connection leaves nothing more to say than "try again".
    if (error != 0 && error != EAGAIN)
        cause += std::string(": ") + std::strerror(error);
    if (lost_handler != nullptr)
        lost_handler(cause.c_str());
    std::_Exit(3);
}

// Whether the window manager lists the atom among the hints it supports (_NET_SUPPORTED on
// the root window).
bool supported(Window root, Atom hint) {
    const Atom list = XInternAtom(connection, "_NET_SUPPORTED", True);
    if (list == None || hint == None)
        return false;
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long left = 0;
    unsigned char* data = nullptr;
    constexpr long most_hints = 1024;
    const bool read = XGetWindowProperty(connection, root, list, 0, most_hints, False, XA_ATOM,
                                         &type, &format, &count, &left, &data) == Success;
    bool found = false;
    if (read && data != nullptr && type == XA_ATOM && format == 32) {
        const auto* atoms = reinterpret_cast<const Atom*>(data);
        found = std::find(atoms, atoms + count, hint) != atoms + count;
    }
    if (data != nullptr)
        XFree(data);
    return found;
}

// The window's _NET_FRAME_EXTENTS (left, right, top, bottom), once the window manager has set
// it.
std::optional<Frame> frame_extents(Atom extents) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long left = 0;
    unsigned char* data = nullptr;
    const bool read = XGetWindowProperty(connection, attached, extents, 0, 4, False, XA_CARDINAL,
                                         &type, &format, &count, &left, &data) == Success;
    std::optional<Frame> frame;
    if (read && data != nullptr && type == XA_CARDINAL && format == 32 && count == 4) {
        // Xlib hands 32-bit items over as longs.
        const auto* sides = reinterpret_cast<const long*>(data);
        constexpr long widest = 4096; // no frame is larger; guards the arithmetic after it
        if (std::all_of(sides, sides + 4, [](long side) { return side >= 0 && side <= widest; }))
            frame =
                Frame{static_cast<int>(sides[0] + sides[1]), static_cast<int>(sides[2] + sides[3])};
    }
    if (data != nullptr)
        XFree(data);
    return frame;
}

} // namespace

void when_lost(void (*lost)(const char* cause)) {
    lost_handler = lost;
}

void watch_connection() {
    XSetIOErrorHandler(on_connection_lost);
}

void attach(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    const bool x11 =
        SDL_GetWindowWMInfo(window, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11;
    connection = x11 ? info.info.x11.display : nullptr;
    attached = x11 ? info.info.x11.window : 0;
}

void detach() {
    connection = nullptr;
    attached = 0;
}

Frame frame(std::chrono::milliseconds patience) {
    if (connection == nullptr)
        return {};
    const Window root = DefaultRootWindow(connection);
    const Atom request = XInternAtom(connection, "_NET_REQUEST_FRAME_EXTENTS", True);
    const Atom extents = XInternAtom(connection, "_NET_FRAME_EXTENTS", False);
    if (!supported(root, request))
        return {};
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = attached;
    event.xclient.message_type = request;
    event.xclient.format = 32;
    XSendEvent(connection, root, False, SubstructureNotifyMask | SubstructureRedirectMask, &event);
    XFlush(connection);
    // The answer is a property of the window; its change event stays in the queue for SDL,
    // which reads the frame from it too.
    const auto deadline = std::chrono::steady_clock::now() + patience;
    for (;;) {
        if (const std::optional<Frame> frame = frame_extents(extents))
            return *frame;
        if (std::chrono::steady_clock::now() >= deadline)
            return {};
        const timespec pause{0, 5'000'000};
        nanosleep(&pause, nullptr);
    }
}

bool renders_directly() {
    if (connection == nullptr)
        return true;
    int opcode = 0;
    int first_event = 0;
    int first_error = 0;
    return XQueryExtension(connection, "DRI3", &opcode, &first_event, &first_error) ||
           XQueryExtension(connection, "DRI2", &opcode, &first_event, &first_error);
}

std::optional<bool> wait_for_events(std::chrono::microseconds timeout) {
    if (connection == nullptr)
        return std::nullopt;
    // Events that Xlib read while waiting for a reply sit in its queue, not in the socket.
    if (XEventsQueued(connection, QueuedAlready) > 0)
        return true;
    pollfd socket{ConnectionNumber(connection), POLLIN, 0};
    const auto microseconds = std::max<int64_t>(timeout.count(), 0);
    const timespec wait{static_cast<time_t>(microseconds / 1000000),
                        static_cast<long>(microseconds % 1000000) * 1000};
    return ppoll(&socket, 1, &wait, nullptr) != 0;
}

} // namespace sdl::x11
