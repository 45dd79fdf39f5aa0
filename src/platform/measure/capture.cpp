/*
 * Turns PNG or JPEG bytes into tightly packed 8-bit RGB, and such a picture back into a PNG. The
 * first bytes of the data, not the file's name, choose the decoder. Both libraries report errors
 * by a long jump, so each decoder sets its landing point before it reads any input, frees the
 * library's structures there, and writes pixels into vectors that its caller owns. The size in the
 * header is checked before those vectors grow.
 */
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

// The length is tested first, so that memcmp does not read past the end of a short file.
bool is_png(std::span<const uint8_t> bytes) {
    static constexpr uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    return bytes.size() >= 8 && std::memcmp(bytes.data(), signature, 8) == 0;
}

bool is_jpeg(std::span<const uint8_t> bytes) {
    return bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF;
}

// The sides are tested before they are multiplied, so the product stays within 64 bits. What
// passes also fits the int that both decoders cast to.
bool size_allowed(int64_t width, int64_t height, std::string& reason) {
    if (width < 1 || height < 1 || width > largest_capture_side || height > largest_capture_side ||
        width * height > largest_capture_pixels) {
        reason = "the picture is " + std::to_string(width) + " by " + std::to_string(height) +
                 " pixels, beyond the " + std::to_string(largest_capture_side) + " by " +
                 std::to_string(largest_capture_side) + " pixels measured";
        return false;
    }
    return true;
}

// Every colour type and depth becomes 8-bit RGB, 16-bit values rounded. The stored values are
// taken as they are, whatever gamma the file declares: a capture is measured as it was
// captured. Transparent pixels are composed over black, as a screen shows them.
struct PngSource {
    std::span<const uint8_t> bytes;
    size_t at = 0;
};

void png_read_bytes(png_structp png, png_bytep out, png_size_t length) {
    auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
    // at never exceeds the size, so this subtraction cannot wrap, whereas at + length could.
    // png_error does not return, so the copy below runs only when all the bytes are there.
    if (source->bytes.size() - source->at < length)
        png_error(png, "the file ends early");
    std::memcpy(out, source->bytes.data() + source->at, length);
    source->at += length;
}

void png_quiet(png_structp, png_const_charp) {}

// libpng's errors jump back past this function's own objects without destroying them, so
// everything it allocates belongs to the caller: the pixels and the table of rows.
bool decode_png_into(std::span<const uint8_t> bytes, std::vector<uint8_t>& rgba,
                     std::vector<png_bytep>& rows, int& width, int& height, std::string& reason) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, png_quiet);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (info == nullptr) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        reason = "out of memory";
        return false;
    }
    // Every libpng error from here on lands in this branch. png and info are not changed after
    // setjmp, so their values still hold after a jump.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        reason = "the PNG is damaged";
        return false;
    }
    PngSource source{bytes, 0};
    png_set_read_fn(png, &source, png_read_bytes);
    // Must come before png_read_info, which tests the header against these limits; a side beyond
    // them ends in the jump above.
    png_set_user_limits(png, largest_capture_side, largest_capture_side);
    png_read_info(png, info);
    if (!size_allowed(png_get_image_width(png, info), png_get_image_height(png, info), reason)) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    // These requests bring every kind of PNG to four bytes a pixel: palettes, shallow greys and
    // transparency entries are expanded, grey is tripled, and an opaque alpha is added where the
    // file has none.
    png_set_expand(png);
    png_set_scale_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    // Comes after the requests above, so that the row size asked for below is that of the
    // converted pixels.
    png_read_update_info(png, info);
    width = static_cast<int>(png_get_image_width(png, info));
    height = static_cast<int>(png_get_image_height(png, info));
    // The row pointers are spaced width * 4 bytes apart, so a longer row would run into the next
    // one, and the last past the buffer.
    if (png_get_rowbytes(png, info) != static_cast<size_t>(width) * 4)
        png_error(png, "unexpected row size");
    rgba.resize(static_cast<size_t>(width) * height * 4);
    rows.resize(height);
    for (int y = 0; y < height; ++y)
        rows[y] = rgba.data() + static_cast<size_t>(y) * width * 4;
    png_read_image(png, rows.data());
    // Reads the chunks after the pixels too, so a file cut short there is refused.
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

std::optional<Capture> decode_png(std::span<const uint8_t> bytes, std::string& reason) {
    std::vector<uint8_t> rgba;
    std::vector<png_bytep> rows;
    Capture capture;
    if (!decode_png_into(bytes, rgba, rows, capture.width, capture.height, reason))
        return std::nullopt;
    capture.rgb.resize(static_cast<size_t>(capture.width) * capture.height * 3);
    for (size_t i = 0, o = 0; i < rgba.size(); i += 4, o += 3) {
        const unsigned alpha = rgba[i + 3];
        // Adding 127 rounds to nearest: 200 at alpha 128 gives 25727 / 255 = 100. Alpha 255 leaves
        // a value unchanged and alpha 0 makes it black.
        for (int c = 0; c < 3; ++c)
            capture.rgb[o + c] = static_cast<uint8_t>((rgba[i + c] * alpha + 127) / 255);
    }
    return capture;
}

// manager must stay the first member: jpeg_fail gets a pointer to it from libjpeg and casts that
// to the whole struct.
struct JpegError {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

// libjpeg requires that its error_exit does not return. The text is formatted before the jump,
// while info still describes the error.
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
    // jpeg_std_error fills in every handler, so the two replacements must follow it.
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = jpeg_fail;
    error.manager.emit_message = jpeg_quiet;
    error.message[0] = '\0';
    // Set before the decompressor is created, since creating it can already raise an error.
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
    // Makes greyscale and YCbCr files come out as three bytes a pixel, which the buffer size and
    // row offsets below rely on.
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    // The output size is valid only once decompression has started.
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
    // The decoders know nothing of the path, so it is put before their reason here.
    if (!capture)
        reason = path + ": " + reason;
    return capture;
}

// Encodes twice: the first call only measures the PNG, the second writes it into a buffer of that
// size. Either failing gives an empty vector. picture.rgb must hold width * height * 3 bytes,
// since libpng reads that many without knowing the vector's size.
std::vector<uint8_t> encode_png(const Capture& picture) {
    png_image image;
    // libpng needs the unused fields zero, its own state pointer among them.
    std::memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(picture.width);
    image.height = static_cast<png_uint_32>(picture.height);
    image.format = PNG_FORMAT_RGB;
    png_alloc_size_t size = 0;
    if (!png_image_write_get_memory_size(image, size, 0, picture.rgb.data(), 0, nullptr))
        return {};
    std::vector<uint8_t> bytes(size);
    // size goes in as the room available and comes back as the bytes written, to which the vector
    // is then cut. The row stride of 0 means rows without padding.
    if (!png_image_write_to_memory(&image, bytes.data(), &size, 0, picture.rgb.data(), 0, nullptr))
        return {};
    bytes.resize(size);
    return bytes;
}

} // namespace measure
