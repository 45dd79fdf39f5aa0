// Speed of --measure on captures of the VGAHI card scaled (bilinear) to 1920x1080 and
// 3840x2160, decoding the PNG and measuring it as the module does, on one core:
//   measure/words    the words name the card (drawn once, outside the timing): at most 100 ms
//                    at 1920x1080, 300 ms at 3840x2160
//   measure/search   nothing names it: every mode's card is drawn (inside the timing, as a run
//                    draws them) and tried; at most 300 ms at 1920x1080
//   taskset -c 2 build/release/bench/crtcard_bench --benchmark_filter=measure
//       --benchmark_repetitions=5 --benchmark_report_aggregates_only=true   (one command line)
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "platform/command_line/listing.h"
#include "platform/measure/capture.h"
#include "platform/measure/measure.h"
#include "platform/measure/mode_search.h"
#include "platform/startup/reference_card.h"
#include "support/vga_reference.h"

namespace {

// The card scaled to width by height with bilinear interpolation between pixel centres.
measure::Capture scaled(const measure::Reference& card, int width, int height) {
    measure::Capture capture;
    capture.width = width;
    capture.height = height;
    capture.rgb.resize(static_cast<size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y) {
        const double sy =
            std::clamp((y + 0.5) * card.height / height - 0.5, 0.0, card.height - 1.0);
        const int y0 = static_cast<int>(sy), y1 = std::min(y0 + 1, card.height - 1);
        for (int x = 0; x < width; ++x) {
            const double sx =
                std::clamp((x + 0.5) * card.width / width - 0.5, 0.0, card.width - 1.0);
            const int x0 = static_cast<int>(sx), x1 = std::min(x0 + 1, card.width - 1);
            const double fx = sx - x0, fy = sy - y0;
            const raster::Rgb corners[4] = {card.rgb(x0, y0), card.rgb(x1, y0), card.rgb(x0, y1),
                                            card.rgb(x1, y1)};
            uint8_t* out = capture.rgb.data() + (static_cast<size_t>(y) * width + x) * 3;
            const auto mix = [&](auto channel) {
                return static_cast<uint8_t>(std::lround(
                    (1 - fy) * ((1 - fx) * channel(corners[0]) + fx * channel(corners[1])) +
                    fy * ((1 - fx) * channel(corners[2]) + fx * channel(corners[3]))));
            };
            out[0] = mix([](const raster::Rgb& c) { return c.r; });
            out[1] = mix([](const raster::Rgb& c) { return c.g; });
            out[2] = mix([](const raster::Rgb& c) { return c.b; });
        }
    }
    return capture;
}

// The modes as the start-up offers them, and its drawing of one.
std::vector<measure::CardName> table_modes() {
    std::vector<measure::CardName> modes;
    for (const command_line::listing::ListedMode& mode : command_line::listing::listed_modes())
        modes.push_back({mode.adapter, mode.mode});
    return modes;
}

std::optional<measure::Reference> draw_card(const measure::CardName& card) {
    measure::Reference reference;
    std::string console;
    if (startup::reference_card::render({{card.adapter, card.mode}, std::nullopt}, reference,
                                        console) != 0)
        return std::nullopt;
    return reference;
}

// One --measure run's work after the start-up: the capture decoded and measured, with the
// words' card or without.
void measure_run(benchmark::State& state, bool words) {
    const measure::Reference& card = test_support::vgahi_reference();
    const std::vector<uint8_t> png = measure::encode_png(
        scaled(card, static_cast<int>(state.range(0)), static_cast<int>(state.range(1))));
    const std::vector<measure::CardName> modes = table_modes();
    for (auto _ : state) {
        std::string reason;
        const std::optional<measure::Capture> capture = measure::decode_capture(png, reason);
        const measure::Measured measured =
            measure::measure_any(*capture, words ? &card : nullptr, modes, draw_card, false);
        if (!measured.report.found || measured.report.mode != "VGAHI")
            state.SkipWithError(measured.report.reason.c_str());
        benchmark::DoNotOptimize(measured.report.left);
    }
}

BENCHMARK_CAPTURE(measure_run, words, true)
    ->Name("measure/words")
    ->Args({1920, 1080})
    ->Args({3840, 2160})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(measure_run, search, false)
    ->Name("measure/search")
    ->Args({1920, 1080})
    ->Args({3840, 2160})
    ->Unit(benchmark::kMillisecond);

} // namespace
