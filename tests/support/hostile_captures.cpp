// Hostile captures made byte by byte: PNG and JPEG files that lie about their size, inflate
// without end, are cut short or damaged, for the measurement's readers. Sections:
//   png  - chunks, streams of zeros, patterns and files written by libpng
//   jpeg - segments, scripts of scans and files with their headers changed
#include "support/hostile_captures.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <stdexcept>

#include <jpeglib.h>
#include <png.h>
#include <zlib.h>

namespace test_support::hostile {

// ---- png ----

namespace {

// Most significant byte first, as PNG stores its numbers: 640 becomes 00 00 02 80.
void put32(Bytes& out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<uint8_t>(value >> shift));
}

void append(Bytes& out, std::span<const uint8_t> more) {
    out.insert(out.end(), more.begin(), more.end());
}

// Raw deflate of count zeros, ended with a full flush: byte-aligned, and no match in a later
// piece reaches back into it, so that copies of it follow one another as one stream.
Bytes deflate_piece(size_t count) {
    z_stream stream{};
    // Negative window bits leave out zlib's header and checksum, which zlib_of_zeros writes once
    // around all the pieces.
    if (deflateInit2(&stream, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2");
    const Bytes zeros(count, 0);
    // Deflate shrinks zeros about a thousandfold, so this is roughly twice the need, and the 64
    // covers small counts.
    Bytes out(count / 500 + 64);
    stream.next_in = const_cast<Bytef*>(zeros.data());
    stream.avail_in = static_cast<uInt>(zeros.size());
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    // Z_FINISH would mark the last block, and a reader would stop after the first piece. Input
    // left over would mean that the output had no room.
    const int status = deflate(&stream, Z_FULL_FLUSH);
    if (status != Z_OK || stream.avail_in != 0)
        throw std::runtime_error("deflate");
    out.resize(out.size() - stream.avail_out);
    deflateEnd(&stream);
    return out;
}

} // namespace

Bytes png_chunk(const char* type, std::span<const uint8_t> data) {
    Bytes out;
    put32(out, static_cast<uint32_t>(data.size()));
    // The length counts the data alone, but the checksum covers type and data, so it starts after
    // the length. A chunk without data takes 12 bytes.
    const size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    append(out, data);
    put32(out, static_cast<uint32_t>(crc32(0, out.data() + start, out.size() - start)));
    return out;
}

Bytes png_start(uint32_t width, uint32_t height, int bit_depth, int colour_type, bool interlaced) {
    Bytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes header;
    put32(header, width);
    put32(header, height);
    // The two zeros are the compression and filter methods, the only ones that PNG defines. The
    // size goes in as given, whatever data follows.
    header.insert(header.end(), {static_cast<uint8_t>(bit_depth), static_cast<uint8_t>(colour_type),
                                 0, 0, static_cast<uint8_t>(interlaced ? 1 : 0)});
    append(out, png_chunk("IHDR", header));
    return out;
}

Bytes zlib_of_zeros(uint64_t count) {
    constexpr size_t piece_bytes = 1 << 20;
    // Compressed on the first call and then copied, so memory and time go with the compressed
    // size: 2.5 MiB of zeros takes two copies and one piece of 524288 made for the rest.
    static const Bytes piece = deflate_piece(piece_bytes);
    // The zlib header for a window of 32 KiB, which matches the 15 window bits of the pieces.
    Bytes out = {0x78, 0xDA};
    for (uint64_t left = count; left > 0;) {
        if (left >= piece_bytes) {
            append(out, piece);
            left -= piece_bytes;
        } else {
            append(out, deflate_piece(static_cast<size_t>(left)));
            left = 0;
        }
    }
    out.insert(out.end(), {0x03, 0x00}); // a last block of fixed codes holding only its end
    // Adler-32 of zeros: the first sum stays 1 and the second grows by 1 a byte.
    put32(out, static_cast<uint32_t>((count % 65521) << 16 | 1));
    return out;
}

Bytes png_idat_and_end(std::span<const uint8_t> stream) {
    Bytes out;
    // The chunks cut one zlib stream at arbitrary places, which PNG allows: 20000 bytes go out as
    // 8192, 8192 and 3616.
    for (size_t at = 0; at < stream.size(); at += 8192)
        append(out,
               png_chunk("IDAT", stream.subspan(at, std::min<size_t>(8192, stream.size() - at))));
    append(out, png_chunk("IEND", {}));
    return out;
}

uint64_t png_raw_bytes(uint32_t width, uint32_t height, int bits_per_pixel, bool interlaced) {
    const auto rows = [&](uint64_t w, uint64_t h) {
        // Each row has a filter byte and is padded to whole bytes: 10 pixels of 1 bit take 1 + 2
        // bytes. An empty pass has no rows and so no filter bytes either. The 64-bit sums hold
        // sizes well past 4 GiB.
        return w == 0 || h == 0 ? 0 : h * (1 + (w * bits_per_pixel + 7) / 8);
    };
    if (!interlaced)
        return rows(width, height);
    // The first column and row of each of Adam7's seven passes, and the steps between its pixels.
    static constexpr int x0[] = {0, 4, 0, 2, 0, 1, 0}, dx[] = {8, 8, 4, 4, 2, 2, 1};
    static constexpr int y0[] = {0, 0, 4, 0, 2, 0, 1}, dy[] = {8, 8, 8, 4, 4, 2, 2};
    uint64_t total = 0;
    // Rounds up the pixels left after the start: 5 columns give the first pass (5 + 7) / 8 = 1 and
    // the second, from column 4, (1 + 7) / 8 = 1, while 4 columns give the second none.
    for (int pass = 0; pass < 7; ++pass)
        total +=
            rows(width > uint32_t(x0[pass]) ? (width - x0[pass] + dx[pass] - 1) / dx[pass] : 0,
                 height > uint32_t(y0[pass]) ? (height - y0[pass] + dy[pass] - 1) / dy[pass] : 0);
    return total;
}

Bytes png_of_zeros(uint32_t width, uint32_t height, int bit_depth, int colour_type, bool interlaced,
                   uint64_t extra) {
    // Indexed by PNG's colour type, which must be 0 to 6; types 1 and 5 do not exist. Type 6 at
    // depth 8 gives 32 bits a pixel.
    static constexpr int channels[] = {1, 0, 3, 1, 2, 0, 4};
    const int bits = bit_depth * channels[colour_type];
    Bytes out = png_start(width, height, bit_depth, colour_type, interlaced);
    // A palette picture must have its palette before the data; one entry is enough, as the zeros
    // all refer to index 0.
    if (colour_type == 3) {
        const uint8_t palette[3] = {0, 0, 0};
        append(out, png_chunk("PLTE", palette));
    }
    // A zero filter byte means an unfiltered row, so the zeros serve as filter bytes and pixels
    // alike. With extra at 0 the stream inflates to just what the header calls for; anything more
    // runs past the last row.
    append(out,
           png_idat_and_end(zlib_of_zeros(png_raw_bytes(width, height, bits, interlaced) + extra)));
    return out;
}

Bytes png_pattern(int width, int height) {
    Bytes rgb(static_cast<size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
            // The ramp runs from 0 to 255 over the width; max keeps a picture one pixel wide from
            // dividing by zero.
            p[0] = static_cast<uint8_t>(x * 255 / std::max(1, width - 1));
            p[1] = static_cast<uint8_t>(y * 255 / std::max(1, height - 1));
            p[2] = static_cast<uint8_t>((x ^ y) & 0xFF);
        }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGB;
    png_alloc_size_t size = 0;
    // The first call finds the size and the second writes, setting size to the bytes used. A row
    // stride of 0 means rows without padding.
    if (!png_image_write_get_memory_size(image, size, 0, rgb.data(), 0, nullptr))
        throw std::runtime_error("png_image_write_get_memory_size");
    Bytes out(size);
    if (!png_image_write_to_memory(&image, out.data(), &size, 0, rgb.data(), 0, nullptr))
        throw std::runtime_error("png_image_write_to_memory");
    out.resize(size);
    return out;
}

// A test can work out the expected sample from its place alone. Sums wrap at 256: (3, 2) in
// channel 1 gives 111 + 202 + 85 + 6 = 404, stored as 148.
uint8_t pattern_sample(int x, int y, int channel) {
    return static_cast<uint8_t>(x * 37 + y * 101 + channel * 85 + (x * y) % 7);
}

Bytes png_written(int width, int height, bool alpha, bool interlaced) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    Bytes out;
    if (setjmp(png_jmpbuf(png)))
        throw std::runtime_error("libpng could not write the picture");
    png_set_write_fn(
        png, &out,
        [](png_structp writer, png_bytep bytes, png_size_t size) {
            auto* target = static_cast<Bytes*>(png_get_io_ptr(writer));
            target->insert(target->end(), bytes, bytes + size);
        },
        nullptr);
    const int channels = alpha ? 4 : 3;
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 alpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB,
                 interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    Bytes pixels(static_cast<size_t>(width) * height * channels);
    std::vector<png_bytep> rows(height);
    // libpng takes the whole picture as row pointers into pixels, since an interlaced file goes
    // over the rows several times; both vectors must last until png_write_png returns.
    for (int y = 0; y < height; ++y) {
        rows[y] = pixels.data() + static_cast<size_t>(y) * width * channels;
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < channels; ++c)
                rows[y][x * channels + c] = pattern_sample(x, y, c);
    }
    png_set_rows(png, info, rows.data());
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// ---- jpeg ----

namespace {

// libjpeg does not expect error_exit to return, and its default one ends the process; the
// exception fails just the one test.
[[noreturn]] void jpeg_generator_failed(j_common_ptr info) {
    char text[JMSG_LENGTH_MAX];
    info->err->format_message(info, text);
    throw std::runtime_error(std::string("libjpeg: ") + text);
}

// A marker segment of a JPEG: where its marker starts and where the next one does (for a
// scan, after its coded data).
struct Segment {
    uint8_t code;
    size_t start, end;
};

std::vector<Segment> segments_of(const Bytes& jpeg) {
    std::vector<Segment> found;
    // Skips the start-of-image marker, which has no length field.
    size_t at = 2;
    while (at + 3 < jpeg.size() && jpeg[at] == 0xFF) {
        const uint8_t code = jpeg[at + 1];
        if (code == 0xD9)
            break;
        // The length counts its own two bytes but not the marker: a length of 17 puts the next
        // marker 19 bytes after this one.
        size_t end = at + 2 + (size_t{jpeg[at + 2]} << 8 | jpeg[at + 3]);
        if (code == 0xDA) // coded data up to a marker that is neither a stuffed 0xFF nor RSTn
            while (end + 1 < jpeg.size() && !(jpeg[end] == 0xFF && jpeg[end + 1] != 0 &&
                                              (jpeg[end + 1] < 0xD0 || jpeg[end + 1] > 0xD7)))
                ++end;
        found.push_back({code, at, end});
        at = end;
    }
    return found;
}

Segment first_segment(const Bytes& jpeg, std::initializer_list<uint8_t> codes) {
    for (const Segment& segment : segments_of(jpeg))
        if (std::find(codes.begin(), codes.end(), segment.code) != codes.end())
            return segment;
    throw std::runtime_error("no such marker in the JPEG");
}

size_t find_frame_header(const Bytes& jpeg) {
    // The frame headers of baseline, extended sequential and progressive files, which share one
    // layout.
    return first_segment(jpeg, {0xC0, 0xC1, 0xC2}).start;
}

} // namespace

Bytes jpeg_of(const JpegSpec& spec) {
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    errors.error_exit = jpeg_generator_failed;
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(spec.width);
    info.image_height = static_cast<JDIMENSION>(spec.height);
    info.input_components = spec.components;
    info.in_color_space = spec.components == 1   ? JCS_GRAYSCALE
                          : spec.components == 3 ? JCS_RGB
                                                 : JCS_CMYK;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, spec.quality, TRUE);
    // jpeg_set_colorspace sets the sampling factors and the Adobe marker's flag itself, so the
    // flag here and the factors below must be changed after it.
    if (spec.components == 4) {
        jpeg_set_colorspace(&info, spec.ycck ? JCS_YCCK : JCS_CMYK);
        info.write_Adobe_marker = spec.adobe ? TRUE : FALSE;
    }
    if (spec.full_colour)
        for (int c = 0; c < info.num_components; ++c)
            info.comp_info[c].h_samp_factor = info.comp_info[c].v_samp_factor = 1;
    // libjpeg keeps a pointer to these entries, so the vector must outlive the compression.
    std::vector<jpeg_scan_info> script;
    for (const JpegScan& scan : spec.scans) {
        jpeg_scan_info entry{};
        // A negative component puts all of them in one interleaved scan.
        if (scan.component < 0) {
            entry.comps_in_scan = info.num_components;
            for (int c = 0; c < info.num_components; ++c)
                entry.component_index[c] = c;
        } else {
            entry.comps_in_scan = 1;
            entry.component_index[0] = scan.component;
        }
        entry.Ss = scan.first;
        entry.Se = scan.last;
        entry.Ah = scan.high;
        entry.Al = scan.low;
        script.push_back(entry);
    }
    // A script given by the caller wins over the progressive flag, which brings in libjpeg's own
    // script.
    if (!script.empty()) {
        info.scan_info = script.data();
        info.num_scans = static_cast<int>(script.size());
    } else if (spec.progressive) {
        jpeg_simple_progression(&info);
    }
    jpeg_start_compress(&info, TRUE);
    // A fixed seed, so that noise gives the same file on each run.
    std::mt19937 random(7);
    Bytes row(static_cast<size_t>(spec.width) * spec.components);
    while (info.next_scanline < info.image_height) {
        const unsigned y = info.next_scanline;
        // A solid colour wins over noise, and needs a value for each component. The default is a
        // slope that differs by component: at (10, 20), component 1 gets 10 * 2 + 20 * 2 = 60.
        for (int x = 0; x < spec.width; ++x)
            for (int c = 0; c < spec.components; ++c)
                row[static_cast<size_t>(x) * spec.components + c] =
                    !spec.solid.empty() ? spec.solid[c]
                    : spec.noise        ? static_cast<uint8_t>(random())
                                 : static_cast<uint8_t>((x * (c + 1) + y * (3 - c % 3)) & 0xFF);
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    Bytes out(buffer, buffer + size);
    jpeg_destroy_compress(&info);
    // The buffer that jpeg_mem_dest allocates belongs to the caller and outlives the compressor,
    // so it is freed here, after the copy.
    std::free(buffer);
    return out;
}

Bytes jpeg_with_repeated_scan(const Bytes& progressive, int repeats) {
    const std::vector<Segment> found = segments_of(progressive);
    auto last = std::find_if(found.rbegin(), found.rend(),
                             [](const Segment& segment) { return segment.code == 0xDA; });
    if (last == found.rend())
        throw std::runtime_error("no scan in the JPEG");
    // Cuts the file after its last scan, without the end marker, which is added again behind the
    // copies. The tables defined before that scan stay in force, so the copies need none of their
    // own.
    Bytes out(progressive.begin(), progressive.begin() + static_cast<long>(last->end));
    for (int i = 0; i < repeats; ++i)
        out.insert(out.end(), progressive.begin() + static_cast<long>(last->start),
                   progressive.begin() + static_cast<long>(last->end));
    out.insert(out.end(), {0xFF, 0xD9});
    return out;
}

Bytes jpeg_with_size(Bytes jpeg, uint16_t width, uint16_t height) {
    const size_t at = find_frame_header(jpeg);
    // After the marker, the length and the precision comes the height, before the width. The coded
    // data keeps its old size, so header and data disagree.
    jpeg[at + 5] = static_cast<uint8_t>(height >> 8);
    jpeg[at + 6] = static_cast<uint8_t>(height);
    jpeg[at + 7] = static_cast<uint8_t>(width >> 8);
    jpeg[at + 8] = static_cast<uint8_t>(width);
    return jpeg;
}

Bytes jpeg_with_precision(Bytes jpeg, uint8_t bits) {
    jpeg[find_frame_header(jpeg) + 4] = bits;
    return jpeg;
}

Bytes jpeg_with_damaged_data(Bytes jpeg) {
    const Segment scan = first_segment(jpeg, {0xDA});
    // The coded data starts after the scan's own header. The first half of it stays as it was, and
    // the markers after the scan keep their places.
    const size_t data = scan.start + 2 + (size_t{jpeg[scan.start + 2]} << 8 | jpeg[scan.start + 3]);
    // 0xFF 0x00 is a stuffed 0xFF: a run of ones, which no Huffman table holds as a code.
    for (size_t at = data + (scan.end - data) / 2; at + 1 < scan.end; at += 2) {
        jpeg[at] = 0xFF;
        jpeg[at + 1] = 0x00;
    }
    return jpeg;
}

std::vector<JpegScan> longest_valid_script(int components) {
    std::vector<JpegScan> script;
    // Bit 10 comes first with high at 0, then each scan adds the next lower bit; a refinement's
    // high must equal the low of the scan before it. Three components make 11 + 3 * 63 * 11 = 2090
    // scans.
    for (int low = 10; low >= 0; --low)
        script.push_back({-1, 0, 0, low == 10 ? 0 : low + 1, low});
    for (int c = 0; c < components; ++c)
        for (int k = 1; k < 64; ++k)
            for (int low = 10; low >= 0; --low)
                script.push_back({c, k, k, low == 10 ? 0 : low + 1, low});
    return script;
}

std::vector<JpegScan> grey_script_of(int count) {
    std::vector<JpegScan> script = {{-1, 0, 0, 0, 0}};
    // The constant term, single coefficients, then one scan for the rest: 5 gives 0, 1, 2, 3 and 4
    // to 63. A count below 2 still gives two scans, as a progressive scan cannot hold the constant
    // term together with others.
    if (count <= 64) {
        for (int k = 1; k < count - 1; ++k)
            script.push_back({0, k, k, 0, 0});
        script.push_back({0, std::max(1, count - 1), 63, 0, 0});
        return script;
    }
    // These 63 scans leave out the lowest bit, so that the loop below has refinements to add: 100
    // takes 64 scans and 36 refinements. There is one for each coefficient, which carries counts
    // up to 127.
    for (int k = 1; k < 64; ++k)
        script.push_back({0, k, k, 0, 1});
    for (int k = 1; static_cast<int>(script.size()) < count; ++k)
        script.push_back({0, k, k, 1, 0});
    return script;
}

Bytes jpeg_with_metadata(const Bytes& jpeg, int markers) {
    Bytes out(jpeg.begin(), jpeg.begin() + 2);
    // An application segment of the greatest length, 65535 with the length field and 65537 with
    // the marker; 16 of them add just over 1 MiB ahead of the picture.
    Bytes segment = {0xFF, 0xEF, 0xFF, 0xFF};
    segment.resize(65535 + 2, 0x20);
    for (int i = 0; i < markers; ++i)
        append(out, segment);
    out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
    return out;
}

} // namespace test_support::hostile
