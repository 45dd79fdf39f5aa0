// Speed of the raster module's area fills on the largest screen, 1024 by 768, measured against
// memset of the same bytes: the card must draw in a handful of memsets' time.
#include <benchmark/benchmark.h>

#include <cstring>

#include "platform/raster/fill_patterns.h"
#include "platform/raster/primitives.h"
#include "platform/raster/span.h"

namespace {

constexpr int screen_width = 1024;
constexpr int screen_height = 768;

raster::Surface full_screen() {
    raster::Surface surface;
    surface.resize(screen_width, screen_height);
    return surface;
}

void memset_full_screen(benchmark::State& state) {
    raster::Surface surface = full_screen();
    for (auto _ : state) {
        std::memset(surface.pixels.data(), 15, surface.pixels.size());
        benchmark::DoNotOptimize(surface.pixels.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(surface.pixels.size()));
}
BENCHMARK(memset_full_screen);

void solid_fill_rect_full_screen(benchmark::State& state) {
    raster::Surface surface = full_screen();
    const raster::FillStyle fill = raster::solid_fill(15);
    for (auto _ : state) {
        raster::fill_rect(surface, 0, 0, screen_width - 1, screen_height - 1, fill);
        benchmark::DoNotOptimize(surface.pixels.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(surface.pixels.size()));
}
BENCHMARK(solid_fill_rect_full_screen);

void pattern_fill_rect_full_screen(benchmark::State& state) {
    raster::Surface surface = full_screen();
    raster::FillStyle fill;
    fill.pattern = raster::predefined_pattern(8); // heavy cross-hatch: no row is solid
    fill.colour = 15;
    for (auto _ : state) {
        raster::fill_rect(surface, 0, 0, screen_width - 1, screen_height - 1, fill);
        benchmark::DoNotOptimize(surface.pixels.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(surface.pixels.size()));
}
BENCHMARK(pattern_fill_rect_full_screen);

void flood_fill_full_screen(benchmark::State& state) {
    raster::Surface surface = full_screen();
    const raster::FillStyle first = raster::solid_fill(15);
    const raster::FillStyle second = raster::solid_fill(0);
    bool use_first = true;
    for (auto _ : state) {
        // The border colour is one the screen never holds, so the whole screen is reached.
        raster::flood_fill(surface, 512, 384, 7, use_first ? first : second);
        use_first = !use_first;
        benchmark::DoNotOptimize(surface.pixels.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(surface.pixels.size()));
}
BENCHMARK(flood_fill_full_screen);

// Whole rows repeating the one above them, as the colour steps' stretch is written: one
// string move over all of them, against one copy per row.
void repeat_rows_full_screen(benchmark::State& state) {
    raster::Surface surface = full_screen();
    const size_t width = screen_width;
    for (auto _ : state) {
        raster::repeat_rows(surface.row(1), width, width * (screen_height - 1));
        benchmark::DoNotOptimize(surface.pixels.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(surface.pixels.size()));
}
BENCHMARK(repeat_rows_full_screen);

void copy_rows_full_screen(benchmark::State& state) {
    raster::Surface surface = full_screen();
    for (auto _ : state) {
        for (int y = 1; y < screen_height; ++y)
            raster::copy_run(surface.row(y), surface.row(0), screen_width);
        benchmark::DoNotOptimize(surface.pixels.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(surface.pixels.size()));
}
BENCHMARK(copy_rows_full_screen);

} // namespace
