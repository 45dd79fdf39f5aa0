// The PNG reader: libpng's progressive reader, fed a block at a time, so that the reading
// stops as soon as the last row is in, whatever follows it (more IDAT, a damaged end).
//
// Every colour type and depth becomes 8-bit RGB, 16-bit values rounded. The stored values are
// taken as they are, whatever gamma the file declares: a capture is measured as it was
// captured. Transparent pixels are composed over black, as a screen shows them.
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <string>

#include <png.h>

#include "platform/measure/capture.h"
#include "platform/measure/capture_decoders.h"

namespace measure {

namespace {

// What the callbacks share with the loop that feeds libpng. Only plain data: libpng's errors
// jump back over the callbacks to that loop.
struct PngRead {
    CaptureInput* input = nullptr;
    std::vector<uint8_t>* pixels = nullptr; // 3 bytes a pixel, or 4 with transparency
    std::vector<CaptureText>* texts = nullptr;
    int width = 0, height = 0, channels = 0;
    int last_pass = 0;
    bool complete = false;
    char refusal[200] = "";      // the reader's own reason for stopping
    char library_text[200] = ""; // libpng's error
};

PngRead& png_read_of(png_structp png) {
    return *static_cast<PngRead*>(png_get_progressive_ptr(png));
}

void png_fail(png_structp png, png_const_charp text) {
    auto* read = static_cast<PngRead*>(png_get_error_ptr(png));
    std::snprintf(read->library_text, sizeof(read->library_text), "%s", text);
    png_longjmp(png, 1);
}

// libpng's warnings are about what a capture's reading does not need (a bad ICC profile,
// a text chunk's CRC): they are not shown.
void png_warning_quiet(png_structp, png_const_charp) {}

// The texts that name the card, from the tEXt chunks read before the first IDAT.
void keep_texts(png_structp png, png_infop info, std::vector<CaptureText>& kept) {
    png_textp texts = nullptr;
    const int count = png_get_text(png, info, &texts, nullptr);
    for (int i = 0; i < count; ++i) {
        if (texts[i].key == nullptr || texts[i].text == nullptr)
            continue;
        for (const char* wanted : capture_text_keywords)
            if (std::strcmp(texts[i].key, wanted) == 0)
                kept.push_back({wanted, std::string(texts[i].text,
                                                    strnlen(texts[i].text, longest_capture_text))});
    }
}

void png_info_ready(png_structp png, png_infop info) {
    PngRead& read = png_read_of(png);
    keep_texts(png, info, *read.texts);
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    if (!size_within_budget(width, height, read.refusal, sizeof(read.refusal)))
        png_error(png, read.refusal);
    const int colour_type = png_get_color_type(png, info);
    const bool alpha =
        (colour_type & PNG_COLOR_MASK_ALPHA) != 0 || png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    png_set_expand(png);
    png_set_scale_16(png);
    png_set_gray_to_rgb(png);
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    read.width = static_cast<int>(width);
    read.height = static_cast<int>(height);
    read.channels = alpha ? 4 : 3;
    // With libpng's interlace handling every pass goes over every row, the seventh last.
    read.last_pass = passes > 1 ? 6 : 0;
    if (png_get_channels(png, info) != read.channels ||
        png_get_rowbytes(png, info) != static_cast<size_t>(width) * read.channels)
        png_error(png, "unexpected row size");
    if (!read.input->limit_to_picture(int64_t{width} * height))
        png_error(png, "too large");
    if (!allocate_pixels(*read.pixels, static_cast<size_t>(width) * height * read.channels)) {
        std::snprintf(read.refusal, sizeof(read.refusal), "out of memory for a %u by %u picture",
                      width, height);
        png_error(png, read.refusal);
    }
}

void png_row_ready(png_structp png, png_bytep row, png_uint_32 number, int pass) {
    PngRead& read = png_read_of(png);
    if (number >= static_cast<png_uint_32>(read.height))
        return;
    const size_t row_bytes = static_cast<size_t>(read.width) * read.channels;
    png_bytep target = read.pixels->data() + number * row_bytes;
    if (read.last_pass > 0)
        png_progressive_combine_row(png, target, row);
    else if (row != nullptr)
        std::memcpy(target, row, row_bytes);
    if (pass == read.last_pass && number + 1 == static_cast<png_uint_32>(read.height))
        read.complete = true;
}

// The end of the file before the last row: libpng takes a stream that ends early for a
// warning only.
void png_end_reached(png_structp png, png_infop) {
    PngRead& read = png_read_of(png);
    if (!read.complete)
        std::snprintf(read.refusal, sizeof(read.refusal), "the PNG ends before its last row");
}

// libpng's errors jump back past this function's own objects without destroying them, so
// everything it allocates belongs to the caller.
bool decode_png_into(CaptureInput& input, PngRead& read) {
    png_structp png =
        png_create_read_struct(PNG_LIBPNG_VER_STRING, &read, png_fail, png_warning_quiet);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (info == nullptr) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        std::snprintf(read.refusal, sizeof(read.refusal), "out of memory");
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    // Only the chunks that make the picture are read (IHDR, PLTE, tRNS, IDAT), and the plain
    // texts that name the card (tEXt, not compressed, a few dozen at most); the others are
    // skipped unparsed, however many there are.
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    static const png_byte text_chunk[] = {'t', 'E', 'X', 't', '\0'};
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_AS_DEFAULT, text_chunk, 1);
    png_set_chunk_cache_max(png, 32);
    png_set_progressive_read_fn(png, &read, png_info_ready, png_row_ready, png_end_reached);
    while (!read.complete) {
        const std::span<const uint8_t> block = input.next_block();
        if (block.empty())
            break;
        png_process_data(png, info, const_cast<png_bytep>(block.data()), block.size());
    }
    png_destroy_read_struct(&png, &info, nullptr);
    return read.complete;
}

// The pixels over black, in place: each RGBA pixel becomes the RGB one at three quarters of
// its place, which no later pixel has read yet.
void compose_over_black(std::vector<uint8_t>& pixels) {
    size_t out = 0;
    for (size_t in = 0; in + 3 < pixels.size(); in += 4, out += 3) {
        const unsigned alpha = pixels[in + 3];
        for (int c = 0; c < 3; ++c)
            pixels[out + c] = static_cast<uint8_t>((pixels[in + c] * alpha + 127) / 255);
    }
    pixels.resize(out);
    pixels.shrink_to_fit(); // gives back a quarter; keeps all when that cannot be had
}

} // namespace

