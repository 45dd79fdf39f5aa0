// The PNG writer, and the PNG reader of the tests and tools: pictures of every depth and size
// decoded back, the chunks and rows as the file stores them, and what each refuses. Sections:
//   pictures    - the test pictures, a round trip, and the file's chunks and rows read without
//                 libpng
//   round trips - every depth and size decoded to its pixels, palette, chunks and row filters
//   the file    - threads, pngcheck, packing, texts, the chunks' order and what PNG cannot hold
//   the reader  - damaged and other files refused, a file read
#include "platform/files/png_writer.h"
#include "tools/png_reader.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <string>
#include <vector>

#include "support/process.h"
#include "support/scratch.h"

namespace {

using files::png::encode;
using files::png::encode_with_workers;
using files::png::PngInfo;
using png_reader::decode;
using test_support::write_file;

// ---- pictures ----

raster::Surface make_surface(int width, int height, int colours) {
    raster::Surface surface;
    surface.width = width;
    surface.height = height;
    surface.pixels.resize(static_cast<size_t>(width) * height);
    // Every colour appears, and neighbours differ so that packing errors show.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            surface.pixels[static_cast<size_t>(y) * width + x] =
                static_cast<uint8_t>((x * 7 + y * 13 + x * y) % colours);
    return surface;
}

std::vector<raster::Rgb> make_palette(int colours) {
    std::vector<raster::Rgb> palette;
    for (int i = 0; i < colours; ++i)
        palette.push_back(
            {static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), static_cast<uint8_t>(i * 37)});
    return palette;
}

PngInfo vga_info() {
    return {"VGA (9)", "VGAHI (2)", 10000, 10000, "Test card, VGA VGAHI"};
}

PngInfo ega_info() {
    return {"EGA (3)", "EGAHI (1)", 7750, 10000, "Test card, EGA EGAHI"};
}

// A picture of every colour written with EGAHI's aspect and read back: the tests below check
// what came back. Fails (fatally, for ASSERT_NO_FATAL_FAILURE) when either step gives nothing.
struct RoundTrip {
    raster::Surface surface;
    std::vector<raster::Rgb> palette;
    std::vector<uint8_t> file;
    std::optional<png_reader::DecodedPng> decoded;
};

void round_trip(int width, int height, int colours, RoundTrip& trip) {
    trip.surface = make_surface(width, height, colours);
    trip.palette = make_palette(colours);
    trip.file = encode(trip.surface, trip.palette, ega_info());
    ASSERT_FALSE(trip.file.empty());
    trip.decoded = decode(trip.file);
    ASSERT_TRUE(trip.decoded.has_value());
}

uint32_t big_endian_32(const uint8_t* bytes) {
    return uint32_t{bytes[0]} << 24 | uint32_t{bytes[1]} << 16 | uint32_t{bytes[2]} << 8 | bytes[3];
}

struct Chunk {
    std::string type;
    std::vector<uint8_t> data;
};

// The file's chunks as stored, read without libpng so that what libpng hides (filters, chunk
// order) can be checked.
std::vector<Chunk> chunks_of(const std::vector<uint8_t>& file) {
    std::vector<Chunk> chunks;
    size_t at = 8;
    while (at + 12 <= file.size()) {
        const uint32_t length = big_endian_32(&file[at]);
        Chunk chunk;
        chunk.type.assign(reinterpret_cast<const char*>(&file[at + 4]), 4);
        chunk.data.assign(file.begin() + at + 8, file.begin() + at + 8 + length);
        chunks.push_back(std::move(chunk));
        at += 12 + length;
    }
    return chunks;
}

// The inflated image data: for each row a filter byte, then the packed pixels.
std::vector<uint8_t> raw_image_data(const std::vector<uint8_t>& file) {
    std::vector<uint8_t> compressed;
    for (const Chunk& chunk : chunks_of(file))
        if (chunk.type == "IDAT")
            compressed.insert(compressed.end(), chunk.data.begin(), chunk.data.end());
    std::vector<uint8_t> raw(1 << 24);
    uLongf raw_size = raw.size();
    EXPECT_EQ(uncompress(raw.data(), &raw_size, compressed.data(), compressed.size()), Z_OK);
    raw.resize(raw_size);
    return raw;
}

// ---- round trips ----

// Every bit depth at small and odd sizes, and heights around the blocks: rows are deflated in
// blocks of 256 joined into one zlib stream, and pictures from 1024x768 up take the Up filter.
// Heights that end on a block's last row, one row past it, and past several boundaries, on both
// sides of the size where the filter changes.
struct PictureCase {
    int width;
    int height;
    int colours;
    int bit_depth;
    uint8_t filter; // every row's filter type: 0 none, 2 Up
};

