// The worst mazes for the span flood fill on the largest screen, 1024 by 768, run as a program of
// its own so that it can count every byte the fill allocates. For each maze it checks that one
// fill from a corner paints every open pixel and no wall, that it takes less than a time limit,
// and that its working memory at its peak stays within the visited map plus 64 KiB;
// then it prints the time and the peak, for comparison between builds. Exit status 0 when every
// maze is within its limits.
//
//     flood_fill_maze [TIME_LIMIT_MS]
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "platform/raster/primitives.h"

// ---- counting every allocation ----

namespace {

// Each block carries its size in front of it, so that the count can go down again on delete.
constexpr std::size_t header_bytes = alignof(std::max_align_t);
std::size_t current_bytes = 0;
std::size_t peak_bytes = 0;

void* counted_allocation(std::size_t size) {
    void* block = std::malloc(size + header_bytes);
    if (block == nullptr)
        throw std::bad_alloc();
    *static_cast<std::size_t*>(block) = size;
    current_bytes += size;
    if (current_bytes > peak_bytes)
        peak_bytes = current_bytes;
    return static_cast<char*>(block) + header_bytes;
}

void counted_release(void* pointer) {
    if (pointer == nullptr)
        return;
    void* block = static_cast<char*>(pointer) - header_bytes;
    current_bytes -= *static_cast<std::size_t*>(block);
    std::free(block);
}

} // namespace

void* operator new(std::size_t size) {
    return counted_allocation(size);
}
void* operator new[](std::size_t size) {
    return counted_allocation(size);
}
void operator delete(void* pointer) noexcept {
    counted_release(pointer);
}
void operator delete[](void* pointer) noexcept {
    counted_release(pointer);
}
void operator delete(void* pointer, std::size_t) noexcept {
    counted_release(pointer);
}
void operator delete[](void* pointer, std::size_t) noexcept {
    counted_release(pointer);
}

