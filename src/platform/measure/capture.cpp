/*
 * Turns the bytes of a picture file into 8-bit RGB, and an RGB picture back into PNG bytes. Both
 * ways in build a CaptureInput, from memory or from a path, and hand it to decode_input, which
 * picks the PNG or JPEG decoder by the first bytes and settles on one reason when it fails. Memory
 * running out on the way in becomes a reason too, while encode_png shows a libpng failure by an
 * empty result.
 */
#include "platform/measure/capture.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <new>

#include <png.h>

#include "platform/measure/capture_budget.h"
#include "platform/measure/capture_decoders.h"
#include "platform/measure/capture_input.h"

namespace measure {

bool size_within_budget(int64_t width, int64_t height, char* text, size_t size) {
    // The sides are tested first, so the product is formed only from values up to 16384 and cannot
    // overflow. 8000 by 5000 is exactly 40 million and passes; 8000 by 5001 is refused. text is
    // written only on refusal.
    if (width >= 1 && height >= 1 && width <= largest_capture_side &&
        height <= largest_capture_side && width * height <= largest_capture_pixels)
        return true;
    std::snprintf(text, size,
                  "the picture is %" PRId64 " by %" PRId64 " pixels, beyond the largest measured "
                  "(%" PRId64 " on a side, %" PRId64 " in all)",
                  width, height, largest_capture_side, largest_capture_pixels);
    return false;
}

bool allocate_pixels(std::vector<uint8_t>& pixels, size_t bytes) noexcept {
    try {
        pixels.resize(bytes);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

namespace {

bool is_png(std::span<const uint8_t> bytes) {
    static constexpr uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // The length goes first: a short file gives fewer than 8 bytes, and memcmp would read past
    // them.
    return bytes.size() >= 8 && std::memcmp(bytes.data(), signature, 8) == 0;
}

bool is_jpeg(std::span<const uint8_t> bytes) {
    return bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF;
}

// The picture, or nullopt with the whole reason: the input's own when it failed, otherwise
// the decoder's after the input's name.
std::optional<Capture> decode_input(CaptureInput& input, std::string& reason) {
    Capture capture;
    std::string refusal;
    if (!input.failed()) {
        // peek leaves the bytes in the input, so the chosen decoder still reads the file from its
        // first byte.
        const std::span<const uint8_t> start = input.peek(8);
        bool decoded = false;
        if (is_png(start))
            decoded = decode_png(input, capture, refusal);
        else if (is_jpeg(start))
            decoded = decode_jpeg(input, capture, refusal);
        else
            refusal = start.empty() ? "the file is empty" : "neither a PNG nor a JPEG file";
        if (decoded)
            return capture;
    }
    // Asked again because a read error during peek or decoding can look like an empty or broken
    // file; the input's own reason then replaces refusal.
    if (input.failed())
        reason = input.failure();
    else
        reason = input.name().empty() ? refusal : input.name() + ": " + refusal;
    return std::nullopt;
}

} // namespace

std::optional<Capture> decode_capture(std::span<const uint8_t> bytes, std::string& reason) {
    try {
        CaptureInput input(bytes);
        return decode_input(input, reason);
    } catch (const std::bad_alloc&) {
        reason = "out of memory"; // short enough to need no allocation
        return std::nullopt;
    }
}

std::optional<Capture> read_capture(const std::string& path, std::string& reason) {
    try {
        CaptureInput input(path);
        return decode_input(input, reason);
    } catch (const std::bad_alloc&) {
        reason = "out of memory";
        return std::nullopt;
    }
}

std::vector<uint8_t> encode_png(const Capture& picture) {
    png_image image;
    std::memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(picture.width);
    image.height = static_cast<png_uint_32>(picture.height);
    image.format = PNG_FORMAT_RGB;
    png_alloc_size_t size = 0;
    // This call only works out the size for the buffer that the second call fills. The row stride
    // of 0 stands for rows without padding, as rgb holds them.
    if (!png_image_write_get_memory_size(image, size, 0, picture.rgb.data(), 0, nullptr))
        return {};
    std::vector<uint8_t> bytes(size);
    if (!png_image_write_to_memory(&image, bytes.data(), &size, 0, picture.rgb.data(), 0, nullptr))
        return {};
    bytes.resize(size);
    return bytes;
}

} // namespace measure
