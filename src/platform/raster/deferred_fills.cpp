#include "platform/raster/deferred_fills.h"

#include <algorithm>
#include <cstring>

#include "platform/raster/span.h"

namespace raster {

namespace {

// Rows drawn together: half of a typical first-level data cache, so that they stay in it
// while every rectangle crossing them is written.
constexpr int chunk_bytes = 16 * 1024;

int rows_per_chunk(const Surface& surface) {
    return std::max(1, chunk_bytes / std::max(surface.width, 1));
}

// Copies count bytes of a row; short runs (a vertical line's pixel, a narrow bar) with two
// overlapping loads and stores rather than a call.
inline void copy_run(uint8_t* out, const uint8_t* in, size_t count) {
    if (count > short_run_limit) {
        std::memcpy(out, in, count);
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

} // namespace

void DeferredFills::add(Surface& surface, int x1, int y1, int x2, int y2, const FillStyle& fill) {
    const int left = std::max(std::min(x1, x2), 0);
    const int right = std::min(std::max(x1, x2), surface.width - 1);
    const int top = std::max(std::min(y1, y2), 0);
    const int bottom = std::min(std::max(y1, y2), surface.height - 1);
    if (left > right || top > bottom)
        return;
    const int uniform = uniform_colour(fill);
    if (rects_.empty() && uniform >= 0 && left == 0 && right == surface.width - 1) {
        // Whole rows of one colour with nothing waiting under them (the background): written
        // at once as one block, the fastest way to write memory.
        write_rect(surface, left, top, right, bottom, fill, uniform);
        return;
    }
    if (rects_.size() == most_waiting)
        draw(surface);
    rects_.push_back({left, top, right, bottom, fill, uniform});
}

void DeferredFills::add_ellipse(Surface& surface, int first_row,
                                const std::vector<EllipseRow>& rows, const FillStyle& fill,
                                uint8_t outline_colour) {
    if (rows.empty())
        return;
    if (rects_.size() == most_waiting || ellipse_rows_.size() + rows.size() > most_ellipse_rows)
        draw(surface);
    Rect rect{0,    first_row, surface.width - 1, first_row + static_cast<int>(rows.size()) - 1,
              fill, -1};
    rect.ellipse = static_cast<int>(ellipse_rows_.size());
    rect.outline_colour = outline_colour;
    ellipse_rows_.insert(ellipse_rows_.end(), rows.begin(), rows.end());
    rects_.push_back(rect);
}

// The active rectangles first to end - 1 over rows top to bottom, a chunk of rows at a time;
// within a chunk each rectangle in turn, down its columns.
void DeferredFills::draw_parts(Surface& surface, int top, int bottom, size_t first, size_t end) {
    const int chunk = rows_per_chunk(surface);
    for (int chunk_top = top; chunk_top <= bottom; chunk_top += chunk) {
        const int chunk_bottom = std::min(bottom, chunk_top + chunk - 1);
        for (size_t k = first; k < end; ++k) {
            const Rect& rect = rects_[active_[k]];
            if (rect.ellipse >= 0) {
                const EllipseRow* row = &ellipse_rows_[static_cast<size_t>(rect.ellipse)];
                for (int y = chunk_top; y <= chunk_bottom; ++y)
                    draw_ellipse_row(surface, y, row[y - rect.top], rect.fill, rect.outline_colour);
            } else {
                write_rect(surface, rect.left, chunk_top, rect.right, chunk_bottom, rect.fill,
                           rect.uniform);
            }
        }
    }
}

// Copying the rows' runs pays where the rectangles lie side by side or on top of each other;
// lines apart from each other (the grid) gain nothing, and a quick look in drawing order
// tells them apart without sorting.
bool DeferredFills::worth_copying(size_t first) const {
    size_t touching = 0;
    int hull_left = rects_[active_[first]].left, hull_right = hull_left - 2;
    for (size_t k = first; k < active_.size(); ++k) {
        const Rect& rect = rects_[active_[k]];
        if (rect.left <= hull_right + 1 && rect.right >= hull_left - 1)
            ++touching;
        hull_left = std::min(hull_left, rect.left);
        hull_right = std::max(hull_right, rect.right);
    }
    return 2 * touching >= active_.size() - first;
}

// The columns that the active rectangles from first on cover, as the fewest runs.
void DeferredFills::find_runs(size_t first) {
    runs_.clear();
    for (size_t k = first; k < active_.size(); ++k)
        runs_.push_back({rects_[active_[k]].left, rects_[active_[k]].right});
    // Bars are mostly drawn from left to right, so the runs are often in order already.
    const auto by_left = [](Run a, Run b) { return a.left < b.left; };
    if (!std::is_sorted(runs_.begin(), runs_.end(), by_left))
        std::sort(runs_.begin(), runs_.end(), by_left);
    size_t kept = 0;
    for (size_t i = 1; i < runs_.size(); ++i) {
        if (runs_[i].left <= runs_[kept].right + 1)
            runs_[kept].right = std::max(runs_[kept].right, runs_[i].right);
        else
            runs_[++kept] = runs_[i];
    }
    runs_.resize(kept + 1);
}

void DeferredFills::copy_runs(Surface& surface, int top, int bottom, int period) const {
    const size_t back = static_cast<size_t>(period) * static_cast<size_t>(surface.width);
    for (int y = top; y <= bottom; ++y) {
        uint8_t* row = surface.row(y);
        for (const Run& run : runs_)
            copy_run(row + run.left, row - back + run.left,
                     static_cast<size_t>(run.right - run.left) + 1);
    }
}

// Rows top to bottom, all crossed by exactly the active rectangles. The rectangles after the
// last ellipse are drawn over everything else, and their pixels repeat: every row where all
// of them are uniform, every eight rows where a pattern repeats. Past the first period a row
// takes those pixels from the row one period up; the ellipses and what lies under them are
// drawn on every row.
void DeferredFills::draw_stretch(Surface& surface, int top, int bottom) {
    size_t first_copied = 0;
    bool all_uniform = true;
    for (size_t k = 0; k < active_.size(); ++k) {
        const Rect& rect = rects_[active_[k]];
        if (rect.ellipse >= 0) {
            first_copied = k + 1;
            all_uniform = true;
        } else {
            all_uniform = all_uniform && rect.uniform >= 0;
        }
    }
    const int period = all_uniform ? 1 : 8;
    const size_t end = active_.size();
    if (first_copied == end || bottom - top < period || !worth_copying(first_copied) ||
        (find_runs(first_copied), 2 * runs_.size() > end - first_copied)) {
        draw_parts(surface, top, bottom, 0, end);
        return;
    }
    draw_parts(surface, top, top + period - 1, 0, end);
    const int chunk = rows_per_chunk(surface);
    for (int chunk_top = top + period; chunk_top <= bottom; chunk_top += chunk) {
        const int chunk_bottom = std::min(bottom, chunk_top + chunk - 1);
        draw_parts(surface, chunk_top, chunk_bottom, 0, first_copied);
        copy_runs(surface, chunk_top, chunk_bottom, period);
    }
}

void DeferredFills::draw(Surface& surface) {
    if (rects_.empty())
        return;
    by_top_.resize(rects_.size());
    for (size_t i = 0; i < rects_.size(); ++i)
        by_top_[i] = static_cast<uint32_t>(i);
    std::stable_sort(by_top_.begin(), by_top_.end(),
                     [this](uint32_t a, uint32_t b) { return rects_[a].top < rects_[b].top; });
    active_.clear();
    size_t next = 0; // the first rectangle of by_top_ not yet active
    int y = 0;
    while (next < by_top_.size() || !active_.empty()) {
        if (active_.empty())
            y = rects_[by_top_[next]].top;
        // Those starting on this row join the active ones, all kept in drawing order.
        const size_t joining = next;
        while (next < by_top_.size() && rects_[by_top_[next]].top == y)
            ++next;
        if (next > joining) {
            merged_.resize(active_.size() + (next - joining));
            std::merge(active_.begin(), active_.end(),
                       by_top_.begin() + static_cast<ptrdiff_t>(joining),
                       by_top_.begin() + static_cast<ptrdiff_t>(next), merged_.begin());
            active_.swap(merged_);
        }
        // The stretch lasts until one of them ends or another one starts.
        int bottom = next < by_top_.size() ? rects_[by_top_[next]].top - 1 : surface.height - 1;
        for (uint32_t number : active_)
            bottom = std::min(bottom, rects_[number].bottom);
        draw_stretch(surface, y, bottom);
        y = bottom + 1;
        std::erase_if(active_, [this, y](uint32_t number) { return rects_[number].bottom < y; });
    }
    rects_.clear();
    ellipse_rows_.clear();
}

} // namespace raster
