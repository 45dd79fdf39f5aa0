// Hostile captures, each made on the spot by a small generator (no large file is kept in the
// tree): bombs that decode to far more than they weigh, headers that lie about the size,
// truncations, damage, files of too many JPEG scans or too much PNG data, and kinds that are
// rare in captures (CMYK, 16-bit, interlaced with transparency).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace test_support::hostile {

using Bytes = std::vector<uint8_t>;

// ---- PNG ----

// A chunk: length, type, data and CRC.
Bytes png_chunk(const char* type, std::span<const uint8_t> data);
// The signature and the IHDR chunk.
Bytes png_start(uint32_t width, uint32_t height, int bit_depth, int colour_type,
                bool interlaced = false);
// A zlib stream of count zero bytes, at deflate's best ratio (about 1000 to 1) however long.
Bytes zlib_of_zeros(uint64_t count);
// The stream's bytes as IDAT chunks of 8 KiB, as encoders write them, then IEND.
Bytes png_idat_and_end(std::span<const uint8_t> stream);
// The bytes of a PNG's picture before compression: every row (of every pass when interlaced)
// with its filter byte.
uint64_t png_raw_bytes(uint32_t width, uint32_t height, int bits_per_pixel, bool interlaced);
// A black picture (all bytes zero), with extra zero bytes in the stream after the picture.
Bytes png_of_zeros(uint32_t width, uint32_t height, int bit_depth, int colour_type,
                   bool interlaced = false, uint64_t extra = 0);
// An 8-bit RGB picture of a smooth pattern that libpng compresses, for truncation and damage.
Bytes png_pattern(int width, int height);
// A picture of 8-bit RGB, or RGBA with alpha, written by libpng (interlaced if asked), each
// sample the value pattern_sample gives.
Bytes png_written(int width, int height, bool alpha, bool interlaced);
uint8_t pattern_sample(int x, int y, int channel);

// ---- JPEG ----

struct JpegScan {
    int component; // -1: all components (a DC scan); otherwise the one component
    int first, last;
    int high, low; // successive approximation: Ah, Al
};

struct JpegSpec {
    int width = 64, height = 64;
    int components = 3;          // 1 grey, 3 RGB, 4 CMYK
    bool ycck = false;           // for 4 components: stored as YCCK rather than CMYK
    bool adobe = true;           // for 4 components: with Adobe's marker (inverted values)
    bool full_colour = false;    // 3 components: no subsampling of the colour
    bool progressive = false;    // libjpeg's own progression
    std::vector<JpegScan> scans; // a scan script of one's own
    int quality = 90;
    bool noise = false;         // a pattern of noise rather than a smooth one
    std::vector<uint8_t> solid; // one value per component for every pixel, if given
};

Bytes jpeg_of(const JpegSpec& spec);
// A progressive file's last scan repeated so many times before its end: each repeat is as
// valid as the first, as the 30,000 scans of a hostile file are.
Bytes jpeg_with_repeated_scan(const Bytes& progressive, int repeats);
// The size in the frame header (SOF) set to another.
Bytes jpeg_with_size(Bytes jpeg, uint16_t width, uint16_t height);
// The sample precision in the frame header set to another (12: not read by this libjpeg).
Bytes jpeg_with_precision(Bytes jpeg, uint8_t bits);
// The first scan's coded data overwritten from its middle on with bytes that are no Huffman
// codes.
Bytes jpeg_with_damaged_data(Bytes jpeg);
// Scans of one coefficient each, first at Al 10 and then refined a bit at a time: every one
// valid, 11 for each coefficient of each component.
std::vector<JpegScan> longest_valid_script(int components);
// A valid script of exactly count scans (at most 100) for a grey picture.
std::vector<JpegScan> grey_script_of(int count);
// APP15 markers of 64 KiB each, so many of them, before the frame header.
Bytes jpeg_with_metadata(const Bytes& jpeg, int markers);

} // namespace test_support::hostile
