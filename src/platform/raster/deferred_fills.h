// Rectangles drawn back to back (bars, horizontal and vertical lines, single pixels) wait
// here and are then written together, down the surface one stretch of rows at a time: between
// the rows where one of them starts or ends, every row gets the same rectangles. Where those
// make up fewer runs than they have (bars side by side, a grating on its black field), the
// first row is drawn and the others copy its runs, a few wide stores instead of one store per
// bar; where a later one spans all those before it (a strip across the grid) they are left
// out, every fill being opaque. Whole rows that repeat (the colour steps, a strip alone) are
// written as one block. The pixels are those of drawing each rectangle in turn at once. The
// sweep is in deferred_fills.cpp, each stretch's method in deferred_stretch.cpp, the copies in
// span.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/raster/surface.h"

namespace raster {

class DeferredFills {
  public:
    // Below stretches_from_bytes, each rectangle is drawn in turn: the card measures faster
    // that way at the classic modes' sizes and slower from 1024x768 up (`make bench`). The size
    // decides, the same on every machine; the tests pass another limit to reach both ways on
    // small surfaces.
    static constexpr std::size_t stretches_from_bytes_default = std::size_t{512} << 10;
    DeferredFills() : DeferredFills(stretches_from_bytes_default) {}
    explicit DeferredFills(std::size_t stretches_from_bytes)
        : stretches_from_bytes_(stretches_from_bytes) {}

    // Waits to fill the rectangle with corners (x1, y1) and (x2, y2), both included, in
    // either order; clipped to the surface now. Full, it first writes what is waiting.
    void add(Surface& surface, int x1, int y1, int x2, int y2, const FillStyle& fill);

    // Writes every waiting rectangle and forgets them.
    void draw(Surface& surface);

    // Forgets the waiting rectangles without writing them (the surface is being replaced).
    void discard() { rects_.clear(); }

    bool empty() const { return rects_.empty(); }

  private:
    struct Rect {
        int left, top, right, bottom; // clipped, left <= right, top <= bottom
        FillStyle fill;
        int uniform; // the one colour of every row, or -1 for a patterned fill
    };
    // A run of columns that the active rectangles cover.
    struct Run {
        int left, right;
    };
    // The visible rectangles' parts of every row of a stretch, in drawing order, as groups of
    // consecutive parts of one kind, so that a stretch is a few tight loops. Single pixels are
    // grouped by colour too: a group of them is just their columns.
    struct Span {
        uint32_t left, count;
        uint64_t colours; // the colour in every byte
    };
    enum class Kind : uint8_t { pixels, short_spans, long_spans, patterned };
    struct Group {
        Kind kind;
        uint8_t colour;      // of a group of pixels
        uint32_t begin, end; // in pixel_columns_, spans_ or patterned_
    };
    static constexpr std::size_t most_waiting = 4096;
    // So few that sorting them into stretches would cost more than it saves.
    static constexpr std::size_t few = 8;

    void sort_by_top();
    // The active rectangles of a stretch: how many of them are hidden under a later one, and
    // what the visible ones are like.
    struct Survey {
        std::size_t hidden;
        bool all_uniform;
        std::size_t touching; // those that touch or overlap one drawn before them
    };
    Survey survey() const;
    Survey active_survey(int width);
    void draw_stretch(Surface& surface, int top, int bottom);
    void draw_row(Surface& surface, std::size_t first, int y) const;
    void find_groups(std::size_t first);
    void draw_groups(Surface& surface, int top, int bottom) const;
    void find_runs(std::size_t first, int width);
    void copy_runs(uint8_t* row, const uint8_t* from) const;

    std::size_t stretches_from_bytes_;
    std::vector<Rect> rects_;
    // Kept between calls so that drawing does not allocate.
    std::vector<uint32_t> row_starts_; // room to sort the rectangles by top row
    std::vector<uint32_t> by_top_;     // the rectangles' numbers by top row, in order within one
    std::vector<uint32_t> active_;     // those that cover the current rows, in order
    std::vector<uint32_t> merged_;     // room to merge the next ones into active_
    std::vector<Run> runs_;            // the union of the active rectangles' columns
    std::vector<uint64_t> columns_;    // a bit per column, to find runs_
    std::vector<uint32_t> pixel_columns_;
    std::vector<Span> spans_;
    std::vector<const Rect*> patterned_;
    std::vector<Group> groups_;
    std::vector<uint32_t> grouped_;  // the rectangles that the groups were found for
    std::vector<uint32_t> surveyed_; // the rectangles that kept_survey_ was found for
    Survey kept_survey_{};
};

} // namespace raster
