// The PNG and JPEG readers behind decode_capture and read_capture, each pulling its file's
// bytes from a CaptureInput. Each fills the picture, or gives false with a reason that does
// not name the file (or, when the input itself failed, with input.failed() set).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/measure/capture_input.h"

namespace measure {

struct Capture;

bool decode_png(CaptureInput& input, Capture& capture, std::string& reason);
bool decode_jpeg(CaptureInput& input, Capture& capture, std::string& reason);

// Whether a picture of that size is within the budget; otherwise false with the reason in
// text, a buffer of the given size (the readers' callbacks may not allocate).
bool size_within_budget(int64_t width, int64_t height, char* text, size_t size);

// Sizes a buffer without throwing: false when the memory is not there.
bool allocate_pixels(std::vector<uint8_t>& pixels, size_t bytes) noexcept;

} // namespace measure
