// The screen sizes at which the card can be drawn truly. The card's integers are 16-bit and a
// few of its products 32-bit, so beyond some size one of them would wrap and the picture would
// be wrong; below some size its text no longer fits its card units. These functions follow
// the card's size-dependent values through the card's own computation in wide arithmetic, for
// a screen of a given size, colour count and pixel aspect, and report the first one that
// leaves its range. They read the card's units, text cell and the places of its gratings from
// card/layout.h, as the card does. Where many values share one formula (the mapped positions,
// the grid's lines, the grating stripes) the ones with the largest terms stand for the rest.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace size_limits {

struct Screen {
    int width = 0;
    int height = 0;
    int colours = 256;
    int xasp = 10000; // a pixel's width is to its height as xasp is to yasp
    int yasp = 10000;
};

// A value of the card that leaves the range of its integer type.
struct Overflow {
    std::string quantity; // the value in the card's own terms, e.g. "8 * cardwidth + 11"
    int64_t value = 0;    // its exact value
    int bits = 16;        // 16 or 32: the width the card computes it in
};

// The first value, in the order the card computes them, that leaves its range; none when
// every one fits.
std::optional<Overflow> first_overflow(const Screen& screen);

// Why the card does not fit a screen this small (a card unit must hold a character cell, the
// corner targets' labels must lie on the screen, every grating field must be at least one
// pixel wide); none when it fits.
std::optional<std::string> first_shortfall(const Screen& screen);

// A screen of square pixels and 256 colours, the VGA mode of the user's size.
Screen square_screen(int width, int height);

bool accepted(int width, int height);

// The message that refuses a size of square pixels, naming the value that breaks and the
// widths that work at that height (or the heights at that width); empty when accepted.
std::string refusal(int width, int height);

// Every width, or every height, accepted with the other side fixed, up to largest_side: the
// accepted ones form one unbroken range, whose ends are found by halving (a few dozen walks
// through the card's values, not one for each side).
struct Range {
    int lowest = 0;
    int highest = 0;
};
constexpr int largest_side = 32768; // the card's coordinates are 16-bit: maxx at most 32767
std::optional<Range> accepted_widths(int height);
std::optional<Range> accepted_heights(int width);

// The card's size in pixels on a screen of square pixels (its span from edge to edge).
struct CardSize {
    int width = 0;
    int height = 0;
};
CardSize card_size(int width, int height);

// The limits as the manual page describes them, each found by the searches above.
struct Figures {
    int tallest;           // the tallest screen on which the card is as high as the screen
    int widest_at_tallest; // and the widest screen at that height
    int widest_at_1080;
    int widest_at_2160;
    int wide_margin;    // how many pixels a screen can be wider than the card
    int narrow_widest;  // the widest screen on which the card is as wide as the screen
    int tall_margin;    // how many pixels a screen can be higher than the card
    int smallest_width; // the smallest size, width by height
    int smallest_height;
    int step_height; // from this height on the smallest width is step_width
    int step_width;
};
// Found once, when first asked, by searches that take a good part of a second.
Figures figures();

} // namespace size_limits
