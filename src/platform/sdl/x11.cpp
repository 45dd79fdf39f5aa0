#include "platform/sdl/x11.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include <poll.h>

#include <SDL_syswm.h>

namespace sdl::x11 {

namespace {

void (*lost_handler)(const char* cause) = nullptr;
Display* connection = nullptr; // the attached window's, on X11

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
    connection = SDL_GetWindowWMInfo(window, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11
                     ? info.info.x11.display
                     : nullptr;
}

void detach() {
    connection = nullptr;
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
