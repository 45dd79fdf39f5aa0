#include <algorithm>
#include <bit>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "platform/raster/primitives.h"
#include "platform/raster/span.h"

namespace raster {

namespace {

// One bit per pixel, set once the pixel is painted. Painting may put the border colour or any
// other colour on the surface (a pattern's clear bits paint colour 0), so the surface's colours
// alone cannot tell what is done; this set can, and it makes every pixel be painted once. Each
// row starts on a fresh 64-bit word so that runs of a row are searched a word at a time.
//
// The words live on between fills, all clear: a fill clears only the rows it touched when it
// is done, so that a small fill on a large screen costs nothing for the rest of it. They come
// from calloc, whose large blocks are fresh pages that the system zeroes only when first
// touched: rows no fill reaches take no memory (an eighth of a byte a pixel otherwise).
class VisitedSet {
  public:
    VisitedSet(int width, int height)
        : words_per_row_((static_cast<size_t>(width) + 63) / 64), words_(reusable_words()) {
        words_.reserve(words_per_row_ * static_cast<size_t>(height));
    }
    ~VisitedSet() {
        if (first_row_ <= last_row_) {
            std::fill(words_.data + index(first_row_, 0), words_.data + index(last_row_ + 1, 0), 0);
        }
    }
    VisitedSet(const VisitedSet&) = delete;
    VisitedSet& operator=(const VisitedSet&) = delete;

    // The first visited x in from..limit, or limit + 1 when there is none.
    int next_visited(int y, int from, int limit) const {
        for (int x = from; x <= limit;) {
            const uint64_t bits = word(y, x) >> bit_of(x);
            if (bits != 0)
                return std::min(x + std::countr_zero(bits), limit + 1);
            x += 64 - bit_of(x);
        }
        return limit + 1;
    }

    // The first unvisited x in from..limit, or limit + 1 when there is none.
    int next_unvisited(int y, int from, int limit) const {
        for (int x = from; x <= limit;) {
            const int ones = std::countr_one(word(y, x) >> bit_of(x));
            if (bit_of(x) + ones < 64)
                return std::min(x + ones, limit + 1);
            x += 64 - bit_of(x);
        }
        return limit + 1;
    }

    bool contains(int y, int x) const { return (word(y, x) >> bit_of(x) & 1) != 0; }

    void insert_run(int y, int x_left, int x_right) {
        first_row_ = std::min(first_row_, y);
        last_row_ = std::max(last_row_, y);
        for (int x = x_left; x <= x_right;) {
            const int count = std::min(64 - bit_of(x), x_right - x + 1);
            const uint64_t mask = count == 64 ? ~uint64_t{0} : ((uint64_t{1} << count) - 1);
            words_.data[index(y, x)] |= mask << bit_of(x);
            x += count;
        }
    }

  private:
    // Coordinates are never negative here, so unsigned arithmetic gives plain shifts and masks.
    static int bit_of(int x) { return static_cast<int>(static_cast<unsigned>(x) % 64); }
    size_t index(int y, int x) const {
        return static_cast<size_t>(y) * words_per_row_ + static_cast<unsigned>(x) / 64;
    }
    uint64_t word(int y, int x) const { return words_.data[index(y, x)]; }

    // Zeroed words that only grow; all clear between fills.
    struct Words {
        uint64_t* data = nullptr;
        size_t size = 0;
        Words() = default;
        Words(const Words&) = delete;
        Words& operator=(const Words&) = delete;
        ~Words() { std::free(data); }
        void reserve(size_t needed) {
            if (needed <= size)
                return;
            std::free(data);
            size = 0;
            data = static_cast<uint64_t*>(std::calloc(needed, sizeof(uint64_t)));
            if (data == nullptr)
                throw std::bad_alloc();
            size = needed;
        }
    };

    static Words& reusable_words() {
        static thread_local Words words;
        return words;
    }

