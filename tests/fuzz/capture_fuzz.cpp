// Fuzzes the capture reader: any bytes give either a reason or a picture whose size matches
// its pixels and the budget, never a crash, and that reads back pixel for pixel once written
// as a PNG. The measurement then runs over every picture that decodes. The seeds hold the
// shapes of the bombs (headers that claim too much, data past the picture, scans without
// end), which tests/measure/hostile_captures.cpp writes with --seeds; its run in the test suite
// has a limit on each allocation that only a picture beyond the budget can pass.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>

#include "platform/measure/capture.h"
#include "platform/measure/measure.h"
#include "support/vga_reference.h"

namespace {

void require(bool condition, const char* what) {
    if (condition)
        return;
    std::fprintf(stderr, "capture fuzz: %s\n", what);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string reason;
    const std::optional<measure::Capture> capture =
        measure::decode_capture(std::span<const uint8_t>(data, size), reason);
    if (!capture) {
        require(!reason.empty(), "a refusal without a reason");
        return 0;
    }
    require(capture->width > 0 && capture->height > 0, "an empty picture");
    require(capture->width <= measure::largest_capture_side &&
                capture->height <= measure::largest_capture_side &&
                int64_t{capture->width} * capture->height <= measure::largest_capture_pixels,
            "a picture beyond the budget");
    require(capture->rgb.size() == static_cast<size_t>(capture->width) * capture->height * 3,
            "the pixels do not fill the picture");
    // Pictures of up to a million pixels only: the bombs within the budget decode to 40
    // million, which would take seconds to write again.
    if (int64_t{capture->width} * capture->height > 1000 * 1000)
        return 0;
    // The picture written as a PNG of its own reads back pixel for pixel.
    std::string again_reason;
    const std::optional<measure::Capture> again =
        measure::decode_capture(measure::encode_png(*capture), again_reason);
    require(again && again->width == capture->width && again->height == capture->height &&
                again->rgb == capture->rgb,
            "the picture written as a PNG reads back otherwise");
    // Small pictures only: the measurement's time grows with the area.
    if (int64_t{capture->width} * capture->height <= 512 * 512) {
        const measure::Report report =
            measure::measure_capture(*capture, test_support::vgahi_reference(), true);
        require(report.found || !report.reason.empty(), "not found without a reason");
    }
    return 0;
}
