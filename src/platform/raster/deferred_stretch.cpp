// The method chosen for each stretch of rows that the same waiting rectangles cross, and its
// drawing: one block, the first row (or the first eight) drawn and copied down, or every row
// drawn from groups of parts of one kind. The sweep down the rows is in deferred_fills.cpp.
#include <algorithm>
#include <bit>
#include <climits>
#include <cstring>
#include <span>

#include "platform/raster/deferred_fills.h"
#include "platform/raster/span.h"

namespace raster {

namespace {

// From this size a block of whole rows is worth starting a string move for.
constexpr size_t long_block = 16384;

} // namespace

// Groups the visible rectangles' parts of a row by kind.
void DeferredFills::find_groups(size_t first) {
    // The grid's rows between two lines across it are crossed by the same rectangles, stretch
    // after stretch: their groups are kept, and comparing the numbers is one pass where
    // grouping again is one pass plus a store per part.
    const auto visible = std::span(active_).subspan(first);
    if (std::equal(visible.begin(), visible.end(), grouped_.begin(), grouped_.end()))
        return;
    grouped_.assign(visible.begin(), visible.end());
    pixel_columns_.clear();
    spans_.clear();
    patterned_.clear();
    groups_.clear();
    for (size_t k = first; k < active_.size(); ++k) {
        const Rect& rect = rects_[active_[k]];
        const auto count = static_cast<uint32_t>(rect.right - rect.left + 1);
        Kind kind;
        uint8_t colour = 0;
        uint32_t index;
        if (rect.uniform < 0) {
            kind = Kind::patterned;
            index = static_cast<uint32_t>(patterned_.size());
            patterned_.push_back(&rect);
        } else if (count == 1) {
            kind = Kind::pixels;
            colour = static_cast<uint8_t>(rect.uniform);
            index = static_cast<uint32_t>(pixel_columns_.size());
            pixel_columns_.push_back(static_cast<uint32_t>(rect.left));
        } else {
            kind = count <= short_run_limit ? Kind::short_spans : Kind::long_spans;
            index = static_cast<uint32_t>(spans_.size());
            spans_.push_back({static_cast<uint32_t>(rect.left), count,
                              repeated(static_cast<uint8_t>(rect.uniform))});
        }
        if (!groups_.empty() && groups_.back().kind == kind && groups_.back().colour == colour)
            groups_.back().end = index + 1;
        else
            groups_.push_back({kind, colour, index, index + 1});
    }
}

// Rows top..bottom as the active rectangles paint them, one group after another, each group
// down all the rows before the next: every pixel still gets its writes in drawing order, so
// the pixels are those of visiting every group on every row. Each group is then one tight
// loop down the rows, which measures faster than visiting the groups row by row. The tables
// are read through local pointers: a pixel is stored through a uint8_t pointer, which the
// compiler must assume may alias the vectors' own bounds, and would read them again after
// every store.
void DeferredFills::draw_groups(Surface& surface, int top, int bottom) const {
    const uint32_t* const columns = pixel_columns_.data();
    const Span* const spans = spans_.data();
    const auto down_the_rows = [&](auto paint_row) {
        for (int y = top; y <= bottom; ++y)
            paint_row(surface.row(y), y);
    };
    for (const Group group : groups_) {
        const uint32_t begin = group.begin, end = group.end;
        switch (group.kind) {
        case Kind::pixels:
            down_the_rows([&](uint8_t* row, int) {
                for (const uint32_t *x = columns + begin, *last = columns + end; x != last; ++x)
                    row[*x] = group.colour;
            });
            break;
        case Kind::short_spans:
            down_the_rows([&](uint8_t* row, int) {
                for (const Span *p = spans + begin, *last = spans + end; p != last; ++p)
                    store_short_run(row + p->left, p->count, p->colours);
            });
            break;
        case Kind::long_spans:
            down_the_rows([&](uint8_t* row, int) {
                for (const Span *p = spans + begin, *last = spans + end; p != last; ++p)
                    store_run(row + p->left, p->count, p->colours);
            });
            break;
        case Kind::patterned:
            down_the_rows([&](uint8_t*, int y) {
                for (uint32_t i = begin; i < end; ++i) {
                    const Rect& rect = *patterned_[i];
                    write_span(surface, y, rect.left, rect.right, rect.fill);
                }
            });
            break;
        }
    }
}

// The columns that the visible rectangles cover, as the fewest runs: marked on a bit per
// column, then read off it a word at a time, without sorting the rectangles.
void DeferredFills::find_runs(size_t first, int width) {
    const auto words = static_cast<size_t>(width + 63) / 64;
    columns_.assign(words, 0);
    uint64_t* const columns = columns_.data();
    for (size_t k = first; k < active_.size(); ++k) {
        const Rect& rect = rects_[active_[k]];
        const auto left = static_cast<unsigned>(rect.left);
        const auto right = static_cast<unsigned>(rect.right);
        // The bits from left in its word, and those up to right in its own.
        const uint64_t from_left = ~uint64_t{0} << (left % 64);
        const uint64_t to_right = ~uint64_t{0} >> (63 - right % 64);
        const size_t first_word = left / 64, last_word = right / 64;
        if (first_word == last_word) {
            columns[first_word] |= from_left & to_right;
        } else {
            columns[first_word] |= from_left;
            for (size_t word = first_word + 1; word < last_word; ++word)
                columns[word] = ~uint64_t{0};
            columns[last_word] |= to_right;
        }
    }
    runs_.clear();
    int x = 0;
    while (x < width) {
        // The next set column from x, then the next clear one after it.
        size_t word = static_cast<size_t>(x / 64);
        uint64_t bits = columns_[word] & (~uint64_t{0} << (x % 64));
        while (bits == 0 && ++word < words)
            bits = columns_[word];
        if (bits == 0)
            break;
        const int left = static_cast<int>(word * 64) + std::countr_zero(bits);
        bits = ~columns_[word] & (~uint64_t{0} << (left % 64));
        while (bits == 0 && ++word < words)
            bits = ~columns_[word];
        const int end = bits == 0 ? width : static_cast<int>(word * 64) + std::countr_zero(bits);
        runs_.push_back({left, std::min(end, width) - 1});
        x = end;
    }
}

void DeferredFills::copy_runs(uint8_t* row, const uint8_t* from) const {
    for (const Run& run : runs_)
        copy_run(row + run.left, from + run.left, static_cast<size_t>(run.right - run.left) + 1);
}

// The active rectangles that a later one hides on these rows, and what the others are like,
// in one pass. Every fill is opaque, so one that spans the columns of all those before it (a
// strip across the grid) leaves nothing of them to draw; the others decide whether the rows
// can be copied: whether all are uniform, and how many touch or overlap one drawn before
// them (lines apart from each other, the grid, gain nothing from copying; bars side by side
// do).
DeferredFills::Survey DeferredFills::survey() const {
    Survey survey{0, true, 0};
    int hull_left = INT_MAX, hull_right = INT_MIN;
    for (size_t k = 0; k < active_.size(); ++k) {
        const Rect& rect = rects_[active_[k]];
        // Selects rather than branches: which rectangle hides the others follows no pattern
        // the branch predictor could learn.
        const bool spans = (rect.left <= hull_left) & (rect.right >= hull_right);
        const bool touches = (rect.left <= hull_right + 1) & (rect.right >= hull_left - 1);
        const bool uniform = rect.uniform >= 0;
        survey.hidden = spans ? k : survey.hidden;
        survey.touching = spans ? 0 : survey.touching + touches;
        survey.all_uniform = spans ? uniform : survey.all_uniform && uniform;
        hull_left = std::min(hull_left, rect.left);
        hull_right = std::max(hull_right, rect.right);
    }
    return survey;
}

// The first row of a stretch that is copied down, straight from the active rectangles: one
// row gains nothing from grouping them first.
void DeferredFills::draw_row(Surface& surface, size_t first, int y) const {
    uint8_t* const row = surface.row(y);
    const Rect* const rects = rects_.data();
    for (const uint32_t *number = active_.data() + first, *last = active_.data() + active_.size();
         number != last; ++number) {
        const Rect& rect = rects[*number];
        store_run(row + rect.left, static_cast<size_t>(rect.right - rect.left) + 1,
                  repeated(static_cast<uint8_t>(rect.uniform)));
    }
}

// The survey of the active rectangles, found again only where it can differ from the one
// kept. The newest one drawn across the whole width hides all the others, and a line across
// the grid is just that: then nothing else needs looking at. The rows after it are crossed by
// the rectangles that were active before it, whose survey is the one kept.
DeferredFills::Survey DeferredFills::active_survey(int width) {
    const Rect& newest = rects_[active_.back()];
    if (newest.left == 0 && newest.right == width - 1)
        return {active_.size() - 1, newest.uniform >= 0, 0};
    if (!std::equal(active_.begin(), active_.end(), surveyed_.begin(), surveyed_.end())) {
        surveyed_.assign(active_.begin(), active_.end());
        kept_survey_ = survey();
    }
    return kept_survey_;
}

void DeferredFills::draw_stretch(Surface& surface, int top, int bottom) {
    const Survey survey = active_survey(surface.width);
    const size_t first = survey.hidden;
    const size_t visible = active_.size() - first;
    const Rect& lowest = rects_[active_[first]];
    if (visible == 1 && lowest.uniform >= 0 && lowest.left == 0 &&
        lowest.right == surface.width - 1) {
        // Whole rows of one colour (a strip across the grid): one block.
        write_rect(surface, 0, top, lowest.right, bottom, lowest.fill, lowest.uniform);
        return;
    }
    const int period = survey.all_uniform ? 1 : 8;
    // Rows are copied where the rectangles lie side by side or on top of each other, and
    // their columns make at most half as many runs as there are rectangles to draw.
    bool copying = bottom - top >= period && 2 * survey.touching >= visible;
    if (copying) {
        find_runs(first, surface.width);
        copying = 2 * runs_.size() <= visible;
    }
    const int drawn_bottom = copying ? top + period - 1 : bottom;
    if (copying && period == 1) {
        draw_row(surface, first, top);
    } else {
        find_groups(first);
        draw_groups(surface, top, drawn_bottom);
    }
    const size_t width = static_cast<size_t>(surface.width);
    const size_t repeated_bytes = static_cast<size_t>(bottom - drawn_bottom) * width;
    if (copying && runs_.size() == 1 && runs_.front().left == 0 &&
        runs_.front().right == surface.width - 1 && repeated_bytes >= long_block) {
        repeat_rows(surface.row(drawn_bottom + 1), static_cast<size_t>(period) * width,
                    repeated_bytes);
        return;
    }
    // Each row copies one of the rows drawn first rather than the row just written, which
    // measured a little faster.
    for (int y = drawn_bottom + 1; y <= bottom; ++y)
        copy_runs(surface.row(y), surface.row(top + (y - top) % period));
}

} // namespace raster
