// What a desktop tells its windows, played on a test's own X server that has no desktop: the
// work area that its panels leave, and the frame that its window manager estimates for a
// window before the window is shown.
#pragma once

#include <array>
#include <string>

#include <sys/types.h>

// Xlib's connection, without Xlib's macros in every file that includes this one.
struct _XDisplay;

namespace test_support {

// While it lives, the root window's _NET_WORKAREA is this area, as on a desktop with panels.
// It keeps its connection open: an X server that loses its last client starts afresh,
// without the property.
class WorkArea {
  public:
    WorkArea(const std::string& display, int x, int y, int width, int height);
    WorkArea(const WorkArea&) = delete;
    WorkArea& operator=(const WorkArea&) = delete;
    ~WorkArea();
    // Whether the property is set.
    bool ready() const { return connection_ != nullptr; }

  private:
    ::_XDisplay* connection_ = nullptr;
};

// While it lives, answers each window's _NET_REQUEST_FRAME_EXTENTS with these extents (left,
// right, top, bottom) and says in _NET_SUPPORTED that it does, as a window manager does. It
// draws no frame and manages nothing else. A process of its own, so that no two threads of
// the tests use Xlib.
class FrameEstimates {
  public:
    FrameEstimates(const std::string& display, std::array<long, 4> extents);
    FrameEstimates(const FrameEstimates&) = delete;
    FrameEstimates& operator=(const FrameEstimates&) = delete;
    ~FrameEstimates();
    // Whether it is listening.
    bool ready() const { return ready_; }

  private:
    pid_t pid_ = -1;
    bool ready_ = false;
};

} // namespace test_support
