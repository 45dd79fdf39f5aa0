// Speed of --measure on captures of the VGAHI card scaled (bilinear) to 1920x1080 and
// 3840x2160: decoding the PNG and measuring it should take at most 100 ms and 300 ms on one
// core (the reference card is drawn once, outside the timing; it takes a few milliseconds).
//   taskset -c 2 build/release/bench/crtcard_bench --benchmark_filter=measure
//       --benchmark_repetitions=5 --benchmark_report_aggregates_only=true   (one command line)
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/measure/capture.h"
#include "platform/measure/measure.h"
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

void measure_capture(benchmark::State& state) {
    const measure::Reference& card = test_support::vgahi_reference();
    const std::vector<uint8_t> png = measure::encode_png(
        scaled(card, static_cast<int>(state.range(0)), static_cast<int>(state.range(1))));
    for (auto _ : state) {
        std::string reason;
        const std::optional<measure::Capture> capture = measure::decode_capture(png, reason);
        const measure::Report report = measure::measure_capture(*capture, card, false);
        if (!report.found)
            state.SkipWithError(report.reason.c_str());
        benchmark::DoNotOptimize(report.left);
    }
}

BENCHMARK(measure_capture)
    ->Name("measure/capture")
    ->Args({1920, 1080})
    ->Args({3840, 2160})
    ->Unit(benchmark::kMillisecond);

} // namespace
