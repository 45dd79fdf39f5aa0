// The PNG writer. Sections:
//   encoding  - the filter, level and threads each size of picture gets
//   rows      - a row of colour numbers packed to the bit depth
//   deflate   - blocks of rows filtered and deflated, on several threads, joined in one stream
//   chunks    - the file's chunks
//   file      - the file: its facts, its bit depth, the chunks in order
#include "platform/files/png_writer.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <system_error>
#include <thread>
#include <zlib.h>

#include "platform/files/adler32.h"

namespace files::png {

namespace {

// ---- encoding ----

// How rows are filtered and deflated, chosen by the picture's size from runs of
// `crtcard --png` on the card at each size (bench/headless_run.sh): from 1024x768 up, the Up
// filter at level 1 encodes in well under half the time of no filter at level 6, in a file a
// little larger. Below that the file would grow much more (the 2- and 4-colour modes), and the
// time is small anyway, so smaller pictures keep no filter at level 6. The large pictures' hash
// and symbol buffer are half the size (zlib's memLevel 5, not 6): a little faster, and the
// files come out a little smaller.
struct Encoding {
    int level;
    bool up_filter;
    int mem_level;
};
constexpr size_t fast_encoding_from_pixels = size_t{1024} * 768;
constexpr Encoding small_picture{6, false, 6};
constexpr Encoding large_picture{1, true, 5};
constexpr uint8_t filter_none = 0;
constexpr uint8_t filter_up = 2;
// Every block of rows is deflated on its own and ended on a byte boundary, so that blocks can
// be deflated at the same time and joined into one zlib stream. The picture alone decides
// where blocks start: the file's bytes are the same on every machine.
constexpr int rows_per_block = 256;
// From this many pixels up, blocks are deflated by deflate_workers threads (this one among
// them): the 3840x2160 run needs them to stay within its time, while at 1024x768 each further
// deflate stream costs more memory than its time pays for.
constexpr size_t parallel_from_pixels = size_t{1920} * 1080;
constexpr int deflate_workers = 4;

int workers_for(size_t pixels) {
    return pixels >= parallel_from_pixels ? deflate_workers : 1;
}

// ---- rows ----

// Packs one row of colour numbers, 8 / depth to a byte, the leftmost pixel in the highest
// bits; the last byte's unused low bits stay zero.
template <int depth> void pack_row(const uint8_t* pixels, int width, uint8_t* packed) {
    constexpr int per_byte = 8 / depth;
    constexpr unsigned mask = (1u << depth) - 1;
    const int whole_bytes = width / per_byte;
    for (int byte = 0; byte < whole_bytes; ++byte) {
        unsigned value = 0;
        for (int i = 0; i < per_byte; ++i)
            value = (value << depth) | (pixels[i] & mask);
        packed[byte] = static_cast<uint8_t>(value);
        pixels += per_byte;
    }
    const int left = width - whole_bytes * per_byte;
    if (left > 0) {
        unsigned value = 0;
        for (int i = 0; i < left; ++i)
            value = (value << depth) | (pixels[i] & mask);
        packed[whole_bytes] = static_cast<uint8_t>(value << (depth * (per_byte - left)));
    }
}

// The picture's rows as the file stores them before filtering: colour numbers of a surface at
// a bit depth, or RGB bytes.
struct Rows {
    const raster::Surface* surface = nullptr;
    int bit_depth = 8;
    const uint8_t* rgb = nullptr; // 3 bytes a pixel, when there is no surface
    int width = 0;
    int height = 0;

    size_t bytes() const {
        return surface != nullptr ? (static_cast<size_t>(width) * bit_depth + 7) / 8
                                  : static_cast<size_t>(width) * 3;
    }
    size_t pixels() const { return static_cast<size_t>(width) * height; }