// The size in the IHDR chunk, which comes first: a picture beyond the budget is refused, and
// the bytes read are held to what the picture can need, before libpng reads any further (it
// tells the size only at the first IDAT, after whatever chunks come between).
bool size_from_header(CaptureInput& input, std::string& reason) {
    const std::span<const uint8_t> start = input.peek(24);
    if (start.size() < 24 || std::memcmp(start.data() + 12, "IHDR", 4) != 0)
        return true; // libpng says what is wrong
    const auto number = [&](size_t at) {
        return uint32_t{start[at]} << 24 | uint32_t{start[at + 1]} << 16 |
               uint32_t{start[at + 2]} << 8 | start[at + 3];
    };
    const uint32_t width = number(16), height = number(20);
    char text[200];
    if (!size_within_budget(width, height, text, sizeof(text))) {
        reason = text;
        return false;
    }
    return input.limit_to_picture(int64_t{width} * height);
}

bool decode_png(CaptureInput& input, Capture& capture, std::string& reason) {
    if (!size_from_header(input, reason))
        return false;
    PngRead read;
    read.input = &input;
    read.pixels = &capture.rgb;
    read.texts = &capture.texts;
    if (!decode_png_into(input, read)) {
        if (read.refusal[0] != '\0')
            reason = read.refusal;
        else if (read.library_text[0] != '\0')
            reason = std::string("the PNG is damaged: ") + read.library_text;
        else if (!input.failed())
            reason = "the PNG is truncated";
        return false;
    }
    capture.width = read.width;
    capture.height = read.height;
    if (read.channels == 4)
        compose_over_black(capture.rgb);
    return true;
}

} // namespace measure
