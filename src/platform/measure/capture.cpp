#include "platform/measure/capture.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include <jpeglib.h>
#include <png.h>

namespace measure {

namespace {

bool is_png(std::span<const uint8_t> bytes) {
    static constexpr uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    return bytes.size() >= 8 && std::memcmp(bytes.data(), signature, 8) == 0;
}

bool is_jpeg(std::span<const uint8_t> bytes) {
    return bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF;
}

bool size_allowed(int64_t width, int64_t height, std::string& reason) {
    if (width < 1 || height < 1 || width * height > largest_capture_pixels) {
        reason = "the picture is " + std::to_string(width) + " by " + std::to_string(height) +
                 " pixels, more than the " + std::to_string(largest_capture_pixels) +
                 " pixels measured";
        return false;
    }
    return true;
}

// libpng's simplified reader turns every colour type and depth into 8-bit RGB; transparent
// pixels are composed over black, as a screen shows them.
std::optional<Capture> decode_png(std::span<const uint8_t> bytes, std::string& reason) {
    png_image image;
    std::memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
        reason = std::string("not a readable PNG: ") + image.message;
        png_image_free(&image);
        return std::nullopt;
    }
    if (!size_allowed(image.width, image.height, reason)) {
        png_image_free(&image);
        return std::nullopt;
    }
    image.format = PNG_FORMAT_RGB;
    Capture capture;
    capture.width = static_cast<int>(image.width);
    capture.height = static_cast<int>(image.height);
    capture.rgb.resize(PNG_IMAGE_SIZE(image));
    const png_color black{0, 0, 0};
    if (!png_image_finish_read(&image, &black, capture.rgb.data(), 0, nullptr)) {
        reason = std::string("the PNG is damaged: ") + image.message;
        png_image_free(&image);
        return std::nullopt;
    }
    return capture;
}

struct JpegError {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void jpeg_fail(j_common_ptr info) {
    auto* error = reinterpret_cast<JpegError*>(info->err);
    info->err->format_message(info, error->message);
    std::longjmp(error->jump, 1);
}

void jpeg_quiet(j_common_ptr, int) {}

// Only plain C data lives across the jumps back from libjpeg's error handler: the capture is
// filled after the last point that can jump.
bool decode_jpeg_into(std::span<const uint8_t> bytes, std::vector<uint8_t>& rgb, int& width,
                      int& height, std::string& reason) {
    jpeg_decompress_struct info;
    JpegError error;
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = jpeg_fail;
    error.manager.emit_message = jpeg_quiet;
    error.message[0] = '\0';
    if (setjmp(error.jump)) {
        reason = std::string("the JPEG is damaged: ") + error.message;
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&info, TRUE);
    if (!size_allowed(info.image_width, info.image_height, reason)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    width = static_cast<int>(info.output_width);
    height = static_cast<int>(info.output_height);
    rgb.resize(static_cast<size_t>(width) * height * 3);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = rgb.data() + static_cast<size_t>(info.output_scanline) * width * 3;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

} // namespace

std::optional<Capture> decode_capture(std::span<const uint8_t> bytes, std::string& reason) {
    if (is_png(bytes))
        return decode_png(bytes, reason);
    if (is_jpeg(bytes)) {
        Capture capture;
        if (!decode_jpeg_into(bytes, capture.rgb, capture.width, capture.height, reason))
            return std::nullopt;
        return capture;
    }
    reason = "neither a PNG nor a JPEG file";
    return std::nullopt;
}

std::optional<Capture> read_capture(const std::string& path, std::string& reason) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        reason = "cannot open " + path + ": " + std::strerror(errno);
        return std::nullopt;
    }
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)),
                                     std::istreambuf_iterator<char>());
    if (file.bad()) {
        reason = "cannot read " + path + ": " + std::strerror(errno);
        return std::nullopt;
    }
    std::optional<Capture> capture = decode_capture(bytes, reason);
    if (!capture)
        reason = path + ": " + reason;
    return capture;
}

std::vector<uint8_t> encode_png(const Capture& picture) {
    png_image image;
    std::memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(picture.width);
    image.height = static_cast<png_uint_32>(picture.height);
    image.format = PNG_FORMAT_RGB;
    png_alloc_size_t size = 0;
    if (!png_image_write_get_memory_size(image, size, 0, picture.rgb.data(), 0, nullptr))
        return {};
    std::vector<uint8_t> bytes(size);
    if (!png_image_write_to_memory(&image, bytes.data(), &size, 0, picture.rgb.data(), 0, nullptr))
        return {};
    bytes.resize(size);
    return bytes;
}

} // namespace measure
