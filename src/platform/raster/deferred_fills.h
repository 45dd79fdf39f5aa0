// Rectangles drawn back to back (bars, horizontal and vertical lines, single pixels), and
// filled ellipses among them, wait here and are then written together, down the surface a
// few rows at a time, so that those rows are fetched into the cache once for all of them.
// Between the rows where one of them starts or ends, every row gets the same rectangles:
// where those make up fewer runs than they have (bars side by side, a grating on its black
// field), the first row is drawn and the others copy its runs, a few wide stores instead of
// one store per bar. The pixels are those of drawing each one in turn at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/raster/primitives.h"
#include "platform/raster/surface.h"

namespace raster {

class DeferredFills {
  public:
    // Waits to fill the rectangle with corners (x1, y1) and (x2, y2), both included, in
    // either order; clipped to the surface now. Full, it first writes what is waiting.
    void add(Surface& surface, int x1, int y1, int x2, int y2, const FillStyle& fill);

    // Waits to draw a filled ellipse, given by its rows from first_row down.
    void add_ellipse(Surface& surface, int first_row, const std::vector<EllipseRow>& rows,
                     const FillStyle& fill, uint8_t outline_colour);

    // Writes everything that waits and forgets it.
    void draw(Surface& surface);

    // Forgets what waits without writing it (the surface is being replaced).
    void discard() {
        rects_.clear();
        ellipse_rows_.clear();
    }

    bool empty() const { return rects_.empty(); }

  private:
    struct Rect {
        int left, top, right, bottom; // clipped, left <= right, top <= bottom
        FillStyle fill;
        int uniform;      // the one colour of every row, or -1 for a patterned fill
        int ellipse = -1; // for an ellipse, its first row in ellipse_rows_
        uint8_t outline_colour = 0;
    };
    // A run of columns that the copied rectangles cover.
    struct Run {
        int left, right;
    };
    static constexpr std::size_t most_waiting = 4096;
    static constexpr std::size_t most_ellipse_rows = std::size_t{1} << 16;

    void draw_stretch(Surface& surface, int top, int bottom);
    void draw_parts(Surface& surface, int top, int bottom, std::size_t first, std::size_t end);
    bool worth_copying(std::size_t first) const;
    void find_runs(std::size_t first);
    void copy_runs(Surface& surface, int top, int bottom, int period) const;

    std::vector<Rect> rects_;
    std::vector<EllipseRow> ellipse_rows_;
    // Kept between calls so that drawing does not allocate.
    std::vector<uint32_t> by_top_; // the rectangles' numbers by top row, in order within one
    std::vector<uint32_t> active_; // those that cover the current rows, in order
    std::vector<uint32_t> merged_; // room to merge the next ones into active_
    std::vector<Run> runs_;        // the union of the copied rectangles' columns
};

} // namespace raster