    // Row y: the surface's bytes at depth 8 or the RGB bytes, else packed into out.
    const uint8_t* row(int y, uint8_t* out) const {
        if (surface == nullptr)
            return rgb + static_cast<size_t>(y) * bytes();
        const uint8_t* pixels = surface->row(y);
        switch (bit_depth) {
        case 1:
            pack_row<1>(pixels, width, out);
            return out;
        case 2:
            pack_row<2>(pixels, width, out);
            return out;
        case 4:
            pack_row<4>(pixels, width, out);
            return out;
        default:
            return pixels;
        }
    }
};

// ---- deflate ----

// One block of rows, filtered and deflated: raw deflate data ending on a byte boundary (the
// last block ends the stream), and the Adler-32 of the filtered bytes.
struct Block {
    std::vector<uint8_t> deflated;
    uint32_t adler = 1;
    size_t filtered_bytes = 0;
    bool ok = false;
};

class BlockDeflater {
  public:
    BlockDeflater(const Rows& rows, Encoding encoding)
        : rows_(rows), up_filter_(encoding.up_filter), row_bytes_(rows.bytes()),
          filtered_(row_bytes_ + 1), zeros_(row_bytes_), packed_{std::vector<uint8_t>(row_bytes_),
                                                                 std::vector<uint8_t>(row_bytes_)} {
        // An 8 KiB window and hash level 6 or 5: at most about 64 KiB a stream where zlib's
        // defaults take 320 KiB, for files at most 7% larger (the 2-colour CGA card, 1948
        // bytes not 1834).
        ok_ = deflateInit2(&stream_, encoding.level, Z_DEFLATED, -13, encoding.mem_level,
                           Z_DEFAULT_STRATEGY) == Z_OK;
    }
    ~BlockDeflater() {
        if (ok_)
            deflateEnd(&stream_);
    }
    BlockDeflater(const BlockDeflater&) = delete;
    BlockDeflater& operator=(const BlockDeflater&) = delete;

    void deflate_block(int number, Block& block) {
        if (!ok_ || deflateReset(&stream_) != Z_OK)
            return;
        const int top = number * rows_per_block;
        const int bottom = std::min(top + rows_per_block, rows_.height);
        // The row above the block's first, the Up filter's reference; above the picture, zeros.
        // Packed rows alternate between two buffers, so that the row above is still there.
        const uint8_t* above = top == 0 ? zeros_.data() : rows_.row(top - 1, packed(top - 1));
        block.deflated.resize(row_bytes_ / 8 + 1024);
        stream_.next_out = block.deflated.data();
        stream_.avail_out = static_cast<uInt>(block.deflated.size());
        filtered_[0] = up_filter_ ? filter_up : filter_none;
        for (int y = top; y < bottom; ++y) {
            const uint8_t* row = rows_.row(y, packed(y));
            if (up_filter_)
                subtract(filtered_.data() + 1, row, above, row_bytes_);
            else
                std::memcpy(filtered_.data() + 1, row, row_bytes_);
            above = row;
            block.adler = adler32_update(block.adler, filtered_);
            stream_.next_in = filtered_.data();
            stream_.avail_in = static_cast<uInt>(filtered_.size());
            const bool last_row = y + 1 == bottom;
            const int flush =
                !last_row ? Z_NO_FLUSH : (bottom == rows_.height ? Z_FINISH : Z_SYNC_FLUSH);
            if (!run(block, flush))
                return;
        }
        block.deflated.resize(block.deflated.size() - stream_.avail_out);
        block.filtered_bytes = filtered_.size() * static_cast<size_t>(bottom - top);
        block.ok = true;
    }

  private:
    uint8_t* packed(int y) { return packed_[static_cast<size_t>(y & 1)].data(); }

    // The Up filter: each byte less the one above it. The pointers do not alias, so the loop
    // is done a vector at a time.
    static void subtract(uint8_t* __restrict out, const uint8_t* __restrict row,
                         const uint8_t* __restrict above, size_t count) {
        for (size_t i = 0; i < count; ++i)
            out[i] = static_cast<uint8_t>(row[i] - above[i]);
    }

    // Deflates what is waiting in the stream, growing the block's room as it fills.
    bool run(Block& block, int flush) {
        for (;;) {
            const int status = deflate(&stream_, flush);
            if (status == Z_STREAM_ERROR)
                return false;
            const bool done = flush == Z_FINISH ? status == Z_STREAM_END
                                                : stream_.avail_in == 0 && stream_.avail_out > 0;
            if (done)
                return true;
            const size_t used = block.deflated.size() - stream_.avail_out;
            block.deflated.resize(block.deflated.size() * 2);
            stream_.next_out = block.deflated.data() + used;
            stream_.avail_out = static_cast<uInt>(block.deflated.size() - used);
        }
    }

