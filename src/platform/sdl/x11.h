// What the window asks of X11 itself, beside SDL: whether the X server renders directly, its
// connection's socket for the waits, and a lost connection. Every Xlib call of the window
// module is here; on any other window system each answers as if X11 were not there.
#pragma once

#include <chrono>
#include <optional>

#include <SDL.h>

namespace sdl::x11 {

// Called, and not to return, when the connection to the X server is lost: the server went
// away or dropped the window. Left to itself Xlib would end the process with status 1 and leave
// the terminal and the recording as they are.
void when_lost(void (*lost)(const char* cause));
// Hands a lost connection to when_lost's function from now on; for SDL's X11 video driver.
void watch_connection();

// Looks up the X server's connection of the window that SDL opened, for the calls below; none
// when the window is shown through another window system. detach forgets it.
void attach(SDL_Window* window);
void detach();

// The frame that the window manager will put round the attached window, asked for before the
// window is shown (_NET_REQUEST_FRAME_EXTENTS): the left and right borders' widths together
// and the title bar's and bottom border's heights together. Nothing without an X11 window or
// a window manager that offers the estimate, and nothing when its answer does not come
// within patience.
struct Frame {
    int width = 0;
    int height = 0;
};
Frame frame(std::chrono::milliseconds patience);

// Whether the X server renders directly (DRI3 or DRI2): Xvfb, a VNC server or a connection
// over the network does not. True without an X11 window.
bool renders_directly();

// Waits up to timeout (0: only looks) for the X server to send events, without reading them:
// true when SDL has events to pump. nullopt without an X11 window, where SDL's own wait has to
// serve.
std::optional<bool> wait_for_events(std::chrono::microseconds timeout);

} // namespace sdl::x11
