// The window's geometry: how large the window is, where the picture sits in it and how it is
// scaled. Pure arithmetic on sizes, so that it can be checked without a display.
//
// With the aspect on, every mode is shown on a 4:3 area, as on the monitors of the time, so a
// mode's non-square pixels come out with their true shape. With it off, pixels are square.
// Scaling is "sharp": a whole-number pre-scale with nearest neighbour, then at most one smooth
// step to the exact size, so one-pixel lines stay crisp and are all equally thick.
#pragma once

namespace sdl::scaling {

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

// The largest scale whose picture is no taller than three quarters of the desktop; at least 1.
int default_scale(int mode_width, int mode_height, bool aspect, int desktop_height);

// Where the picture goes in an output of this size: as large as fits with its shape, centred,
// the rest left black (letter-box or pillar-box).
Rect picture_rect(Size output, int mode_width, int mode_height, bool aspect);

// Where the picture goes full screen at the display's own resolution: square pixels at the
// largest whole-number scale that fits (1 for a mode of the output's own size), centred, the
// rest black. A mode larger than the output in either direction is fitted as with square
// pixels in picture_rect.
Rect native_rect(Size output, int mode_width, int mode_height);

// The whole-number pre-scale for a picture of this size: the largest multiple of the mode's
// size in each direction that still fits, and at least 1.
Size prescale(Size picture, int mode_width, int mode_height);

} // namespace sdl::scaling