void PrintTo(const PictureCase& c, std::ostream* out) {
    *out << c.width << "x" << c.height << " in " << c.colours << " colours";
}

// clang-format off
const PictureCase picture_cases[] = {
    // width height colours depth filter
    {    3,     5,     2,   1,    0},
    {   17,     4,     2,   1,    0},
    {    7,     3,     4,   2,    0},
    {  320,   200,     4,   2,    0},
    {    5,     2,    16,   4,    0},
    {  640,   480,    16,   4,    0},
    {    9,     4,   256,   8,    0},
    {  320,   200,   256,   8,    0},
    {  300,   256,    16,   4,    0},
    {  300,   257,    16,   4,    0},
    {    5,  1300,     2,   1,    0},
    {  640,   513,     4,   2,    0},
    { 1024,   768,   256,   8,    2},
    { 1024,   769,    16,   4,    2},
    { 1100,  1025,     4,   2,    2},
    { 2048,  1537,     2,   1,    2},
};
// clang-format on

class PngPicture : public testing::TestWithParam<PictureCase> {};

TEST_P(PngPicture, DecodesToItsPixelsPaletteAndChunksWithOneFilterForEveryRow) {
    const PictureCase& c = GetParam();
    RoundTrip trip;
    ASSERT_NO_FATAL_FAILURE(round_trip(c.width, c.height, c.colours, trip));
    const std::optional<png_reader::DecodedPng>& decoded = trip.decoded;
    EXPECT_EQ(decoded->width, c.width);
    EXPECT_EQ(decoded->height, c.height);
    EXPECT_EQ(decoded->bit_depth, c.bit_depth);
    EXPECT_FALSE(decoded->interlaced);
    EXPECT_EQ(decoded->palette, trip.palette);
    EXPECT_TRUE(decoded->pixels == trip.surface.pixels);
    ASSERT_TRUE(decoded->has_physical_size);
    EXPECT_EQ(decoded->physical_unit, 0);
    EXPECT_EQ(decoded->x_pixels_per_unit, 10000u);
    EXPECT_EQ(decoded->y_pixels_per_unit, 7750u);
    EXPECT_EQ(decoded->text("Driver"), "EGA (3)");
    EXPECT_EQ(decoded->text("Mode"), "EGAHI (1)");
    EXPECT_EQ(decoded->text("Size"), std::to_string(c.width) + "x" + std::to_string(c.height));
    EXPECT_EQ(decoded->text("Colours"), std::to_string(c.colours));
    EXPECT_EQ(decoded->text("Aspect"), "xasp 7750 yasp 10000");

    // zlib itself inflates the whole stream and checks its Adler-32, which libpng may leave
    // unread once it has every row.
    const std::vector<uint8_t> raw = raw_image_data(trip.file);
    const size_t row_bytes = (static_cast<size_t>(c.width) * c.bit_depth + 7) / 8;
    ASSERT_EQ(raw.size(), (row_bytes + 1) * c.height);
    int other_filters = 0;
    for (int y = 0; y < c.height; ++y)
        other_filters += raw[y * (row_bytes + 1)] != c.filter;
    EXPECT_EQ(other_filters, 0);
}

INSTANTIATE_TEST_SUITE_P(Sizes, PngPicture, testing::ValuesIn(picture_cases),
                         [](const testing::TestParamInfo<PictureCase>& info) {
                             return std::to_string(info.param.width) + "x" +
                                    std::to_string(info.param.height) + "_" +
                                    std::to_string(info.param.colours);
                         });

// ---- the file ----

// From 1920x1080 up the blocks are deflated by several threads: the file is the same bytes
// whatever their number and from one run to the next, and it decodes to the picture.
TEST(PngWriter, TheNumberOfThreadsNeverChangesTheFile) {
    for (const auto& [width, height] : {std::pair{1920, 1080}, std::pair{1920, 1283}}) {
        SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
        const raster::Surface surface = make_surface(width, height, 16);
        const std::vector<raster::Rgb> palette = make_palette(16);
        const std::vector<uint8_t> file = encode(surface, palette, vga_info());
        ASSERT_FALSE(file.empty());
        EXPECT_TRUE(encode(surface, palette, vga_info()) == file);
        for (const int workers : {1, 2, 3, 8})
            EXPECT_TRUE(encode_with_workers(surface, palette, vga_info(), workers) == file)
                << workers << " threads";
        const std::optional<png_reader::DecodedPng> decoded = decode(file);
        ASSERT_TRUE(decoded.has_value());
        EXPECT_TRUE(decoded->pixels == surface.pixels);
        EXPECT_EQ(decoded->palette, palette);
        const size_t row_bytes = static_cast<size_t>(width) / 2;
        EXPECT_EQ(raw_image_data(file).size(), (row_bytes + 1) * height);
    }
}

