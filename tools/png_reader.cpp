/*
 * Turns PNG bytes, from memory or a file, into a DecodedPng by way of libpng. The file path loads
 * everything and joins the memory path, which sets up one job holding input, result and row
 * pointers. libpng pulls its input through a callback, and an error in it or in libpng jumps back
 * to a single cleanup point. A caller therefore gets a complete picture or nullopt, never a partly
 * filled one.
 */
#include "tools/png_reader.h"

#include <algorithm>
#include <csetjmp>
#include <fstream>
#include <iterator>
#include <png.h>

namespace png_reader {

namespace {

// Borrows the caller's bytes, which must stay alive until decoding ends. The position never passes
// the end, so the subtraction in read_bytes cannot wrap.
struct ReadSource {
    std::span<const uint8_t> bytes;
    size_t position = 0;
};

// Built before the libpng calls so that an error's long jump skips no object with a
// destructor.
struct DecodeJob {
    ReadSource source;
    DecodedPng result;
    std::vector<png_bytep> rows;
};

// Delivers exactly length bytes or does not return, since libpng has no way to learn of a short
// read. With 10 bytes and position 8, a request for 4 fails because only 2 are left.
void read_bytes(png_structp png, png_bytep data, size_t length) {
    auto* source = static_cast<ReadSource*>(png_get_io_ptr(png));
    if (source->bytes.size() - source->position < length)
        png_error(png, "truncated");
    std::copy_n(source->bytes.data() + source->position, length, data);
    source->position += length;
}

// Must not return to libpng. The message is dropped, as callers learn only that decoding failed.
[[noreturn]] void on_error(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}

void on_warning(png_structp, png_const_charp) {}

bool run_libpng(DecodeJob& job) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, on_error, on_warning);
    if (png == nullptr)
        return false;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    // Reached a second time, with a nonzero value, after any error below. png and info are set
    // before this point and not changed after it, so they are still valid to free.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }

    png_set_read_fn(png, &job.source, read_bytes);
    png_read_info(png, info);
    DecodedPng& result = job.result;
    const int colour_type = png_get_color_type(png, info);
    // RGB at 16 bits a channel leaves this false and is refused below, as are grey and alpha
    // pictures.
    result.rgb = colour_type == PNG_COLOR_TYPE_RGB && png_get_bit_depth(png, info) == 8;
    if (colour_type != PNG_COLOR_TYPE_PALETTE && !result.rgb)
        png_error(png, "neither an indexed nor an RGB picture");
    result.width = static_cast<int>(png_get_image_width(png, info));
    result.height = static_cast<int>(png_get_image_height(png, info));
    result.bit_depth = png_get_bit_depth(png, info);
    result.interlaced = png_get_interlace_type(png, info) != PNG_INTERLACE_NONE;

    png_colorp colours = nullptr;
    int colour_count = 0;
    if (png_get_PLTE(png, info, &colours, &colour_count) != 0)
        for (int i = 0; i < colour_count; ++i)
            result.palette.push_back({colours[i].red, colours[i].green, colours[i].blue});

    png_uint_32 x_per_unit = 0, y_per_unit = 0;
    int unit = 0;
    if (png_get_pHYs(png, info, &x_per_unit, &y_per_unit, &unit) != 0) {
        result.has_physical_size = true;
        result.x_pixels_per_unit = x_per_unit;
        result.y_pixels_per_unit = y_per_unit;
        result.physical_unit = unit;
    }

    // One byte per pixel holding the colour number, not scaled up.
    if (result.bit_depth < 8)
        png_set_packing(png);
    // Has to come before png_read_update_info, which settles the row layout from the
    // transformations requested so far.
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    // A row 640 pixels wide takes 640 bytes when indexed and 1920 as RGB.
    const size_t row_bytes = static_cast<size_t>(result.width) * (result.rgb ? 3 : 1);
    result.pixels.resize(row_bytes * result.height);
    // The rows point into pixels, so pixels must not be resized from here on.
    job.rows.resize(static_cast<size_t>(result.height));
    for (int y = 0; y < result.height; ++y)
        job.rows[y] = result.pixels.data() + static_cast<size_t>(y) * row_bytes;
    png_read_image(png, job.rows.data());
    // Texts after the pixels land in the same info, after those before them.
    png_read_end(png, info);

    // The texts belong to info, so they are copied before it is destroyed.
    png_textp texts = nullptr;
    int text_count = 0;
    png_get_text(png, info, &texts, &text_count);
    for (int i = 0; i < text_count; ++i)
        result.texts.emplace_back(texts[i].key, texts[i].text != nullptr ? texts[i].text : "");
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

} // namespace

// With duplicate keys the first in file order wins; an empty text is still a value, not nullopt.
std::optional<std::string> DecodedPng::text(std::string_view key) const {
    for (const auto& [text_key, value] : texts)
        if (text_key == key)
            return value;
    return std::nullopt;
}

std::optional<DecodedPng> decode(std::span<const uint8_t> bytes) {
    DecodeJob job;
    job.source.bytes = bytes;
    if (!run_libpng(job))
        return std::nullopt;
    return std::move(job.result);
}

std::optional<DecodedPng> decode_file(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return std::nullopt;
    // Stream buffer iterators take the bytes raw, without skipping whitespace. An empty file gives
    // no bytes and fails at the first read_bytes.
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(file),
                                     std::istreambuf_iterator<char>()};
    if (file.bad())
        return std::nullopt;
    return decode(bytes);
}

} // namespace png_reader