    size_t words_per_row_;
    Words& words_;
    int first_row_ = INT_MAX, last_row_ = -1;
};

// A painted run of one row whose neighbouring rows are being looked at: the row above from
// x_left to x_right, then the row below, cursor counting the pixels looked at so far.
struct Span {
    int y;
    int x_left;
    int x_right;
    int cursor;
};

// The most spans that wait at once, a small multiple of the surface's width plus its height:
// the stack is part of every fill's memory, so it must not grow with the area.
size_t default_span_limit(const Surface& surface) {
    return 2 * (static_cast<size_t>(surface.width) + static_cast<size_t>(surface.height));
}

std::vector<Span>& reusable_stack() {
    static thread_local std::vector<Span> stack;
    return stack;
}

} // namespace

// Scan-line flood fill, depth first: each run of fillable pixels is found whole, painted and
// marked, then the rows above and below it are searched for further runs, one at a time. A
// span that has found its last child gives its place on the stack to that child, so a
// winding corridor needs one entry, not one per turn.
//
// The stack holds at most span_limit entries. When it is full, a run that is found is still
// painted but not searched beyond; the fill then goes over the surface again for what such
// runs left: a fillable pixel not yet painted above or below a painted one. Every pass paints
// more, and a pass in which the stack never filled leaves nothing, so the fill ends with the
// region whole, and its memory is the visited bits and the bounded stack whatever the shape.
void flood_fill(Surface& surface, int x, int y, uint8_t border, const FillStyle& fill) {
    flood_fill_with_span_limit(surface, x, y, border, fill, default_span_limit(surface));
}

void flood_fill_with_span_limit(Surface& surface, int x, int y, uint8_t border,
                                const FillStyle& fill, size_t span_limit) {
    if (!surface.contains(x, y) || surface.at(x, y) == border)
        return;
    const int last_x = surface.width - 1;
    VisitedSet visited(surface.width, surface.height);
    std::vector<Span>& stack = reusable_stack();
    const size_t limit = std::max<size_t>(span_limit, 1);
    if (stack.capacity() < limit)
        stack.reserve(limit);
    stack.clear();
    bool dropped = false;
    // Paints the whole run of fillable pixels through (px, py), which is fillable itself.
    const auto take_run = [&](int px, int py) {
        const uint8_t* row = surface.row(py);
        int left = px;
        while (left > 0 && row[left - 1] != border && !visited.contains(py, left - 1))
            --left;
        const void* border_after =
            std::memchr(row + px, border, static_cast<size_t>(last_x - px + 1));
        const int border_x =
            border_after == nullptr
                ? last_x + 1
                : static_cast<int>(static_cast<const uint8_t*>(border_after) - row);
        // The run ends before the next border pixel or the next painted one, whichever is first.
        const int right = visited.next_visited(py, px, border_x - 1) - 1;
        visited.insert_run(py, left, right);
        write_span(surface, py, left, right, fill);
        return Span{py, left, right, 0};
    };
    // Moves the span's cursor to its next fillable pixel not yet painted, in the row above or
    // the row below; false when it has none left.
    const auto next_child = [&](Span& span, int& child_x, int& child_y) {
        const int length = span.x_right - span.x_left + 1;
        while (span.cursor < 2 * length) {
            const bool below = span.cursor >= length;
            const int row_y = below ? span.y + 1 : span.y - 1;
            const int from = span.x_left + (below ? span.cursor - length : span.cursor);
            if (row_y < 0 || row_y >= surface.height) {
                span.cursor = below ? 2 * length : length;
                continue;
            }
            const uint8_t* row = surface.row(row_y);
            for (int px = visited.next_unvisited(row_y, from, span.x_right); px <= span.x_right;
                 px = visited.next_unvisited(row_y, px + 1, span.x_right)) {
                if (row[px] != border) {
                    span.cursor = (below ? length : 0) + (px - span.x_left);
                    child_x = px;
                    child_y = row_y;
                    return true;
                }
            }
            span.cursor = below ? 2 * length : length;
        }
        return false;
    };
    const auto search_from = [&](Span first) {
        stack.push_back(first);
        while (!stack.empty()) {
            int child_x = 0;
            int child_y = 0;
            if (!next_child(stack.back(), child_x, child_y)) {
                stack.pop_back();
                continue;
            }
            const Span child = take_run(child_x, child_y);
            int ignored_x = 0;
            int ignored_y = 0;
            if (!next_child(stack.back(), ignored_x, ignored_y))
                stack.back() = child;
            else if (stack.size() < limit)
                stack.push_back(child);
            else
                dropped = true;
        }
    };
    search_from(take_run(x, y));
    while (dropped) {
        dropped = false;
        for (int row_y = 0; row_y < surface.height; ++row_y) {
            const uint8_t* row = surface.row(row_y);
            for (int px = visited.next_unvisited(row_y, 0, last_x); px <= last_x;
                 px = visited.next_unvisited(row_y, px + 1, last_x)) {
                const bool beside_painted =
                    (row_y > 0 && visited.contains(row_y - 1, px)) ||
                    (row_y + 1 < surface.height && visited.contains(row_y + 1, px));
                if (row[px] != border && beside_painted)
                    search_from(take_run(px, row_y));
            }
        }
    }
}

} // namespace raster
