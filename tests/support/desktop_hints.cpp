/*
 * Sets properties over Xlib connections that last as long as the objects behind them. The work
 * area is written once by this process; the frame answers come from a forked child, which sends
 * one byte through a pipe when it is listening, so that the constructor returns once requests will
 * be heard or the start has failed. The destructors close the connection, or kill the child and
 * reap it.
 */
#include "support/desktop_hints.h"

#include <csignal>

#include <sys/wait.h>
#include <unistd.h>

// Last: Xlib defines macros (None, Bool, Status) that would break the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace test_support {

namespace {

// A window that went before its answer is no error here.
int ignore_error(Display*, XErrorEvent*) {
    // Xlib ignores this value; its default handler would end the process, and the answers with it.
    return 0;
}

// The estimating process: says it answers, tells the test through ready_fd, then answers
// until it is killed.
[[noreturn]] void answer_requests(const std::string& display, std::array<long, 4> extents,
                                  int ready_fd) {
    Display* x = XOpenDisplay(display.c_str());
    if (x == nullptr)
        _exit(1);
    XSetErrorHandler(ignore_error);
    const Window root = DefaultRootWindow(x);
    Atom request = XInternAtom(x, "_NET_REQUEST_FRAME_EXTENTS", False);
    const Atom frame = XInternAtom(x, "_NET_FRAME_EXTENTS", False);
    XSelectInput(x, root, SubstructureNotifyMask);
    XChangeProperty(x, root, XInternAtom(x, "_NET_SUPPORTED", False), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&request), 1);
    // The round trip makes the server handle the selection and the property before the byte goes
    // out, so a request sent right after it is not missed.
    XSync(x, False);
    const char ready = 1;
    if (write(ready_fd, &ready, 1) != 1)
        _exit(1);
    close(ready_fd);
    for (;;) {
        XEvent event;
        XNextEvent(x, &event);
        if (event.type != ClientMessage || event.xclient.message_type != request)
            continue;
        XChangeProperty(x, event.xclient.window, frame, XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(extents.data()), 4);
        XFlush(x);
    }
}

} // namespace

WorkArea::WorkArea(const std::string& display, int x, int y, int width, int height) {
    connection_ = XOpenDisplay(display.c_str());
    if (connection_ == nullptr)
        return;
    // For format 32 Xlib reads an array of long, even where long has 64 bits.
    long area[] = {x, y, width, height};
    XChangeProperty(connection_, DefaultRootWindow(connection_),
                    XInternAtom(connection_, "_NET_WORKAREA", False), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<unsigned char*>(area), 4);
    XSync(connection_, False);
}

WorkArea::~WorkArea() {
    if (connection_ != nullptr)
        XCloseDisplay(connection_);
}

FrameEstimates::FrameEstimates(const std::string& display, std::array<long, 4> extents) {
    int ready_pipe[2];
    if (pipe(ready_pipe) != 0)
        return;
    pid_ = fork();
    if (pid_ == 0) {
        close(ready_pipe[0]);
        answer_requests(display, extents, ready_pipe[1]);
    }
    // With this end closed, a child that exits without writing gives read an end of file; left
    // open, read would wait for ever.
    close(ready_pipe[1]);
    char ready = 0;
    ready_ = pid_ > 0 && read(ready_pipe[0], &ready, 1) == 1;
    close(ready_pipe[0]);
}

FrameEstimates::~FrameEstimates() {
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
}

} // namespace test_support
