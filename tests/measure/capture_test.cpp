// The capture readers on pictures made by the tests' own generators: every small size of PNG,
// interlaced or not, read whole however its file ends after the last row; CMYK and YCCK
// JPEGs read as a screen shows them; the budget's edges; and the reasons of the refusals.
// The hostile cases run against the program itself in hostile_captures.cpp.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/measure/capture.h"
#include "platform/measure/capture_decoders.h"
#include "support/hostile_captures.h"

namespace {

using namespace test_support::hostile;

std::optional<measure::Capture> decoded(const Bytes& bytes, std::string& reason) {
    return measure::decode_capture(bytes, reason);
}

// Every size up to 9 by 9 (Adam7's passes are empty or one pixel wide there), with the end of
// the file after the last IDAT cut away or replaced by bytes that are no chunk: the reading
// stops at the last row, so it never sees them.
TEST(PngCapture, EverySmallSizeIsReadWholeAndStopsAtItsLastRow) {
    for (const bool interlaced : {false, true})
        for (const bool alpha : {false, true})
            for (int width = 1; width <= 9; ++width)
                for (int height = 1; height <= 9; ++height) {
                    Bytes png = png_written(width, height, alpha, interlaced);
                    png.resize(png.size() - 12); // the IEND chunk
                    png.insert(png.end(), {'n', 'o', ' ', 'e', 'n', 'd'});
                    std::string reason;
                    const std::optional<measure::Capture> capture = decoded(png, reason);
                    const std::string what = std::to_string(width) + "x" + std::to_string(height) +
                                             (interlaced ? " interlaced" : "") +
                                             (alpha ? " with alpha" : "");
                    ASSERT_TRUE(capture) << what << ": " << reason;
                    ASSERT_EQ(capture->width, width) << what;
                    ASSERT_EQ(capture->height, height) << what;
                    for (int y = 0; y < height; ++y)
                        for (int x = 0; x < width; ++x)
                            for (int c = 0; c < 3; ++c) {
                                const unsigned value = pattern_sample(x, y, c);
                                const unsigned expected =
                                    alpha ? (value * pattern_sample(x, y, 3) + 127) / 255 : value;
                                ASSERT_EQ(capture->pixel(x, y)[c], expected)
                                    << what << " at " << x << "," << y;
                            }
                }
}

// A plain 255-valued ink is no light; Adobe's files hold the light itself. Both are read as
// the colour a screen shows, whether stored as CMYK or as YCCK.
TEST(JpegCapture, CmykAndYcckAreReadAsTheirColours) {
    struct Case {
        bool ycck, adobe;
        std::vector<uint8_t> stored; // C, M, Y, K
    };
    const Case cases[] = {{false, true, {255, 0, 0, 255}},
                          {true, true, {255, 0, 0, 255}},
                          {false, false, {0, 255, 255, 0}},
                          {false, true, {255, 255, 0, 128}}};
    const uint8_t wanted[][3] = {{255, 0, 0}, {255, 0, 0}, {255, 0, 0}, {128, 128, 0}};
    for (size_t i = 0; i < std::size(cases); ++i) {
        JpegSpec spec;
        spec.components = 4;
        spec.ycck = cases[i].ycck;
        spec.adobe = cases[i].adobe;
        spec.solid = cases[i].stored;
        spec.quality = 100;
        std::string reason;
        const std::optional<measure::Capture> capture = decoded(jpeg_of(spec), reason);
        ASSERT_TRUE(capture) << reason;
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(capture->pixel(20, 30)[c], wanted[i][c], 3) << "case " << i;
    }
}

TEST(JpegCapture, AHundredScansAreReadAndOneMoreIsRefused) {
    for (const int scans : {10, 100, 101}) {
        JpegSpec spec;
        spec.components = 1;
        spec.scans = grey_script_of(scans);
        std::string reason;
        const std::optional<measure::Capture> capture = decoded(jpeg_of(spec), reason);
        if (scans <= 100)
            EXPECT_TRUE(capture) << scans << ": " << reason;
        else
            EXPECT_EQ(reason, "the JPEG has more than 100 scans, more than any encoder writes");
    }
}

// The progressive file, the baseline file and the one of many scans hold the same picture.
TEST(JpegCapture, ProgressiveFilesGiveThePicturesOfBaselineOnes) {
    JpegSpec spec;
    spec.quality = 100;
    std::string reason;
    const std::optional<measure::Capture> baseline = decoded(jpeg_of(spec), reason);
    spec.progressive = true;
    const std::optional<measure::Capture> progressive = decoded(jpeg_of(spec), reason);
    ASSERT_TRUE(baseline && progressive) << reason;
    ASSERT_EQ(baseline->rgb.size(), progressive->rgb.size());
    for (size_t i = 0; i < baseline->rgb.size(); ++i)
        ASSERT_NEAR(baseline->rgb[i], progressive->rgb[i], 2) << "byte " << i;
}

TEST(CaptureBudget, HoldsEachSideAndThePixels) {
    struct Case {
        int64_t width, height;
        bool allowed;
    };
    const Case cases[] = {{16384, 2441, true}, {2441, 16384, true}, {16384, 2442, false},
                          {16385, 1, false},   {1, 16385, false},   {6325, 6325, false},
                          {6324, 6324, true},  {0, 100, false},     {1, 1, true}};
    for (const Case& c : cases) {
        char text[200];
        EXPECT_EQ(measure::size_within_budget(c.width, c.height, text, sizeof(text)), c.allowed)
            << c.width << "x" << c.height;
    }
}

// Refusals in memory, with their whole reasons (the program adds the file's name).
TEST(CaptureRefusals, SayWhatIsWrong) {
    struct Case {
        const char* name;
        Bytes bytes;
        std::string reason;
    };
    Bytes text_flood = png_start(1, 1, 8, 2);
    const Bytes chunk = png_chunk("tEXt", Bytes(65536, 'x'));
    while (text_flood.size() < (size_t{17} << 20))
        text_flood.insert(text_flood.end(), chunk.begin(), chunk.end());
    Bytes wide_png = png_start(16385, 1, 8, 2);
    const Bytes end = png_idat_and_end(zlib_of_zeros(1000));
    wide_png.insert(wide_png.end(), end.begin(), end.end());
    Bytes cut_png = png_pattern(100, 100);
    cut_png.resize(cut_png.size() - 40);
    JpegSpec cmyk;
    cmyk.components = 4;
    Bytes cut_jpeg = jpeg_of(cmyk);
    cut_jpeg.resize(cut_jpeg.size() - 100);
    const Case cases[] = {
        {"nothing", {}, "the file is empty"},
        {"text", {'G', 'I', 'F', '8', '9', 'a', 0, 0}, "neither a PNG nor a JPEG file"},
        {"wide PNG", wide_png,
         "the picture is 16385 by 1 pixels, beyond the largest measured (16384 on a side, "
         "40000000 in all)"},
        {"PNG cut short", cut_png, "the PNG is truncated"},
        {"PNG of endless text", text_flood,
         "too large: more than 16777232 bytes, the most a picture of its size can need"},
        {"tall JPEG", jpeg_with_size(jpeg_of({}), 100, 20000),
         "the picture is 100 by 20000 pixels, beyond the largest measured (16384 on a side, "
         "40000000 in all)"},
        {"12-bit JPEG", jpeg_with_precision(jpeg_of({}), 12),
         "this kind of JPEG is not read: Unsupported JPEG data precision 12"},
        {"damaged JPEG", jpeg_with_damaged_data(jpeg_of({})),
         "the JPEG is damaged: Corrupt JPEG data: bad Huffman code"},
        {"JPEG cut short", cut_jpeg, "the JPEG is truncated"},
    };
    for (const Case& c : cases) {
        std::string reason;
        EXPECT_FALSE(decoded(c.bytes, reason)) << c.name;
        EXPECT_EQ(reason, c.reason) << c.name;
    }
}

} // namespace
