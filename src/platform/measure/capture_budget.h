// What a capture may cost: its size, the memory at the measurement's peak, the bytes read and
// the JPEG scans decoded. The readers refuse a capture beyond these from its header, before
// they allocate anything for its pixels; the tests hold every capture within them to the
// memory rule.
#pragma once

#include <cstdint>

namespace measure {

// The largest capture measured: 16384 pixels on a side and 40 million in all (an 8K screen,
// 7680 by 4320, has 33 million).
constexpr int64_t largest_capture_side = 16384;
constexpr int64_t largest_capture_pixels = 40'000'000;

// The memory rule: at its peak a measurement holds at most 8 bytes per pixel of the capture
// and 32 MiB besides. The picture takes 3 bytes a pixel and the search's luminance 4; a PNG
// with transparency is decoded at 4 bytes a pixel and composed into 3 in place, and a JPEG's
// decoder keeps to the store below. The 32 MiB hold the program, the reference card, the
// decoders' rows and a PNG's largest chunk of metadata (8 MB, libpng's limit).
constexpr int64_t peak_bytes_per_pixel = 8;
constexpr int64_t peak_fixed_bytes = int64_t{32} << 20;

// libjpeg keeps a progressive or multi-scan JPEG whole while it reads the scans: 2 bytes per
// coefficient, 2 bytes a pixel for each component at full size. Beside the 3 bytes a pixel
// of the picture it is decoded into, at most 5 bytes a pixel and 16 MiB: every JPEG with
// subsampled colour, and a full-colour one up to about 16 million pixels.
constexpr int64_t jpeg_store_bytes_per_pixel = 5;
constexpr int64_t jpeg_store_fixed_bytes = int64_t{16} << 20;

constexpr int64_t jpeg_store_limit(int64_t pixels) {
    return pixels * jpeg_store_bytes_per_pixel + jpeg_store_fixed_bytes;
}

// Encoders write about ten scans (libjpeg's progression has 10, 6 for grey); each scan is
// a pass over the whole picture, so a file of thousands of small ones would take minutes.
constexpr int largest_jpeg_scans = 100;

// The most bytes read for a picture: 16 a pixel, twice what a PNG of 16-bit RGBA stored
// without compression takes and five times a JPEG of noise at quality 100, and 16 MiB for
// the metadata. Before the size is known the largest picture's.
constexpr int64_t capture_bytes_per_pixel = 16;
constexpr int64_t capture_fixed_bytes = int64_t{16} << 20;

constexpr int64_t capture_byte_cap(int64_t pixels) {
    return pixels * capture_bytes_per_pixel + capture_fixed_bytes;
}

} // namespace measure
