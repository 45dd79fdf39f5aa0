// Where a mode's picture goes on a screen and how it is scaled there: the window's size and
// the picture's place in it, the page's canvas and a picture of a whole screen (--screen) all
// follow these rules. Pure arithmetic on sizes, so that it can be checked without a display.
//
// With the aspect on, every mode is shown on a 4:3 area, as on the monitors of the time, so a
// mode's non-square pixels come out with their true shape. With it off, pixels are square.
// Scaling is "sharp": a whole-number pre-scale with nearest neighbour to at least the size on
// screen, then at most one smooth step down to the exact size. An edge between two mode
// pixels then blends only the screen pixels it crosses, and in a direction where the scale is
// whole nothing blends at all, so one-pixel lines stay crisp and are all equally thick.
#pragma once

namespace scaling {

struct Size {
    int width;
    int height;
    bool operator==(const Size&) const = default;
};

struct Rect {
    int x;
    int y;
    int width;
    int height;
    bool operator==(const Rect&) const = default;
};

// The picture's size at a whole-number scale: the mode's width times scale, and the height
// that gives the picture its shape (4:3, or the mode's own with square pixels).
Size picture_size(int mode_width, int mode_height, bool aspect, int scale);

// Where a window may go on its display: the work area (the display less the panels and docks
// a desktop keeps clear), the window manager's frame round the window (its two sides' widths
// and its title bar and bottom edge together; nothing without a window manager), and the
// display's whole height. Without a window manager, as under Xvfb, the work area is the
// whole display.
struct Room {
    Size work_area;
    Size frame;
    int display_height;
};

// The window's size when no scale is asked for: the largest picture of the mode's shape whose
// height is a whole multiple of the mode's height, that fits the work area with the frame
// round it and is at most nine tenths of the display's height; at least the mode's height.
// With square pixels the width is the same multiple of the mode's width; on the 4:3 area it
// is four thirds of the height, rounded to the nearest pixel. VGA's 640x480 on a 1920x1080
// display is 1280x960.
Size default_size(int mode_width, int mode_height, bool aspect, const Room& room);

// Where the picture goes in an output of this size: as large as fits with its shape, centred,
// the rest left black (letter-box or pillar-box).
Rect picture_rect(Size output, int mode_width, int mode_height, bool aspect);

// Where the picture goes full screen at the display's own resolution: square pixels at the
// largest whole-number scale that fits (1 for a mode of the output's own size), centred, the
// rest black. A mode larger than the output in either direction is fitted as with square
// pixels in picture_rect.
Rect native_rect(Size output, int mode_width, int mode_height);

// The whole-number pre-scale for a picture of this size: in each direction the smallest
// multiple of the mode's size that reaches at least the picture's, so that the smooth step
// only ever shrinks. A picture of a whole multiple of the mode's size needs no smooth step.
// Where the renderer cannot hold so large a texture (largest, 0 for no limit), the largest
// multiple it can hold, and at least 1.
Size prescale(Size picture, int mode_width, int mode_height, Size largest = {0, 0});

// How a screen shows its mode.
struct Showing {
    bool aspect = true;  // a mode of non-square pixels on a 4:3 area; false: square pixels
    bool native = false; // one mode pixel per screen pixel where it fits (native_rect)
};

// Whether a mode is shown on a 4:3 area: with the aspect on, a mode of non-square pixels (xasp
// other than yasp). The adapters' square-pixel modes are 4:3 anyway, and a VGA mode of the
// user's size keeps its own shape.
bool on_four_by_three(bool aspect, int xasp, int yasp);

// Where a mode's picture goes on a screen of this size: native_rect under native, else
// picture_rect, on a 4:3 area where on_four_by_three says so.
Rect picture_area(Size output, int mode_width, int mode_height, int xasp, int yasp,
                  Showing showing);

} // namespace scaling
