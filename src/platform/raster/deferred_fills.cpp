#include "platform/raster/deferred_fills.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstring>
#include <span>

#include <unistd.h>

#include "platform/raster/span.h"

namespace raster {

namespace {

// Copies count bytes of a row; short runs (a narrow bar, a pixel) with two overlapping loads
// and stores rather than a call.
inline void copy_run(uint8_t* out, const uint8_t* in, size_t count) {
    if (count > 256) {
        std::memcpy(out, in, count);
    } else if (count > short_run_limit) {
        // Sixteen bytes at a time, the last block overlapping the one before: no call.
        struct Block {
            uint8_t bytes[16];
        };
        Block block;
        for (size_t at = 0; at + 16 < count; at += 16) {
            std::memcpy(&block, in + at, 16);
            std::memcpy(out + at, &block, 16);
        }
        std::memcpy(&block, in + count - 16, 16);
        std::memcpy(out + count - 16, &block, 16);
    } else if (count >= 8) {
        uint64_t first, last;
        std::memcpy(&first, in, 8);
        std::memcpy(&last, in + count - 8, 8);
        std::memcpy(out, &first, 8);
        std::memcpy(out + count - 8, &last, 8);
    } else {
        for (size_t i = 0; i < count; ++i)
            out[i] = in[i];
    }
}

// Rows that repeat, all the way down, the rows a distance above them, as one forward copy of
// count bytes. A string move copies byte after byte in order, so a source that overlaps the
// destination repeats itself; with fast string moves a long block is written at the speed of
// memset, where a copy per row waits on every cache line that it fetches.
inline void repeat_rows(uint8_t* out, size_t distance, size_t count) {
#if defined(__x86_64__)
    const uint8_t* in = out - distance;
    asm volatile("rep movsb" : "+D"(out), "+S"(in), "+c"(count) : : "memory");
#else
    for (size_t at = 0; at < count; at += distance)
        std::memcpy(out + at, out + at - distance, std::min(distance, count - at));
#endif
}

// From this size a block of whole rows is worth starting a string move for.
constexpr size_t long_block = 16384;

} // namespace

size_t DeferredFills::second_level_cache_bytes() {
    static const size_t bytes = [] {
        const long reported = sysconf(_SC_LEVEL2_CACHE_SIZE);
        return reported > 0 ? static_cast<size_t>(reported) : size_t{512} << 10;
    }();
    return bytes;
}

void DeferredFills::add(Surface& surface, int x1, int y1, int x2, int y2, const FillStyle& fill) {
    const ClippedBox box = clip_box(surface, x1, y1, x2, y2);
    if (box.empty())
        return;
    const int uniform = uniform_colour(fill);
    if (rects_.empty() && uniform >= 0 && box.left == 0 && box.right == surface.width - 1) {
        // Whole rows of one colour with nothing waiting under them (the background, a black
        // strip): written at once as one block, the fastest way to write memory.
        write_rect(surface, box.left, box.top, box.right, box.bottom, fill, uniform);
        return;
    }
    if (rects_.size() == most_waiting)
        draw(surface);
    // Field by field: a rectangle built whole on the stack first would be copied out with
    // wide loads that overlap its narrow stores, a stall of many cycles on every call.
    Rect& rect = rects_.emplace_back();
    rect.left = box.left;
    rect.top = box.top;
    rect.right = box.right;
    rect.bottom = box.bottom;
    rect.fill = fill;
    rect.uniform = uniform;
}

// Groups the visible rectangles' parts of a row by kind.
void DeferredFills::find_groups(size_t first) {
    // The grid's rows between two lines across it are crossed by the same rectangles, stretch
    // after stretch: their groups are kept, since comparing costs less than storing them again.
    const auto visible = std::span(active_).subspan(first);
    if (std::ranges::equal(visible, grouped_))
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

// Row y as the active rectangles paint it. The tables are read through local pointers: a
// store of a pixel may alias anything, and would otherwise make every bound be read again.
void DeferredFills::draw_groups(Surface& surface, int y) const {
    uint8_t* const row = surface.row(y);
    const uint32_t* const columns = pixel_columns_.data();
    const Span* const spans = spans_.data();
    for (const Group group : groups_) {
        switch (group.kind) {
        case Kind::pixels:
            for (const uint32_t *x = columns + group.begin, *last = columns + group.end; x != last;
                 ++x)
                row[*x] = group.colour;
            break;
        case Kind::short_spans:
            for (const Span *p = spans + group.begin, *last = spans + group.end; p != last; ++p)
                store_short_run(row + p->left, p->count, p->colours);
            break;
        case Kind::long_spans:
            for (const Span *p = spans + group.begin, *last = spans + group.end; p != last; ++p)
                store_run(row + p->left, p->count, p->colours);
            break;
        case Kind::patterned:
            for (uint32_t i = group.begin; i < group.end; ++i) {
                const Rect& rect = *patterned_[i];
                write_span(surface, y, rect.left, rect.right, rect.fill);
            }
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
        // Without a branch: which rectangle hides the others follows no pattern.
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

void DeferredFills::draw_stretch(Surface& surface, int top, int bottom) {
    const Survey survey = this->survey();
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
    const bool copying = bottom - top >= period && 2 * survey.touching >= visible &&
                         (find_runs(first, surface.width), 2 * runs_.size() <= visible);
    const int drawn_bottom = copying ? top + period - 1 : bottom;
    if (copying && period == 1) {
        draw_row(surface, first, top);
    } else {
        find_groups(first);
        for (int y = top; y <= drawn_bottom; ++y)
            draw_groups(surface, y);
    }
    const size_t width = static_cast<size_t>(surface.width);
    const size_t repeated_bytes = static_cast<size_t>(bottom - drawn_bottom) * width;
    if (copying && runs_.size() == 1 && runs_.front().left == 0 &&
        runs_.front().right == surface.width - 1 && repeated_bytes >= long_block) {
        repeat_rows(surface.row(drawn_bottom + 1), static_cast<size_t>(period) * width,
                    repeated_bytes);
        return;
    }
    // Each row copies one of the rows drawn first, not the row just written: reading bytes
    // that were stored a moment ago, in blocks laid differently, would stall every load.
    for (int y = drawn_bottom + 1; y <= bottom; ++y)
        copy_runs(surface.row(y), surface.row(top + (y - top) % period));
}

// The rectangles' numbers by top row, and in drawing order among those of one row. They are
// often in order already; otherwise a counting sort over the rows they start on.
void DeferredFills::sort_by_top() {
    by_top_.resize(rects_.size());
    bool in_order = true;
    int first_top = rects_.front().top, last_top = first_top;
    for (size_t i = 0; i < rects_.size(); ++i) {
        by_top_[i] = static_cast<uint32_t>(i);
        in_order = in_order && rects_[i].top >= last_top;
        first_top = std::min(first_top, rects_[i].top);
        last_top = std::max(last_top, rects_[i].top);
    }
    if (in_order)
        return;
    row_starts_.assign(static_cast<size_t>(last_top - first_top) + 2, 0);
    for (const Rect& rect : rects_)
        ++row_starts_[static_cast<size_t>(rect.top - first_top) + 1];
    // The running total stays in a register rather than being read back from the entry just
    // stored.
    uint32_t total = 0;
    for (uint32_t& start : row_starts_) {
        total += start;
        start = total;
    }
    for (size_t i = 0; i < rects_.size(); ++i)
        by_top_[row_starts_[static_cast<size_t>(rects_[i].top - first_top)]++] =
            static_cast<uint32_t>(i);
}

void DeferredFills::draw(Surface& surface) {
    if (rects_.empty())
        return;
    if (rects_.size() <= few || surface.pixels.size() < stretches_from_bytes_) {
        for (const Rect& rect : rects_)
            write_rect(surface, rect.left, rect.top, rect.right, rect.bottom, rect.fill,
                       rect.uniform);
        rects_.clear();
        return;
    }
    sort_by_top();
    active_.clear();
    grouped_.clear(); // the numbers are those of this batch
    size_t next = 0;  // the first rectangle of by_top_ not yet active
    int y = 0;
    int active_bottom = INT_MAX; // the first row past which an active one ends
    while (next < by_top_.size() || !active_.empty()) {
        if (active_.empty())
            y = rects_[by_top_[next]].top;
        // Those starting on this row join the active ones, all kept in drawing order.
        const size_t joining = next;
        while (next < by_top_.size() && rects_[by_top_[next]].top == y)
            active_bottom = std::min(active_bottom, rects_[by_top_[next++]].bottom);
        if (next > joining) {
            merged_.resize(active_.size() + (next - joining));
            std::merge(active_.begin(), active_.end(),
                       by_top_.begin() + static_cast<ptrdiff_t>(joining),
                       by_top_.begin() + static_cast<ptrdiff_t>(next), merged_.begin());
            active_.swap(merged_);
        }
        // The stretch lasts until one of them ends or another one starts.
        const int bottom =
            std::min(active_bottom,
                     next < by_top_.size() ? rects_[by_top_[next]].top - 1 : surface.height - 1);
        draw_stretch(surface, y, bottom);
        y = bottom + 1;
        // Those that end here leave, in the same pass that finds where the next one ends.
        // Only those that move are stored again: a store now waits behind the rows' stores.
        active_bottom = INT_MAX;
        size_t kept = 0;
        for (size_t k = 0; k < active_.size(); ++k) {
            const uint32_t number = active_[k];
            const int rect_bottom = rects_[number].bottom;
            if (rect_bottom >= y) {
                if (kept != k)
                    active_[kept] = number;
                ++kept;
                active_bottom = std::min(active_bottom, rect_bottom);
            }
        }
        active_.resize(kept);
    }
    rects_.clear();
}

} // namespace raster