// pngcheck reads every chunk, checks each CRC and inflates the image data in full.
TEST(PngWriter, PngcheckFindsNothingWrong) {
    if (!process::installed("pngcheck"))
        GTEST_SKIP() << "pngcheck is not installed";
    const test_support::Scratch scratch;
    struct Picture {
        int width, height, colours;
    };
    for (const Picture& p : {Picture{320, 200, 4}, Picture{640, 513, 16}, Picture{1024, 769, 256},
                             Picture{1920, 1080, 2}}) {
        SCOPED_TRACE(std::to_string(p.width) + "x" + std::to_string(p.height));
        const std::vector<uint8_t> file =
            encode(make_surface(p.width, p.height, p.colours), make_palette(p.colours), vga_info());
        const std::string path = scratch.path("card.png");
        ASSERT_TRUE(write_file(path, file));
        const process::Result result = process::run(process::command("pngcheck", {"-q", path}));
        EXPECT_TRUE(result.exited_with(0)) << result.summary();
    }
}

TEST(PngWriter, PacksSmallDepthsLeftmostPixelHighestWithZeroPadding) {
    struct Case {
        int colours;
        std::vector<uint8_t> row;
        std::vector<uint8_t> packed;
    };
    const Case cases[] = {
        {2, {1, 0, 1}, {0b1010'0000}},
        {2, {1, 1, 0, 0, 1, 0, 1, 1, 1}, {0b1100'1011, 0b1000'0000}},
        {4, {3, 0, 2, 1, 1}, {0b11'00'10'01, 0b01'00'00'00}},
        {16, {0xA, 0x5, 0xF}, {0xA5, 0xF0}},
        {256, {200, 7, 0}, {200, 7, 0}},
    };
    for (const Case& c : cases) {
        raster::Surface surface;
        surface.width = static_cast<int>(c.row.size());
        surface.height = 1;
        surface.pixels = c.row;
        const std::vector<uint8_t> raw =
            raw_image_data(encode(surface, make_palette(c.colours), vga_info()));
        std::vector<uint8_t> expected{0};
        expected.insert(expected.end(), c.packed.begin(), c.packed.end());
        EXPECT_EQ(raw, expected) << c.colours << " colours";
    }
}

TEST(PngWriter, WritesTheModeTextsAndSquarePixels) {
    const raster::Rgb palette_data[16] = {};
    const raster::DeviceMode mode{9, 2, "VGA", "VGAHI", 640, 480, 16, 10000, palette_data};
    const std::optional<png_reader::DecodedPng> decoded =
        decode(encode(make_surface(640, 480, 16), palette_data, files::png::info_for(mode)));
    ASSERT_TRUE(decoded.has_value());
    const std::vector<std::pair<std::string, std::string>> expected{
        {"Software", "crtcard " CRTCARD_VERSION},
        {"Title", "Test card, VGA VGAHI"},
        {"Driver", "VGA (9)"},
        {"Mode", "VGAHI (2)"},
        {"Size", "640x480"},
        {"Colours", "16"},
        {"Aspect", "xasp 10000 yasp 10000"},
    };
    EXPECT_EQ(decoded->texts, expected);
    EXPECT_EQ(decoded->x_pixels_per_unit, 10000u);
    EXPECT_EQ(decoded->y_pixels_per_unit, 10000u);
}

TEST(PngWriter, WritesAWholeScreensRgbPictureWithItsTexts) {
    // Small and large (filtered and deflated in blocks, by several threads).
    for (const auto& [width, height] : {std::pair{7, 5}, std::pair{1920, 1081}}) {
        std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);
        for (size_t i = 0; i < rgb.size(); ++i)
            rgb[i] = static_cast<uint8_t>(i * 7 + i / 5);
        PngInfo info = ega_info();
        info.xasp = info.yasp;
        info.title += " on a screen";
        const std::optional<png_reader::DecodedPng> decoded =
            decode(files::png::encode_rgb(width, height, rgb, info));
        ASSERT_TRUE(decoded.has_value()) << width;
        EXPECT_TRUE(decoded->rgb);
        EXPECT_EQ(decoded->width, width);
        EXPECT_EQ(decoded->height, height);
        EXPECT_TRUE(decoded->palette.empty());
        EXPECT_EQ(decoded->pixels, rgb) << width;
        EXPECT_EQ(decoded->text("Title"), "Test card, EGA EGAHI on a screen");
        EXPECT_EQ(decoded->text("Size"), std::to_string(width) + "x" + std::to_string(height));
        EXPECT_EQ(decoded->text("Colours"), std::nullopt);
        EXPECT_EQ(decoded->x_pixels_per_unit, decoded->y_pixels_per_unit);
    }
    EXPECT_TRUE(files::png::encode_rgb(2, 2, std::vector<uint8_t>(11), vga_info()).empty());
}

TEST(PngWriter, ChunksAreUncompressedTextsAndAPaletteBeforeTheImage) {
    const std::vector<uint8_t> file = encode(make_surface(4, 4, 4), make_palette(4), vga_info());
    std::vector<std::string> types;
    for (const Chunk& chunk : chunks_of(file))
        if (types.empty() || types.back() != chunk.type)
            types.push_back(chunk.type);
    // No tIME: the same picture gives the same bytes whenever it is written.
    const std::vector<std::string> expected{"IHDR", "sRGB", "PLTE", "pHYs", "tEXt", "IDAT", "IEND"};
    EXPECT_EQ(types, expected);
    for (const Chunk& chunk : chunks_of(file)) {
        if (chunk.type == "PLTE") {
            EXPECT_EQ(chunk.data.size(), 4u * 3);
        }
        if (chunk.type == "sRGB") {
            // Relative colorimetric: the adapters' colours as they stand.
            EXPECT_EQ(chunk.data, std::vector<uint8_t>{1});
        }
    }
}

TEST(PngWriter, TitlesAVgaModeOfTheUsersSizeByItsSize) {
    const raster::Rgb palette_data[256] = {};
    const raster::DeviceMode mode{9,    2,   "VGA", "VGA 1920x1080", 1920,
                                  1080, 256, 10000, palette_data};
    EXPECT_EQ(files::png::info_for(mode).title, "Test card, VGA 1920x1080");
}

TEST(PngWriter, RefusesWhatPngCannotHold) {
    const raster::Surface surface = make_surface(4, 4, 2);
    EXPECT_TRUE(encode(raster::Surface{}, make_palette(2), vga_info()).empty());
    EXPECT_TRUE(encode(surface, {}, vga_info()).empty());
    EXPECT_TRUE(encode(surface, make_palette(257), vga_info()).empty());
    raster::Surface short_pixels = surface;
    short_pixels.pixels.pop_back();
    EXPECT_TRUE(encode(short_pixels, make_palette(2), vga_info()).empty());
}

// ---- the reader ----

TEST(PngReader, RefusesDamagedAndNonIndexedFiles) {
    std::vector<uint8_t> file = encode(make_surface(8, 8, 16), make_palette(16), vga_info());
    ASSERT_TRUE(decode(file).has_value());
    EXPECT_FALSE(decode(std::vector<uint8_t>(file.begin(), file.end() - 20)).has_value());
    std::vector<uint8_t> corrupt = file;
    corrupt[file.size() / 2] ^= 0xFF;
    EXPECT_FALSE(decode(corrupt).has_value());
    EXPECT_FALSE(decode(std::vector<uint8_t>{1, 2, 3}).has_value());
    // A well-formed file of another colour type: the header of an 8-bit picture says truecolour
    // (2), where a palette is only a suggestion, with its checksum made right again.
    std::vector<uint8_t> truecolour =
        encode(make_surface(8, 8, 256), make_palette(256), vga_info());
    ASSERT_TRUE(decode(truecolour).has_value());
    constexpr size_t header_type = 12, colour_type = 25, header_end = 29;
    truecolour[colour_type] = 2;
    const uLong crc = crc32(0, &truecolour[header_type], header_end - header_type);
    for (int i = 0; i < 4; ++i)
        truecolour[header_end + i] = static_cast<uint8_t>(crc >> (24 - 8 * i));
    EXPECT_FALSE(decode(truecolour).has_value());
}

TEST(PngReader, ReadsAFile) {
    const raster::Surface surface = make_surface(33, 7, 4);
    const std::vector<uint8_t> file = encode(surface, make_palette(4), vga_info());
    const test_support::Scratch scratch;
    const std::string path = scratch.path("card.png");
    ASSERT_TRUE(write_file(path, file));
    const std::optional<png_reader::DecodedPng> decoded = png_reader::decode_file(path);
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded->pixels, surface.pixels);
    EXPECT_EQ(decoded->at(32, 6), surface.at(32, 6));
    EXPECT_FALSE(png_reader::decode_file("/nonexistent/card.png").has_value());
}

} // namespace
