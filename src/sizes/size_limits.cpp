#include "sizes/size_limits.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <limits>

#include "card/layout.h"

namespace size_limits {

namespace {

int64_t highest_of(int bits) {
    return bits == 16 ? std::numeric_limits<int16_t>::max() : std::numeric_limits<int32_t>::max();
}

int64_t lowest_of(int bits) {
    return bits == 16 ? std::numeric_limits<int16_t>::min() : std::numeric_limits<int32_t>::min();
}

// The geometry globals, exact. Divisions truncate toward zero, as the card's do.
struct Card {
    int64_t numcolors, maxx, maxy, scrwidth, scrheight, midx, midy;
    int64_t xasp, yasp, cardwidth, cardheight, charw, charhalfh;
};

struct Field {
    int64_t x1, x2, n;
};

std::string number_text(int64_t number) {
    return std::to_string(number);
}

// The names of the values whose terms come from the card's layout, with its numbers in them;
// made once, since the walks name every value they check.
struct Names {
    std::string aspect_width = "the aspect test's " + number_text(halfdown) + " * scrwidth * xasp";
    std::string aspect_height =
        "the aspect test's " + number_text(halfacross) + " * scrheight * yasp";
    std::string width_numerator = "the card width's " + number_text(halfacross) + " * maxy * yasp";
    std::string width_denominator = number_text(halfdown) + " * xasp";
    std::string height_numerator = "the card height's " + number_text(halfdown) + " * maxx * xasp";
    std::string height_denominator = number_text(halfacross) + " * yasp";
    std::string vertical_grid_first =
        "the vertical grid's first index " + number_text(halfacross) + " * (maxx - cardwidth)";
    std::string horizontal_grid_first =
        "the horizontal grid's first index " + number_text(halfdown) + " * (maxy - cardheight)";
    std::string circle_x = "the large circle's horizontal radius " + number_text(circleradius) +
                           " * cardwidth + " + number_text(halfacross);
    std::string circle_y = "the large circle's vertical radius " + number_text(circleradius) +
                           " * cardheight + " + number_text(halfdown);
    std::string target_x = "a corner target's horizontal radius " + number_text(targetradius) +
                           " * cardwidth + " + number_text(halfacross);
    std::string target_y = "a corner target's vertical radius " + number_text(targetradius) +
                           " * cardheight + " + number_text(halfdown);
};

const Names& names() {
    static const Names made;
    return made;
}

// One pass through the card's computation in wide arithmetic. Every value the card holds in
// 16 or 32 bits goes through bits16 or bits32, which keep the first one out of range; the
// pass goes on with the exact values, so it always ends.
class Walk {
  public:
    std::optional<Overflow> overflow;
    // With watched set, the most that any value of that quantity lies beyond its range
    // (negative when every one lies inside), over the whole walk.
    const char* watched = nullptr;
    int64_t watched_excess = std::numeric_limits<int64_t>::min();

    int64_t bits16(const char* quantity, int64_t value) { return checked(16, quantity, value); }
    int64_t bits32(const char* quantity, int64_t value) { return checked(32, quantity, value); }

    Card fit_card(const Screen& screen);

    // The mapping of a card position num/den: (t * whole - (t - num) * span) / (2 * t) with
    // t = half * den, its terms 32-bit and its result 16-bit.
    int64_t map(int64_t num, int64_t den, int64_t half, int64_t whole, int64_t span) {
        const int64_t t = half * den;
        const int64_t front = bits32("a card mapping's t * screen size", t * whole);
        const int64_t back = bits32("a card mapping's (t - num) * card size", (t - num) * span);
        const int64_t difference = bits32("a card mapping's difference", front - back);
        return bits16("a mapped card position",
                      difference / bits32("a card mapping's 2 * t", 2 * t));
    }
    int64_t cardx(const Card& c, int64_t num, int64_t den) {
        return map(num, den, halfacross, c.scrwidth, c.cardwidth);
    }
    int64_t cardx2(const Card& c, int64_t num, int64_t den) {
        return map(num, den, halfacross, c.maxx, c.cardwidth);
    }
    int64_t cardy(const Card& c, int64_t num, int64_t den) {
        return map(num, den, halfdown, c.scrheight, c.cardheight);
    }
    int64_t cardy2(const Card& c, int64_t num, int64_t den) {
        return map(num, den, halfdown, c.maxy, c.cardheight);
    }

    std::array<Field, gratingcount> grating_fields(const Card& c);