namespace {

constexpr int width = 1024;
constexpr int height = 768;
constexpr uint8_t open = 0;
constexpr uint8_t wall = 1;
constexpr uint8_t paint = 3;

// The fill may hold, at its peak, a bit per pixel for what it has painted and a stack of the
// runs it is looking beyond, which must stay within a fixed few tens of kilobytes whatever the
// shape: a fill that kept every run it found would need some 6 bytes a pixel on the dotted
// rows, where half of all the one-pixel runs of the screen wait at once.
constexpr std::size_t visited_map_bytes = width * height / 8;
constexpr std::size_t stack_budget_bytes = 64 * 1024;

raster::Surface blank(uint8_t colour) {
    raster::Surface surface;
    surface.resize(width, height);
    std::fill(surface.pixels.begin(), surface.pixels.end(), colour);
    return surface;
}

// A perfect maze: cells on even coordinates, one-pixel corridors carved between them by a
// depth-first walk in a fixed random order, so that exactly one path joins any two cells.
raster::Surface perfect_maze() {
    raster::Surface surface = blank(wall);
    std::mt19937 random(1);
    std::vector<std::pair<int, int>> path{{0, 0}};
    surface.row(0)[0] = open;
    while (!path.empty()) {
        const auto [x, y] = path.back();
        int directions[4] = {0, 1, 2, 3};
        for (int i = 3; i > 0; --i)
            std::swap(directions[i], directions[random() % (i + 1)]);
        bool moved = false;
        for (const int direction : directions) {
            static constexpr int dx[4] = {2, -2, 0, 0};
            static constexpr int dy[4] = {0, 0, 2, -2};
            const int nx = x + dx[direction];
            const int ny = y + dy[direction];
            if (nx < 0 || ny < 0 || nx >= width || ny >= height || surface.row(ny)[nx] == open)
                continue;
            surface.row(y + dy[direction] / 2)[x + dx[direction] / 2] = open;
            surface.row(ny)[nx] = open;
            path.emplace_back(nx, ny);
            moved = true;
            break;
        }
        if (!moved)
            path.pop_back();
    }
    return surface;
}

// Every other row has a wall pixel at every other column: hundreds of one-pixel runs on each of
// those rows, all waiting at once beside the open rows.
raster::Surface dotted_rows() {
    raster::Surface surface = blank(open);
    for (int y = 1; y < height; y += 2)
        for (int x = 1; x < width; x += 2)
            surface.row(y)[x] = wall;
    return surface;
}

// Walls in every other column, open alternately at the bottom and the top: one path that turns
// at every wall.
raster::Surface serpentine() {
    raster::Surface surface = blank(open);
    for (int x = 1; x < width; x += 2) {
        const int gap = (x / 2) % 2 == 0 ? height - 1 : 0;
        for (int y = 0; y < height; ++y)
            if (y != gap)
                surface.row(y)[x] = wall;
    }
    return surface;
}

// A spine along the top with one-pixel teeth hanging from it.
raster::Surface comb() {
    raster::Surface surface = blank(open);
    for (int y = 1; y < height; ++y)
        for (int x = 1; x < width; x += 2)
            surface.row(y)[x] = wall;
    return surface;
}

// A one-pixel corridor that winds inwards from the corner, ring by ring, with one-pixel walls.
raster::Surface spiral() {
    raster::Surface surface = blank(wall);
    const auto carve = [&](int x, int y) { surface.row(y)[x] = open; };
    for (int left = 0, top = 0, right = width - 1, bottom = height - 1;
         left <= right && top <= bottom; left += 2, top += 2, right -= 2, bottom -= 2) {
        for (int x = left; x <= right; ++x)
            carve(x, top);
        for (int y = top; y <= bottom; ++y)
            carve(right, y);
        for (int x = right; x >= left; --x)
            carve(x, bottom);
        for (int y = bottom; y >= top + 2; --y)
            carve(left, y);
        // Into the next ring, which starts two pixels further in.
        if (left + 2 <= right - 2 && top + 2 <= bottom - 2)
            carve(left + 1, top + 2);
    }
    return surface;
}

struct Maze {
    const char* name;
    raster::Surface (*build)();
};

const Maze mazes[] = {
    {"perfect maze", perfect_maze},
    {"dotted rows", dotted_rows},
    {"serpentine", serpentine},
    {"comb", comb},
    {"spiral", spiral},
};

} // namespace

int main(int argc, char** argv) {
    const double time_limit_ms = argc > 1 ? std::atof(argv[1]) : 2000.0;
    const std::size_t budget = visited_map_bytes + stack_budget_bytes;
    bool all_within = true;
    std::printf("%-14s %10s %12s  (limits: %.0f ms, %zu bytes)\n", "maze", "time ms", "peak bytes",
                time_limit_ms, budget);
    for (const Maze& maze : mazes) {
        raster::Surface surface = maze.build();
        std::size_t walls = 0;
        for (const uint8_t pixel : surface.pixels)
            walls += pixel == wall;

        const std::size_t before = current_bytes;
        peak_bytes = current_bytes;
        const auto start = std::chrono::steady_clock::now();
        raster::flood_fill(surface, 0, 0, wall, raster::solid_fill(paint));
        const double elapsed_ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
        const std::size_t peak = peak_bytes - before;

        std::size_t painted = 0;
        std::size_t walls_after = 0;
        for (const uint8_t pixel : surface.pixels) {
            painted += pixel == paint;
            walls_after += pixel == wall;
        }
        const bool filled = walls_after == walls && painted + walls == surface.pixels.size();
        const bool within = filled && elapsed_ms < time_limit_ms && peak <= budget;
        all_within = all_within && within;
        std::printf("%-14s %10.1f %12zu  %s\n", maze.name, elapsed_ms, peak,
                    within    ? "ok"
                    : !filled ? "FAIL: not every open pixel painted, or a wall painted"
                              : "FAIL: over a limit");
    }
    return all_within ? 0 : 1;
}
