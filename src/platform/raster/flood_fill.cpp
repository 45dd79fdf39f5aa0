#include <cstdint>
#include <vector>

#include "platform/raster/primitives.h"
#include "platform/raster/span.h"

namespace raster {

namespace {

// One bit per pixel, set once the pixel is painted. Painting may put the border colour or any
// other colour on the surface (a pattern's clear bits paint colour 0), so the surface's colours
// alone cannot tell what is done; this set can, and it makes every pixel be painted once.
class VisitedSet {
  public:
    VisitedSet(int width, int height)
        : width_(width), words_((static_cast<size_t>(width) * height + 63) / 64, 0) {}

    bool contains(int x, int y) const {
        const size_t index = static_cast<size_t>(y) * width_ + x;
        return (words_[index / 64] >> (index % 64) & 1) != 0;
    }

    void insert_run(int y, int x_left, int x_right) {
        for (int x = x_left; x <= x_right; ++x) {
            const size_t index = static_cast<size_t>(y) * width_ + x;
            words_[index / 64] |= uint64_t{1} << (index % 64);
        }
    }

  private:
    int width_;
    std::vector<uint64_t> words_;
};

// A painted run of one row whose neighbouring rows are still to be looked at.
struct Span {
    int y;
    int x_left;
    int x_right;
};

} // namespace

// Scan-line flood fill: each run of fillable pixels is found whole, painted, and pushed once;
// popping it scans the rows above and below it for further runs. The explicit stack holds at
// most one entry per painted run, so memory and time grow with the area, never with the shape.
void flood_fill(Surface& surface, int x, int y, uint8_t border, const FillStyle& fill) {
    if (!surface.contains(x, y) || surface.at(x, y) == border)
        return;
    VisitedSet visited(surface.width, surface.height);
    const auto fillable = [&](int px, int py) {
        return surface.at(px, py) != border && !visited.contains(px, py);
    };
    std::vector<Span> pending;
    // Paints the whole run of fillable pixels through (px, py) and remembers it; returns the
    // run's right end so that the caller can continue scanning after it.
    const auto take_run = [&](int px, int py) {
        int left = px;
        while (left > 0 && fillable(left - 1, py))
            --left;
        int right = px;
        while (right < surface.width - 1 && fillable(right + 1, py))
            ++right;
        visited.insert_run(py, left, right);
        write_span(surface, py, left, right, fill);
        pending.push_back(Span{py, left, right});
        return right;
    };
    take_run(x, y);
    while (!pending.empty()) {
        const Span span = pending.back();
        pending.pop_back();
        for (const int row : {span.y - 1, span.y + 1}) {
            if (row < 0 || row >= surface.height)
                continue;
            for (int px = span.x_left; px <= span.x_right; ++px) {
                if (fillable(px, row))
                    px = take_run(px, row);
            }
        }
    }
}

} // namespace raster
