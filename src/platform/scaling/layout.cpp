/*
 * Works out a picture's size and place in whole numbers. The functions keep no state, so a result
 * depends on the arguments alone. Most start from a shape, 4:3 or the mode's own, and derive one
 * side from the other by rounded division. picture_area chooses between native_rect and
 * picture_rect, and native_rect itself falls back on picture_rect when not even scale 1 fits.
 */
#include "platform/scaling/layout.h"

#include <algorithm>
#include <cstdint>

namespace scaling {

namespace {

// The picture's shape as width to height.
Size shape(int mode_width, int mode_height, bool aspect) {
    if (aspect)
        return {4, 3};
    return {mode_width, mode_height};
}

// a * b / c, rounded to the nearest whole number.
int scale_rounded(int a, int b, int c) {
    // Adding half of c rounds to nearest for values from zero up: 800 * 4 / 3 gives (3200 + 1) / 3
    // = 1067. c must not be zero.
    return static_cast<int>((int64_t{a} * b + c / 2) / c);
}

} // namespace

Size picture_size(int mode_width, int mode_height, bool aspect, int scale) {
    const Size ratio = shape(mode_width, mode_height, aspect);
    const int width = mode_width * scale;
    return {width, scale_rounded(width, ratio.height, ratio.width)};
}

Size default_size(int mode_width, int mode_height, bool aspect, const Room& room) {
    const auto size_at = [&](int multiple) {
        const int height = mode_height * multiple;
        if (!aspect)
            return Size{mode_width * multiple, height};
        return Size{scale_rounded(height, 4, 3), height};
    };
    const auto fits = [&](Size size) {
        return int64_t{size.width} + room.frame.width <= room.work_area.width &&
               int64_t{size.height} + room.frame.height <= room.work_area.height &&
               int64_t{size.height} * 10 <= int64_t{room.display_height} * 9;
    };
    // Multiple 1 is taken untested, so a mode too large for the room still gets a size. A mode
    // height of zero must not enter the loop: on the 4:3 area its size would stay 0x0 and fit for
    // ever.
    int multiple = 1;
    while (mode_height > 0 && fits(size_at(multiple + 1)))
        ++multiple;
    return size_at(multiple);
}

Rect picture_rect(Size output, int mode_width, int mode_height, bool aspect) {
    const Size ratio = shape(mode_width, mode_height, aspect);
    Size picture{};
    // Cross-multiplied comparison of the two shapes, without fractions. For 4:3 in 1920x1080, 5760
    // exceeds 4320, so the height binds and the picture is 1440x1080 at x 240.
    if (int64_t{output.width} * ratio.height <= int64_t{output.height} * ratio.width) {
        picture = {output.width, scale_rounded(output.width, ratio.height, ratio.width)};
    } else {
        picture = {scale_rounded(output.height, ratio.width, ratio.height), output.height};
    }
    // A very thin output can round a side to 0, hence the lower bound of 1. The inner max keeps
    // the upper bound from falling below it, which std::clamp requires.
    picture.width = std::clamp(picture.width, 1, std::max(output.width, 1));
    picture.height = std::clamp(picture.height, 1, std::max(output.height, 1));
    return {(output.width - picture.width) / 2, (output.height - picture.height) / 2, picture.width,
            picture.height};
}

Rect native_rect(Size output, int mode_width, int mode_height) {
    const int scale =
        std::min(output.width / std::max(mode_width, 1), output.height / std::max(mode_height, 1));
    if (scale < 1)
        return picture_rect(output, mode_width, mode_height, false);
    const int width = mode_width * scale;
    const int height = mode_height * scale;
    return {(output.width - width) / 2, (output.height - height) / 2, width, height};
}

Size prescale(Size picture, int mode_width, int mode_height, Size largest) {
    // The smallest multiple of mode that reaches wanted, within limit (0: none).
    const auto factor = [](int wanted, int mode, int limit) {
        mode = std::max(mode, 1);
        // Division rounded up: 1067 wanted from 320 gives 1386 / 320 = 4. A mode larger than the
        // limit makes limit / mode zero, which the last max lifts to 1.
        int multiple = std::max(1, (wanted + mode - 1) / mode);
        if (limit > 0)
            multiple = std::min(multiple, limit / mode);
        return std::max(multiple, 1);
    };
    return {factor(picture.width, mode_width, largest.width),
            factor(picture.height, mode_height, largest.height)};
}

bool on_four_by_three(bool aspect, int xasp, int yasp) {
    return aspect && xasp != yasp;
}

Rect picture_area(Size output, int mode_width, int mode_height, int xasp, int yasp,
                  Showing showing) {
    if (showing.native)
        return native_rect(output, mode_width, mode_height);
    return picture_rect(output, mode_width, mode_height,
                        on_four_by_three(showing.aspect, xasp, yasp));
}

} // namespace scaling
