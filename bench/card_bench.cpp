// Speed of the complete card, drawn in memory as a run draws it, beside a memset clear of the
// same surface: at 1024x768 the card should draw in at most six clears' time, at 3840x2160 in
// at most three. Each drawing benchmark also reports its own time in clears ("clears"). On
// a shared machine both times drift together, so every card is timed right after one clear of
// its own, and "clears" is the total of the cards' times over the total of those clears'.
// card_layers draws the 1024x768 card's first layers only, to show what each one costs, and
// card_targets the four corner targets alone. first_layer_floor is the floor under the first
// layer, picture_floor what writing the finished card alone costs: see there.
//   build/release/bench/crtcard_bench --benchmark_filter='card|clear|floor'
//       --benchmark_repetitions=5 --benchmark_report_aggregates_only=true   (one command line)
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "card/card.h"
#include "card/geometry.h"
#include "platform/graphics.h"
#include "platform/raster/devices.h"
#include "platform/raster/span.h"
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

// The four corner targets alone, drawn over the card so far, which is put back before each
// drawing.
void card_targets(benchmark::State& state) {
    start_card(6, 1);
    drawframe();
    drawstrips();
    drawbands();
    raster::Surface& surface = screen::surface_for_drawing();
    const std::vector<uint8_t> before = surface.pixels;
    for (auto _ : state) {
        std::memcpy(surface.pixels.data(), before.data(), before.size());
        benchmark::ClobberMemory();
        const auto start = std::chrono::steady_clock::now();
        drawtarget(2, 2);
        drawtarget(2, 16);
        drawtarget(20, 2);
        drawtarget(20, 16);
        benchmark::DoNotOptimize(screen::surface().pixels.data());
        benchmark::ClobberMemory();
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    stop_card();
}

// The floor under the card's first layer: the background, the large circle's interior and
// rim and the grid's lines, at the card's own places, written by the plainest loops on the
// surface a run draws on, in clears as above. "passes" writes them one after another over
// the whole surface, as the library does; "rows" writes every row whole before the next.
// Neither draws anything else of the card.
struct FirstLayer {
    std::vector<int> columns;              // the vertical grid lines
    std::vector<int> lines;                // the rows of the horizontal ones
    std::vector<std::pair<int, int>> disc; // each row's interior, left > right where none
};

FirstLayer first_layer() {
    FirstLayer layer;
    const int16_t product_x = to16(11 * to16(maxx - cardwidth));
    for (int16_t k = to16(-(product_x / cardwidth)), x = cardx(k, 1); x <= maxx; x = cardx(++k, 1))
        if (x >= 0)
            layer.columns.push_back(x);
    const int16_t product_y = to16(9 * to16(maxy - cardheight));
    for (int16_t k = to16(-(product_y / cardheight)), y = cardy(k, 1); y <= maxy; y = cardy(++k, 1))
        if (y >= 0)
            layer.lines.push_back(y);
    const int64_t rx = radiusx(8), ry = radiusy(8);
    for (int y = 0; y <= maxy; ++y) {
        const int64_t dy = y - midy;
        int64_t half = -1;
        if (dy * dy <= ry * ry) // the widest dx with (dx/rx)^2 + (dy/ry)^2 <= 1
            for (half = rx;
                 half > 0 && half * half * ry * ry + dy * dy * rx * rx > rx * rx * ry * ry;)
                --half;
        layer.disc.emplace_back(static_cast<int>(midx - half), static_cast<int>(midx + half));
    }
    return layer;
}

inline void draw_disc_row(uint8_t* row, std::pair<int, int> run) {
    if (run.first > run.second)
        return;
    std::memset(row + run.first, white, static_cast<size_t>(run.second - run.first) + 1);
    row[run.first] = black;
    row[run.second] = black;
}

void first_layer_floor(benchmark::State& state, bool by_rows, int16_t driver, int16_t mode,
                       int width, int height) {
    start_card(driver, mode, width, height);
    const FirstLayer layer = first_layer();
    raster::Surface& surface = screen::surface_for_drawing();
    const auto w = static_cast<size_t>(surface.width);
    std::vector<uint8_t> is_line(static_cast<size_t>(surface.height), 0);
    for (const int y : layer.lines)
        is_line[static_cast<size_t>(y)] = 1;
    time_after_clears(state, [&] {
        if (by_rows) {
            for (int y = 0; y < surface.height; ++y) {
                uint8_t* const row = surface.row(y);
                if (is_line[static_cast<size_t>(y)]) { // a line across all else
                    std::memset(row, white, w);
                    continue;
                }
                std::memset(row, bkcolor, w);
                draw_disc_row(row, layer.disc[static_cast<size_t>(y)]);
                for (const int x : layer.columns)
                    row[x] = white;
            }
            return;
        }
        std::memset(surface.pixels.data(), bkcolor, surface.pixels.size());
        for (int y = 0; y < surface.height; ++y)
            draw_disc_row(surface.row(y), layer.disc[static_cast<size_t>(y)]);
        for (int y = 0; y < surface.height; ++y) {
            uint8_t* const row = surface.row(y);
            for (const int x : layer.columns)
                row[x] = white;
        }
        for (const int y : layer.lines)
            std::memset(surface.row(y), white, w);
    });
    stop_card();
}

// The finished card written into the surface with nothing left to work out, in clears as
// above: "copy" copies it from another buffer, "runs" writes its rows from a list made
// beforehand of their runs of one colour, each stretch of equal rows drawn once and repeated
// with the library's string move. No way of drawing the card can write less than the
// finished picture; "runs" is what that takes when each pixel is written once.
struct PictureRows {
    struct Run {
        uint32_t left, count;
        uint64_t colours; // the colour in every byte, as the library's run writer takes it
    };
    std::vector<int> starts;            // each stretch of equal rows' first row, then the height
    std::vector<std::vector<Run>> runs; // the runs of each stretch's first row
    size_t run_count = 0;
};

// A row's runs, left to right, each sixteen bytes at a time from its left end: the last
// store may run past the run's right end, into runs that are written next and cover it
// again. Only the runs whose stores would pass the row's end are written exactly, with the
// library's run writer, which must always end a run exactly since what lies beyond it on the
// surface stays. Where the compiler places this loop moves its time from build to build.
void write_row_runs(uint8_t* row, const std::vector<PictureRows::Run>& runs, size_t width) {
    for (const PictureRows::Run& run : runs) {
        if (run.left + run.count + 15 > width) {
            raster::store_run(row + run.left, run.count, run.colours);
            continue;
        }
        const uint64_t block[2] = {run.colours, run.colours};
        uint8_t* const out = row + run.left;
        size_t at = 0;
        do {
            std::memcpy(out + at, block, 16);
            at += 16;
        } while (at < run.count);
    }
}

PictureRows picture_rows(const raster::Surface& picture) {
    PictureRows rows;
    const auto width = static_cast<size_t>(picture.width);
    for (int y = 0; y < picture.height; ++y) {
        if (y > 0 && std::memcmp(picture.row(y), picture.row(y - 1), width) == 0)
            continue;
        rows.starts.push_back(y);
        auto& runs = rows.runs.emplace_back();
        const uint8_t* const row = picture.row(y);
        for (size_t x = 0; x < width;) {
            size_t end = x + 1;
            while (end < width && row[end] == row[x])
                ++end;
            runs.push_back({static_cast<uint32_t>(x), static_cast<uint32_t>(end - x),
                            raster::repeated(row[x])});
            x = end;
        }
        rows.run_count += runs.size();
    }
    rows.starts.push_back(picture.height);
    return rows;
}

void picture_floor(benchmark::State& state, bool from_runs, int16_t driver, int16_t mode, int width,
                   int height) {
    start_card(driver, mode, width, height);
    drawcard();
    const raster::Surface picture = screen::surface();
    const PictureRows rows = picture_rows(picture);
    raster::Surface& surface = screen::surface_for_drawing();
    const auto w = static_cast<size_t>(surface.width);
    time_after_clears(state, [&] {
        if (!from_runs) {
            std::memcpy(surface.pixels.data(), picture.pixels.data(), picture.pixels.size());
            return;
        }
        for (size_t k = 0; k + 1 < rows.starts.size(); ++k) {
            uint8_t* const row = surface.row(rows.starts[k]);
            write_row_runs(row, rows.runs[k], w);
            const auto repeated_rows = static_cast<size_t>(rows.starts[k + 1] - rows.starts[k] - 1);
            if (repeated_rows > 0)
                raster::repeat_rows(row + w, w, repeated_rows * w);
        }
    });
    if (screen::surface().pixels != picture.pixels)
        state.SkipWithError("the picture written is not the card");
    state.counters["runs"] = static_cast<double>(rows.run_count);
    state.counters["stretches"] = static_cast<double>(rows.starts.size() - 1);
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
BENCHMARK(card_targets)->UseManualTime()->Unit(benchmark::kMicrosecond);
// The floors at the two sizes that the card's goals name, each both ways, in this order.
struct FloorSize {
    const char* name;
    int16_t driver, mode;
    int width, height;
};
constexpr FloorSize floor_sizes[] = {{"1024x768", 6, 1, 0, 0}, {"3840x2160", 9, 2, 3840, 2160}};
template <typename Floor>
void register_floors(const char* floor_name, Floor floor, const char* const (&ways)[2]) {
    for (const FloorSize& size : floor_sizes)
        for (int way = 0; way < 2; ++way)
            benchmark::RegisterBenchmark(
                (std::string(floor_name) + "/" + size.name + "_" + ways[way]).c_str(),
                [=](benchmark::State& state) {
                    floor(state, way == 1, size.driver, size.mode, size.width, size.height);
                })
                ->UseManualTime()
                ->Unit(benchmark::kMicrosecond);
}
constexpr const char* first_layer_ways[2] = {"passes", "rows"};
constexpr const char* picture_ways[2] = {"copy", "runs"};
[[maybe_unused]] const bool floors_registered = [] {
    register_floors("first_layer_floor", first_layer_floor, first_layer_ways);
    register_floors("picture_floor", picture_floor, picture_ways);
    return true;
}();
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
