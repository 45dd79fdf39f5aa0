// The waiting rectangles' sweep down the rows: they are sorted by top row, and the rows are
// cut into stretches crossed by the same rectangles, each drawn by deferred_stretch.cpp.
#include "platform/raster/deferred_fills.h"

#include <algorithm>
#include <climits>

#include "platform/raster/span.h"

namespace raster {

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
    // Field by field: built whole on the stack first, the rectangle was copied out with
    // 16-byte loads over its narrower stores, which cannot be forwarded from the stores and
    // wait for them.
    Rect& rect = rects_.emplace_back();
    rect.left = box.left;
    rect.top = box.top;
    rect.right = box.right;
    rect.bottom = box.bottom;
    rect.fill = fill;
    rect.uniform = uniform;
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
    surveyed_.clear();
    size_t next = 0; // the first rectangle of by_top_ not yet active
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
            const auto from = by_top_.begin() + static_cast<ptrdiff_t>(joining);
            const auto to = by_top_.begin() + static_cast<ptrdiff_t>(next);
            if (active_.empty() || *from > active_.back()) {
                // Drawn after all the active ones (a line across the grid): they go last.
                active_.insert(active_.end(), from, to);
            } else {
                merged_.resize(active_.size() + (next - joining));
                std::merge(active_.begin(), active_.end(), from, to, merged_.begin());
                active_.swap(merged_);
            }
        }
        // The stretch lasts until one of them ends or another one starts.
        const int bottom =
            std::min(active_bottom,
                     next < by_top_.size() ? rects_[by_top_[next]].top - 1 : surface.height - 1);
        draw_stretch(surface, y, bottom);
        y = bottom + 1;
        if (active_bottom >= y)
            continue; // the stretch ends where another one starts, and none of these ends
        // Those that end here leave, in the same pass that finds where the next one ends;
        // only those that move are stored again.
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
