// The JPEG reader: libjpeg with a source that pulls the file's bytes a block at a time, a
// progress monitor that stops a file of too many scans (libjpeg-turbo's own advice against
// them), and a cap on the store in which libjpeg keeps a progressive file whole. Any warning
// about the data (corrupt data, a bogus progression) ends the reading: a damaged capture would
// be measured wrong. The reading stops at the last row; what follows it is not read.
//
// Grey and colour files become RGB; CMYK (and YCCK) files are converted as a screen shows
// them, with Adobe's inverted values (Photoshop's) taken as they are.
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>

#include <jerror.h>

#include "platform/measure/capture.h"
#include "platform/measure/capture_budget.h"
#include "platform/measure/capture_decoders.h"

namespace measure {

namespace {

enum class JpegStop { none, damaged, unsupported, truncated, input, scans, store, memory };

// Everything libjpeg's callbacks reach, with the error manager first so that the callbacks
// find the rest from info->err.
struct JpegRead {
    jpeg_error_mgr errors;
    jpeg_source_mgr source;
    jpeg_progress_mgr progress;
    std::jmp_buf jump;
    CaptureInput* input = nullptr;
    JpegStop stop = JpegStop::none;
    char text[JMSG_LENGTH_MAX + 200] = "";
};

JpegRead& jpeg_read_of(j_common_ptr info) {
    return *reinterpret_cast<JpegRead*>(info->err);
}

JpegRead& jpeg_read_of(j_decompress_ptr info) {
    return jpeg_read_of(reinterpret_cast<j_common_ptr>(info));
}

[[noreturn]] void jpeg_stop(JpegRead& read, JpegStop stop) {
    read.stop = stop;
    std::longjmp(read.jump, 1);
}

[[noreturn]] void jpeg_fail(j_common_ptr info) {
    JpegRead& read = jpeg_read_of(info);
    info->err->format_message(info, read.text);
    switch (info->err->msg_code) {
    case JERR_OUT_OF_MEMORY:
        jpeg_stop(read, JpegStop::memory);
    case JERR_NO_BACKING_STORE: // the store passed max_memory_to_use
        jpeg_stop(read, JpegStop::store);
    case JERR_ARITH_NOTIMPL:
    case JERR_BAD_PRECISION:
    case JERR_CONVERSION_NOTIMPL:
    case JERR_NOTIMPL:
    case JERR_NOT_COMPILED:
    case JERR_SOF_UNSUPPORTED:
        jpeg_stop(read, JpegStop::unsupported);
    default:
        jpeg_stop(read, JpegStop::damaged);
    }
}

// Warnings (level -1) about the data end the reading; those about metadata a capture does
// not use are let pass. Trace messages (levels 1 and up) are not shown.
void jpeg_message(j_common_ptr info, int level) {
    if (level >= 0)
        return;
    const int code = info->err->msg_code;
    if (code == JWRN_JFIF_MAJOR || code == JWRN_BOGUS_ICC)
        return;
    JpegRead& read = jpeg_read_of(info);
    info->err->format_message(info, read.text);
    jpeg_stop(read, code == JWRN_JPEG_EOF ? JpegStop::truncated : JpegStop::damaged);
}

void jpeg_progress(j_common_ptr info) {
    if (reinterpret_cast<j_decompress_ptr>(info)->input_scan_number > largest_jpeg_scans)
        jpeg_stop(jpeg_read_of(info), JpegStop::scans);
}

void source_start(j_decompress_ptr) {}

boolean source_fill(j_decompress_ptr info) {
    JpegRead& read = jpeg_read_of(info);
    const std::span<const uint8_t> block = read.input->next_block();
    if (block.empty())
        jpeg_stop(read, read.input->failed() ? JpegStop::input : JpegStop::truncated);
    read.source.next_input_byte = block.data();
    read.source.bytes_in_buffer = block.size();
    return TRUE;
}

void source_skip(j_decompress_ptr info, long count) {
    JpegRead& read = jpeg_read_of(info);
    if (count <= 0)
        return;
    size_t left = static_cast<size_t>(count);
    while (left > read.source.bytes_in_buffer) {
        left -= read.source.bytes_in_buffer;
        source_fill(info);
    }
    read.source.next_input_byte += left;
    read.source.bytes_in_buffer -= left;
}

void source_end(j_decompress_ptr) {}

bool is_cmyk(J_COLOR_SPACE space) {
    return space == JCS_CMYK || space == JCS_YCCK;
}

// One row of CMYK as light: plain CMYK holds the ink, Adobe's inverted CMYK the light itself.
void cmyk_to_rgb(const uint8_t* cmyk, uint8_t* rgb, int width, bool inverted) {
    for (int x = 0; x < width; ++x, cmyk += 4, rgb += 3) {
        const unsigned k = inverted ? cmyk[3] : 255u - cmyk[3];
        for (int c = 0; c < 3; ++c) {
            const unsigned light = inverted ? cmyk[c] : 255u - cmyk[c];
            rgb[c] = static_cast<uint8_t>((light * k + 127) / 255);
        }
    }
}

// libjpeg's errors jump back here past the frames in between, so the pixels and the row of
// CMYK belong to the caller, and only plain data lives in this frame across the jumps.
bool decode_jpeg_into(CaptureInput& input, JpegRead& read, std::vector<uint8_t>& rgb,
                      std::vector<uint8_t>& cmyk_row, int& width, int& height) {
    jpeg_decompress_struct info;
    std::memset(&info, 0, sizeof(info));
    info.err = jpeg_std_error(&read.errors);
    read.errors.error_exit = jpeg_fail;
    read.errors.emit_message = jpeg_message;
    read.input = &input;
    if (setjmp(read.jump)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    read.source.init_source = source_start;
    read.source.fill_input_buffer = source_fill;
    read.source.skip_input_data = source_skip;
    read.source.resync_to_restart = jpeg_resync_to_restart;
    read.source.term_source = source_end;
    read.source.next_input_byte = nullptr;
    read.source.bytes_in_buffer = 0;
    info.src = &read.source;
    read.progress.progress_monitor = jpeg_progress;
    info.progress = &read.progress;
    jpeg_read_header(&info, TRUE);
    if (!size_within_budget(info.image_width, info.image_height, read.text, sizeof(read.text))) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    const int64_t pixels = int64_t{info.image_width} * info.image_height;
    if (!input.limit_to_picture(pixels)) {
        read.stop = JpegStop::input;
        jpeg_destroy_decompress(&info);
        return false;
    }
    info.mem->max_memory_to_use = static_cast<long>(jpeg_store_limit(pixels));
    const bool cmyk = is_cmyk(info.jpeg_color_space);
    const bool inverted = cmyk && info.saw_Adobe_marker;
    info.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
    jpeg_start_decompress(&info);
    width = static_cast<int>(info.output_width);
    height = static_cast<int>(info.output_height);
    const size_t row_bytes = static_cast<size_t>(width) * 3;
    if (!allocate_pixels(rgb, row_bytes * height) ||
        (cmyk && !allocate_pixels(cmyk_row, static_cast<size_t>(width) * 4))) {
        std::snprintf(read.text, sizeof(read.text), "out of memory for a %d by %d picture", width,
                      height);
        jpeg_destroy_decompress(&info);
        return false;
    }
    while (info.output_scanline < info.output_height) {
        uint8_t* target = rgb.data() + static_cast<size_t>(info.output_scanline) * row_bytes;
        JSAMPROW row = cmyk ? cmyk_row.data() : target;
        if (jpeg_read_scanlines(&info, &row, 1) != 1)
            jpeg_stop(read, JpegStop::truncated);
        if (cmyk)
            cmyk_to_rgb(cmyk_row.data(), target, width, inverted);
    }
    // Not jpeg_finish_decompress: that would read on to the end of the file.
    jpeg_destroy_decompress(&info);
    return true;
}

} // namespace

bool decode_jpeg(CaptureInput& input, Capture& capture, std::string& reason) {
    std::vector<uint8_t> cmyk_row;
    JpegRead read;
    if (decode_jpeg_into(input, read, capture.rgb, cmyk_row, capture.width, capture.height))
        return true;
    switch (read.stop) {
    case JpegStop::none: // refused before decoding: the reason is in the text
    case JpegStop::memory:
        reason = read.stop == JpegStop::memory ? "out of memory" : read.text;
        break;
    case JpegStop::damaged:
        reason = std::string("the JPEG is damaged: ") + read.text;
        break;
    case JpegStop::unsupported:
        reason = std::string("this kind of JPEG is not read: ") + read.text;
        break;
    case JpegStop::truncated:
        reason = "the JPEG is truncated";
        break;
    case JpegStop::input:
        break;
    case JpegStop::scans:
        reason = "the JPEG has more than " + std::to_string(largest_jpeg_scans) +
                 " scans, more than any encoder writes";
        break;
    case JpegStop::store:
        reason = "the JPEG is kept whole while its scans are read, and that needs more than the "
                 "memory a picture of its size may take";
        break;
    }
    return false;
}

} // namespace measure