    const Rows& rows_;
    bool up_filter_;
    size_t row_bytes_;
    std::vector<uint8_t> filtered_;  // the filter type byte, then the filtered row
    std::vector<uint8_t> zeros_;     // the row above the picture
    std::vector<uint8_t> packed_[2]; // rows packed below 8 bits a pixel, alternately
    z_stream stream_{};
    bool ok_ = false;
};

// Deflates every block, taking the next one not yet started until none is left.
void deflate_blocks(const Rows& rows, Encoding encoding, std::vector<Block>& blocks,
                    std::atomic<int>& next) {
    BlockDeflater deflater(rows, encoding);
    for (int number = next++; number < static_cast<int>(blocks.size()); number = next++)
        deflater.deflate_block(number, blocks[static_cast<size_t>(number)]);
}

// The zlib stream of the filtered picture: a header, the blocks joined, their Adler-32.
bool deflate_picture(const Rows& rows, int workers, std::vector<uint8_t>& zlib) {
    std::vector<Block> blocks(
        static_cast<size_t>((rows.height + rows_per_block - 1) / rows_per_block));
    const Encoding encoding =
        rows.pixels() >= fast_encoding_from_pixels ? large_picture : small_picture;
    std::atomic<int> next{0};
    std::vector<std::thread> helpers;
    {
        // A thread that cannot start leaves its share to the others.
        try {
            for (int i = 1; i < workers && i < static_cast<int>(blocks.size()); ++i)
                helpers.emplace_back(deflate_blocks, std::cref(rows), encoding, std::ref(blocks),
                                     std::ref(next));
        } catch (const std::system_error&) {
        }
    }
    deflate_blocks(rows, encoding, blocks, next);
    for (std::thread& helper : helpers)
        helper.join();
    // CMF 0x78: deflate with a 32 KiB window; FLG: the level class (0 fastest, 2 default)
    // and the check bits that make the pair a multiple of 31.
    zlib = {0x78, static_cast<uint8_t>(encoding.level == 1 ? 0x01 : 0x9c)};
    uLong adler = 1;
    for (const Block& block : blocks) {
        if (!block.ok)
            return false;
        zlib.insert(zlib.end(), block.deflated.begin(), block.deflated.end());
        adler = adler32_combine(adler, block.adler, static_cast<z_off_t>(block.filtered_bytes));
    }
    for (int shift = 24; shift >= 0; shift -= 8)
        zlib.push_back(static_cast<uint8_t>(adler >> shift));
    return true;
}

// ---- chunks ----

void put_u32(std::vector<uint8_t>& out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<uint8_t>(value >> shift));
}

// A chunk: its length, type, data and the CRC of the type and data.
void put_chunk(std::vector<uint8_t>& out, const char (&type)[5], const uint8_t* data,
               size_t length) {
    put_u32(out, static_cast<uint32_t>(length));
    const size_t type_at = out.size();
    out.insert(out.end(), type, type + 4);
    if (length > 0)
        out.insert(out.end(), data, data + length);
    const uLong crc = crc32(0, out.data() + type_at, static_cast<uInt>(out.size() - type_at));
    put_u32(out, static_cast<uint32_t>(crc));
}

void put_chunk(std::vector<uint8_t>& out, const char (&type)[5], const std::vector<uint8_t>& data) {
    put_chunk(out, type, data.data(), data.size());
}

} // namespace

// ---- file ----

PngInfo info_for(const raster::DeviceMode& mode) {
    PngInfo info;
    info.driver = std::string(mode.driver_name) + " (" + std::to_string(mode.driver) + ")";
    info.mode = std::string(mode.mode_name) + " (" + std::to_string(mode.mode) + ")";
    // A VGA mode of the user's size is named "VGA 1920x1080" already.
    const std::string adapter = std::string(mode.driver_name) + " ";
    const std::string mode_name = mode.mode_name;
    info.title = "Test card, " + (mode_name.starts_with(adapter) ? mode_name : adapter + mode_name);
    info.xasp = mode.xasp;
    info.yasp = raster::aspect_yasp;
    return info;
}

int bit_depth_for(int colours) {
    if (colours <= 2)
        return 1;
    if (colours <= 4)
        return 2;
    if (colours <= 16)
        return 4;
    return 8;
}

