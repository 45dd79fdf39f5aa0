#include "platform/raster/surface.h"

#include <algorithm>
#include <cstdint>

#include <sys/mman.h>

namespace raster {

namespace {

// A vertical line or the edge of a tall bar touches one row per pixel; on a large screen every
// row is a page of its own, so with small pages each pixel costs a TLB miss. Huge pages, asked
// for before the first touch, hold hundreds of rows each. Only the whole huge pages inside the
// buffer can be given; a small surface gains nothing and is left alone.
void ask_for_huge_pages(uint8_t* data, size_t size) {
    constexpr size_t huge_page = size_t{2} << 20;
    if (data == nullptr || size < 2 * huge_page)
        return;
    const uintptr_t start = (reinterpret_cast<uintptr_t>(data) + huge_page - 1) & ~(huge_page - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(data) + size) & ~(huge_page - 1);
    if (end > start)
        madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
}

} // namespace

// A resized surface starts cleared to colour 0, the background of every adapter. Negative
// sizes give an empty surface rather than a huge allocation.
void Surface::resize(int new_width, int new_height) {
    width = std::max(new_width, 0);
    height = std::max(new_height, 0);
    const size_t size = static_cast<size_t>(width) * static_cast<size_t>(height);
    pixels.clear();
    pixels.shrink_to_fit();
    pixels.reserve(size);
    ask_for_huge_pages(pixels.data(), size);
    pixels.assign(size, 0);
}

FillStyle solid_fill(uint8_t colour) {
    FillStyle fill;
    fill.pattern.fill(0xFF);
    fill.colour = colour;
    return fill;
}

} // namespace raster