    // Every value of the card in the order it computes them; with until_overflow, only up to
    // the first that leaves its range.
    void follow_card(const Card& c, bool until_overflow);

  private:
    int64_t checked(int bits, const char* quantity, int64_t value) {
        if (!overflow && (value < lowest_of(bits) || value > highest_of(bits)))
            overflow = Overflow{quantity, value, bits};
        if (watched != nullptr && std::strcmp(quantity, watched) == 0)
            watched_excess = std::max(watched_excess,
                                      std::max(value - highest_of(bits), lowest_of(bits) - value));
        return value;
    }

    void follow_frame(const Card& c);
    void follow_strips(const Card& c);
    void follow_bands(const Card& c);
    void follow_centre(const Card& c);
    void follow_clock(const Card& c);
    void follow_grid(const Card& c, bool vertical);
    void follow_grating(const Card& c, const Field& f);
};

void Walk::follow_card(const Card& c, bool until_overflow) {
    for (const auto follow : {&Walk::follow_frame, &Walk::follow_strips, &Walk::follow_bands,
                              &Walk::follow_centre, &Walk::follow_clock}) {
        if (until_overflow && overflow)
            return;
        (this->*follow)(c);
    }
}

Card Walk::fit_card(const Screen& screen) {
    Card card{};
    card.numcolors = screen.colours;
    card.maxx = bits16("the largest x maxx", int64_t{screen.width} - 1);
    card.scrwidth = bits16("the screen's width scrwidth = maxx + 1", card.maxx + 1);
    card.midx = card.scrwidth / 2;
    card.maxy = bits16("the largest y maxy", int64_t{screen.height} - 1);
    card.scrheight = bits16("the screen's height scrheight = maxy + 1", card.maxy + 1);
    card.midy = card.scrheight / 2;
    card.xasp = screen.xasp;
    card.yasp = screen.yasp;
    const Names& n = names();
    const int64_t a = bits32(n.aspect_width.c_str(), halfdown * card.scrwidth * card.xasp);
    const int64_t b = bits32(n.aspect_height.c_str(), halfacross * card.scrheight * card.yasp);
    if (a >= b) {
        card.cardheight = card.maxy;
        const int64_t num = bits32(n.width_numerator.c_str(), halfacross * card.maxy * card.yasp);
        card.cardwidth =
            bits16("cardwidth", num / bits32(n.width_denominator.c_str(), halfdown * card.xasp));
    } else {
        card.cardwidth = card.maxx;
        const int64_t num = bits32(n.height_numerator.c_str(), halfdown * card.maxx * card.xasp);
        card.cardheight = bits16(
            "cardheight", num / bits32(n.height_denominator.c_str(), halfacross * card.yasp));
    }
    const int64_t textscale =
        std::clamp<int64_t>(std::min(card.cardheight / (unitsdown * textunitheight),
                                     card.cardwidth / (unitsacross * textunitwidth)),
                            1, maxtextscale);
    card.charw = charcell * textscale;
    card.charhalfh = charcell / 2 * textscale;
    return card;
}

// The grid's index k runs from its first value to the first line beyond the screen; the
// mapping grows with k, so the two ends hold the extreme values. Line k lies near the
// screen's centre plus (k - half) units of span / (2 * half) pixels, which finds the last one
// in a few steps.
void Walk::follow_grid(const Card& c, bool vertical) {
    const int64_t half = vertical ? halfacross : halfdown;
    const int64_t last = vertical ? c.maxx : c.maxy;
    const int64_t span = vertical ? c.cardwidth : c.cardheight;
    const int64_t centre = vertical ? c.midx : c.midy;
    const auto line_at = [&](int64_t k) { return vertical ? cardx(c, k, 1) : cardy(c, k, 1); };
    const int64_t margin = vertical ? bits16("maxx - cardwidth", c.maxx - c.cardwidth)
                                    : bits16("maxy - cardheight", c.maxy - c.cardheight);
    const int64_t product = vertical
                                ? bits16(names().vertical_grid_first.c_str(), halfacross * margin)
                                : bits16(names().horizontal_grid_first.c_str(), halfdown * margin);
    const int64_t first = -(product / span);
    line_at(first);
    int64_t k = std::max(first, half + (last - centre) * 2 * half / span);
    while (k > first && line_at(k - 1) > last)
        --k;
    while (line_at(k) <= last)
        ++k;
    bits16("the grid's last index", k);
}

void Walk::follow_frame(const Card& c) {
    bits16(names().circle_x.c_str(), circleradius * c.cardwidth + halfacross);
    bits16(names().circle_y.c_str(), circleradius * c.cardheight + halfdown);
    follow_grid(c, true);
    follow_grid(c, false);
}

// The fields of the grating strip in the order the strip draws them, each from beside its
// label to its other bound (or the screen's edge), as the strip lays them out: the grating
// begins charw + 2 columns right of a left label's bound and ends charw + 2 columns left of a
// right label's bound.
std::array<Field, gratingcount> Walk::grating_fields(const Card& c) {
    std::array<Field, gratingcount> fields{};
    for (int i = 0; i < gratingcount; ++i) {
        const gratingfield& g = gratingfields[i];
        const cardposition& left = gratingbounds[g.field];
        const cardposition& right = gratingbounds[g.field + 1];
        if (g.labelside == labelleft)
            fields[i] = {cardx(c, left.num, left.den) + c.charw + 2,
                         g.field == gratingcount - 1 ? c.maxx : cardx2(c, right.num, right.den),
                         g.cycles};
        else
            fields[i] = {g.field == 0 ? 0 : cardx(c, left.num, left.den),
                         cardx2(c, right.num, right.den) - c.charw - 2, g.cycles};
    }
    return fields;
}

void Walk::follow_grating(const Card& c, const Field& f) {
    const int64_t cells =
        bits32("a grating's width in cells (x2 - x1) * n * 110", (f.x2 - f.x1) * f.n * 110);
    const int64_t count = bits16("a grating's count of cells", cells / c.cardwidth);
    const int64_t d = 220 * f.n;
    // The last stripe, the largest odd number below count, has the largest terms.
    const int64_t s = count % 2 == 0 ? count - 1 : count - 2;
    if (s < 1)
        return;
    const int64_t start = bits32("a grating stripe's x1 * d", f.x1 * d);
    bits32("a grating stripe's right edge x1 * d + (2s + 2) * cardwidth",
           start + (2 * s + 2) * c.cardwidth);
    bits32("a grating stripe's left edge x1 * d + (2s + 1) * cardwidth + d - 1",
           start + (2 * s + 1) * c.cardwidth + d - 1);
}

void Walk::follow_strips(const Card& c) {
    const int64_t top = cardy(c, gratingrow, 1);
    const int64_t bottom = cardy2(c, gratingrow + 1, 1);
    bits16("the grating labels' row top + bottom + 1", top + bottom + 1);
    for (const Field& f : grating_fields(c))
        follow_grating(c, f);
}

void Walk::follow_bands(const Card& c) {
    bits16("the card's left edge scrwidth - cardwidth", c.scrwidth - c.cardwidth);
    bits16("the card's right edge maxx + cardwidth", c.maxx + c.cardwidth);
    // The palette ramp's positions in 256ths hold the mapping's largest terms.
    cardx(c, rampleft * rampunit, rampunit);
    cardx2(c, rampbarwidth * rampbars + rampleft * rampunit, rampunit);
}

void Walk::follow_centre(const Card& c) {
    const int64_t h = c.numcolors / 2;
    cardx(c, stepsleft * h, h);
    cardx2(c, stepsspan * h + stepsleft * h, h);
    bits16(names().target_x.c_str(), targetradius * c.cardwidth + halfacross);
    bits16(names().target_y.c_str(), targetradius * c.cardheight + halfdown);
    // A target's gratings depend on its column alone: each column is followed once.
    for (int i = 0; i < targetcount; ++i) {
        const int16_t col = cornertargets[i].col;
        if (std::any_of(cornertargets, cornertargets + i,
                        [col](const targetplace& t) { return t.col == col; }))
            continue;
        const int64_t left = cardx(c, col - 1, 1);
        follow_grating(c, Field{left, cardx2(c, col + 1, 1), targetupper});
        follow_grating(c, Field{left, cardx2(c, col + 1, 1), targetlower});
    }
}

void Walk::follow_clock(const Card& c) {
    const int64_t y1 = cardy(c, clockrow, 1) + 1;
    const int64_t y2 = cardy2(c, clockrow + 1, 1) - 1;
    bits16("the clock digits' row y1 + y2 + 1", y1 + y2 + 1);
}

std::string size_text(int width, int height) {
    return std::to_string(width) + "x" + std::to_string(height);
}

// How far the values of one quantity lie beyond their range at most, on a screen; the walk
// goes through every value, not only up to the first that leaves its range.
int64_t excess_of(const Screen& screen, const std::string& quantity) {
    Walk walk;
    walk.watched = quantity.c_str();
    const Card card = walk.fit_card(screen);
    if (card.cardwidth >= 1 && card.cardheight >= 1)
        walk.follow_card(card, false);
    return walk.watched_excess;
}

// The card's needs on a small screen, in the order they are tested: a character cell in each
// card unit, the corner targets' labels on the screen, no empty grating field.
constexpr int need_count = 3;

struct Need {
    int64_t deficit = 0; // how far the screen falls short, in pixels: positive while it fails
    std::string reason;  // what fails, when it does
};

Need need_of(Walk& walk, const Card& card, int need) {
    const int64_t cell = card.charw;
    Need n;
    if (need == 0) {
        n.deficit =
            std::max(unitsacross * cell - card.cardwidth, unitsdown * cell - card.cardheight);
        if (n.deficit > 0)
            n.reason = "a card unit must hold a character cell of " + number_text(cell) + " by " +
                       number_text(cell) + " pixels, but the card would be " +
                       number_text(card.cardwidth) + " by " + number_text(card.cardheight) +
                       " pixels, its units " + number_text(card.cardwidth / unitsacross) + " by " +
                       number_text(card.cardheight / unitsdown);
    } else if (need == 1) {
        // A target's labels begin charw + 1 columns left of its square.
        n.deficit = std::numeric_limits<int64_t>::min();
        for (const targetplace& t : cornertargets)
            n.deficit = std::max(n.deficit, cell + 1 - walk.cardx(card, t.col - 1, 1));
        if (n.deficit > 0)
            n.reason = "the corner targets' labels would begin left of the screen";
    } else {
        n.deficit = std::numeric_limits<int64_t>::min();
        for (const Field& f : walk.grating_fields(card))
            n.deficit = std::max(n.deficit, f.x1 - f.x2 + 1);
        if (n.deficit > 0)
            n.reason = "a grating field would be empty";
    }
    return n;
}

int64_t deficit_at(const Screen& screen, int need) {
    Walk walk;
    const Card card = walk.fit_card(screen);
    return need_of(walk, card, need).deficit;
}

// -1 when the amount shrinks with the side, +1 when it grows or stays: an amount that stays
// is one that the other side fixes (a card as wide as the screen's height allows), which
// only a shorter side brings back into range.
template <typename Amount> int growth(int side, Amount amount) {
    const int64_t here = amount(side);
    const int64_t further = side < largest_side ? amount(side + 1) : here + 1;
    if (further != here)
        return further > here ? +1 : -1;
    const int64_t nearer = side > 1 ? amount(side - 1) : here;
    return nearer > here ? -1 : +1;
}

// The accepted sides lie beyond a refused side (+1) or before it (-1). Each of the card's
// values and needs moves one way along a side: a value out of its range, or a need that
// fails, gets worse on one side and better on the other. So the first one that fails, looked
// at one side further, tells which way the accepted sides lie; were two to fail in opposite
// directions, no side would be accepted at all.
template <typename ScreenAt> int towards_accepted(ScreenAt screen_at, int side) {
    if (const std::optional<Overflow> overflow = first_overflow(screen_at(side)))
        return -growth(side, [&](int at) { return excess_of(screen_at(at), overflow->quantity); });
    for (int need = 0; need < need_count; ++need)
        if (deficit_at(screen_at(side), need) > 0)
            return -growth(side, [&](int at) { return deficit_at(screen_at(at), need); });
    return +1;
}

// The sides accepted with the other side fixed: they form one unbroken range, so a search
// that halves the sides left to look at, going the way towards_accepted points, finds one of
// them, and halving on either side of it finds the range's ends.
template <typename ScreenAt> std::optional<Range> accepted_range(ScreenAt screen_at) {
    const auto accepts = [&](int side) {
        const Screen screen = screen_at(side);
        return !first_shortfall(screen) && !first_overflow(screen);
    };
    int low = 1;
    int high = largest_side;
    int inside = 0;
    while (low <= high && inside == 0) {
        const int middle = low + (high - low) / 2;
        if (accepts(middle))
            inside = middle;
        else if (towards_accepted(screen_at, middle) > 0)
            low = middle + 1;
        else
            high = middle - 1;
    }
    if (inside == 0)
        return std::nullopt;
    // The lowest: refused below it, accepted from it up to inside.
    int refused = 0;
    int taken = inside;
    while (taken - refused > 1) {
        const int middle = refused + (taken - refused) / 2;
        (accepts(middle) ? taken : refused) = middle;
    }
    Range range{taken, inside};
    // The highest: accepted from inside up to it, refused beyond.
    taken = inside;
    refused = largest_side + 1;
    while (refused - taken > 1) {
        const int middle = taken + (refused - taken) / 2;
        (accepts(middle) ? taken : refused) = middle;
    }
    range.highest = taken;
    return range;
}

} // namespace

std::optional<Overflow> first_overflow(const Screen& screen) {
    Walk walk;
    const Card card = walk.fit_card(screen);
    // Below one pixel the card's divisions fail; that is a screen too small, not a wrap.
    if (card.cardwidth >= 1 && card.cardheight >= 1)
        walk.follow_card(card, true);
    return walk.overflow;
}

std::optional<std::string> first_shortfall(const Screen& screen) {
    Walk walk;
    const Card card = walk.fit_card(screen);
    if (walk.overflow)
        return std::nullopt; // too large, not too small
    for (int need = 0; need < need_count; ++need)
        if (Need n = need_of(walk, card, need); n.deficit > 0)
            return n.reason;
    return std::nullopt;
}

Screen square_screen(int width, int height) {
    return Screen{width, height, 256, 10000, 10000};
}

bool accepted(int width, int height) {
    const Screen screen = square_screen(width, height);
    return !first_shortfall(screen) && !first_overflow(screen);
}

std::optional<Range> accepted_widths(int height) {
    return accepted_range([height](int width) { return square_screen(width, height); });
}

std::optional<Range> accepted_heights(int width) {
    return accepted_range([width](int height) { return square_screen(width, height); });
}

CardSize card_size(int width, int height) {
    Walk walk;
    const Card card = walk.fit_card(square_screen(width, height));
    return CardSize{static_cast<int>(card.cardwidth), static_cast<int>(card.cardheight)};
}

namespace {

// Each search starts from a square screen of 1080 pixels, which the card fits with room on
// every side, and takes the next from the edges the last one found.
Figures find_figures() {
    Figures f{};
    const Range heights_1080 = *accepted_heights(1080);
    const Range widths_1080 = *accepted_widths(1080);
    f.widest_at_1080 = widths_1080.highest;
    f.widest_at_2160 = accepted_widths(2160)->highest;
    f.wide_margin = f.widest_at_1080 - card_size(f.widest_at_1080, 1080).width;
    // The tallest screen 1080 wide is one where the card is as wide as the screen.
    f.narrow_widest = accepted_widths(heights_1080.highest)->highest;
    const int tallest_narrow = accepted_heights(f.narrow_widest)->highest;
    f.tall_margin = tallest_narrow - card_size(f.narrow_widest, tallest_narrow).height;
    // One pixel wider than any screen the card fills across, the card fills the height.
    f.tallest = accepted_heights(f.narrow_widest + 1)->highest;
    f.widest_at_tallest = accepted_widths(f.tallest)->highest;
    f.smallest_height = heights_1080.lowest;
    f.smallest_width = accepted_widths(f.smallest_height)->lowest;
    f.step_width = widths_1080.lowest;
    f.step_height = accepted_heights(f.step_width - 1)->highest + 1;
    return f;
}

} // namespace

// The searches try every side up to largest_side; they run once, when first asked.
Figures figures() {
    static const Figures found = find_figures();
    return found;
}

std::string refusal(int width, int height) {
    const Screen screen = square_screen(width, height);
    std::string text;
    if (const std::optional<Overflow> overflow = first_overflow(screen)) {
        text = size_text(width, height) + " is too large for the card's " +
               std::to_string(overflow->bits) + "-bit arithmetic: " + overflow->quantity +
               " would be " + std::to_string(overflow->value) + ", beyond " +
               std::to_string(overflow->value < 0 ? lowest_of(overflow->bits)
                                                  : highest_of(overflow->bits));
    } else if (const std::optional<std::string> shortfall = first_shortfall(screen)) {
        text = size_text(width, height) + " is too small for the card: " + *shortfall;
    } else {
        return {};
    }
    std::string hints;
    if (const std::optional<Range> widths = accepted_widths(height))
        hints += "at height " + std::to_string(height) + " the width can be " +
                 std::to_string(widths->lowest) + " to " + std::to_string(widths->highest);
    if (const std::optional<Range> heights = accepted_heights(width))
        hints += std::string(hints.empty() ? "" : ", ") + "at width " + std::to_string(width) +
                 " the height can be " + std::to_string(heights->lowest) + " to " +
                 std::to_string(heights->highest);
    return text + "; " + (hints.empty() ? "see crtcard(1) for the sizes that work" : hints);
}

} // namespace size_limits
