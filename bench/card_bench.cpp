// Speed of the complete card, drawn in memory as a run draws it, beside a memset clear of the
// same surface: at 1024x768 the card should draw in at most six clears' time, at 3840x2160 in
// at most three. Each drawing benchmark also reports its own time in clears ("clears"). On
// a shared machine both times drift together, so every card is timed right after one clear of
// its own, and "clears" is the total of the cards' times over the total of those clears'.
// card_layers draws the 1024x768 card's first layers only, to show what each one costs.
//   build/release/bench/crtcard_bench --benchmark_filter='card|clear'
//       --benchmark_repetitions=5 --benchmark_report_aggregates_only=true   (one command line)
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>

#include "card/card.h"
#include "card/geometry.h"
#include "platform/graphics.h"
#include "platform/raster/devices.h"
#include "platform/screen.h"
#include "support/graphics_fixture.h"

namespace {

// A classic mode by driver and mode number, or (width, height) for VGA's default mode at that
// size.
void start_card(int16_t driver, int16_t mode, int width = 0, int height = 0) {
    raster::clear_custom_vga_mode();
    if (width > 0)
        raster::use_custom_vga_mode(width, height);
    test_support::start_graphics(driver, mode);
}

void stop_card() {
    screen::reset_for_tests();
    raster::clear_custom_vga_mode();
}

void clear_surface() {
    raster::Surface& surface = screen::surface_for_drawing();
    std::memset(surface.pixels.data(), 8, surface.pixels.size());
    benchmark::DoNotOptimize(surface.pixels.data());
    benchmark::ClobberMemory();
}

void set_pixel_counters(benchmark::State& state) {
    const auto bytes = static_cast<int64_t>(screen::surface().pixels.size());
    state.SetBytesProcessed(state.iterations() * bytes);
}

// The benchmark's own time is the drawing's alone (manual time); the clear before each
// drawing is timed apart.
template <typename Draw> void time_after_clears(benchmark::State& state, Draw draw) {
    double drawing = 0, clearing = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        clear_surface();
        const auto cleared = std::chrono::steady_clock::now();
        draw();
        benchmark::DoNotOptimize(screen::surface().pixels.data());
        benchmark::ClobberMemory();
        const std::chrono::duration<double> card_time = std::chrono::steady_clock::now() - cleared;
        state.SetIterationTime(card_time.count());
        drawing += card_time.count();
        clearing += std::chrono::duration<double>(cleared - start).count();
    }
    state.counters["clears"] = drawing / clearing;
}

void card(benchmark::State& state, int16_t driver, int16_t mode, int width, int height) {
    start_card(driver, mode, width, height);
    time_after_clears(state, drawcard);
    set_pixel_counters(state);
    stop_card();
}

// The card up to and including one of its first layers at 1024x768, the waiting rectangles
// written out at the end (as looking at the screen does): what a layer costs is its time
// less the one before it, and the whole card's less the last.
void card_layers(benchmark::State& state, int layers) {
    start_card(6, 1);
    void (*const layer[])() = {drawframe, drawstrips, drawbands};
    time_after_clears(state, [&] {
        for (int k = 0; k < layers; ++k)
            layer[k]();
    });
    stop_card();
}

void clear(benchmark::State& state, int16_t driver, int16_t mode, int width, int height) {
    start_card(driver, mode, width, height);
    for (auto _ : state)
        clear_surface();
    set_pixel_counters(state);
    stop_card();
}

BENCHMARK_CAPTURE(card, 1024x768_IBM8514HI, 6, 1, 0, 0)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(clear, 1024x768_IBM8514HI, 6, 1, 0, 0)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(card_layers, 1024x768_frame, 1)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(card_layers, 1024x768_to_strips, 2)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(card_layers, 1024x768_to_bands, 3)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(card, 640x480_VGAHI, 9, 2, 0, 0)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(clear, 640x480_VGAHI, 9, 2, 0, 0)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(card, 720x348_HGCHI, 7, 0, 0, 0)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(clear, 720x348_HGCHI, 7, 0, 0, 0)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(card, 320x200_CGAC1, 1, 1, 0, 0)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(clear, 320x200_CGAC1, 1, 1, 0, 0)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(card, 1920x1080, 9, 2, 1920, 1080)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(clear, 1920x1080, 9, 2, 1920, 1080)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(card, 3840x2160, 9, 2, 3840, 2160)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(clear, 3840x2160, 9, 2, 3840, 2160)->Unit(benchmark::kMicrosecond);

} // namespace