std::vector<uint8_t> encode(const raster::Surface& surface, std::span<const raster::Rgb> palette,
                            const PngInfo& info) {
    return encode_with_workers(surface, palette, info, workers_for(surface.pixels.size()));
}

namespace {

// The file: its header, the palette where the rows are colour numbers, the chunks that say
// what the picture is, and the deflated rows.
std::vector<uint8_t> write_file(const Rows& rows, std::span<const raster::Rgb> palette,
                                const PngInfo& info, int workers) {
    std::vector<uint8_t> zlib;
    if (!deflate_picture(rows, workers, zlib))
        return {};
    const bool indexed = rows.surface != nullptr;

    std::vector<uint8_t> out;
    out.reserve(zlib.size() + 4096);
    static constexpr uint8_t signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    out.insert(out.end(), std::begin(signature), std::end(signature));

    std::vector<uint8_t> data;
    put_u32(data, static_cast<uint32_t>(rows.width));
    put_u32(data, static_cast<uint32_t>(rows.height));
    // Bit depth, colour type 3 (palette) or 2 (RGB), deflate, adaptive filtering, no
    // interlace.
    data.insert(data.end(), {static_cast<uint8_t>(rows.bit_depth),
                             static_cast<uint8_t>(indexed ? 3 : 2), 0, 0, 0});
    put_chunk(out, "IHDR", data);

    // The colours are the adapters' as sRGB values; a test card wants them shown as they are
    // (rendering intent 1, relative colorimetric) rather than remapped for appearance. The
    // chunk comes before the palette.
    data.assign({1});
    put_chunk(out, "sRGB", data);

    if (indexed) {
        data.clear();
        for (const raster::Rgb& colour : palette)
            data.insert(data.end(), {colour.r, colour.g, colour.b});
        put_chunk(out, "PLTE", data);
    }

    // Unit 0 (unknown): yasp pixels per unit across and xasp down make a pixel xasp / yasp
    // as wide as it is high.
    data.clear();
    put_u32(data, static_cast<uint32_t>(info.yasp));
    put_u32(data, static_cast<uint32_t>(info.xasp));
    data.push_back(0);
    put_chunk(out, "pHYs", data);

    auto add_text = [&out, &data](const char* key, const std::string& value) {
        if (value.empty())
            return;
        data.assign(key, key + std::strlen(key));
        data.push_back(0);
        data.insert(data.end(), value.begin(), value.end());
        put_chunk(out, "tEXt", data);
    };
    add_text("Software", std::string("crtcard ") + CRTCARD_VERSION);
    add_text("Title", info.title);
    add_text("Driver", info.driver);
    add_text("Mode", info.mode);
    add_text("Size", std::to_string(rows.width) + "x" + std::to_string(rows.height));
    if (indexed)
        add_text("Colours", std::to_string(palette.size()));
    add_text("Aspect", "xasp " + std::to_string(info.xasp) + " yasp " + std::to_string(info.yasp));

    put_chunk(out, "IDAT", zlib);
    put_chunk(out, "IEND", nullptr, 0);
    return out;
}

} // namespace

std::vector<uint8_t> encode_with_workers(const raster::Surface& surface,
                                         std::span<const raster::Rgb> palette, const PngInfo& info,
                                         int workers) {
    if (surface.width <= 0 || surface.height <= 0 ||
        surface.pixels.size() != static_cast<size_t>(surface.width) * surface.height ||
        palette.empty() || palette.size() > 256 || info.xasp <= 0 || info.yasp <= 0)
        return {};
    Rows rows;
    rows.surface = &surface;
    rows.bit_depth = bit_depth_for(static_cast<int>(palette.size()));
    rows.width = surface.width;
    rows.height = surface.height;
    return write_file(rows, palette, info, workers);
}

std::vector<uint8_t> encode_rgb(int width, int height, std::span<const uint8_t> rgb,
                                const PngInfo& info) {
    if (width <= 0 || height <= 0 ||
        rgb.size() != static_cast<size_t>(width) * static_cast<size_t>(height) * 3 ||
        info.xasp <= 0 || info.yasp <= 0)
        return {};
    Rows rows;
    rows.rgb = rgb.data();
    rows.width = width;
    rows.height = height;
    return write_file(rows, {}, info, workers_for(rows.pixels()));
}

} // namespace files::png
