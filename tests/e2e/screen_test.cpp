// The crtcard binary with --screen: the picture of a whole screen, the mode placed and scaled
// as the window shows it, against the mode's own picture of the same run.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/crtcard_run.h"
#include "support/process.h"
#include "support/scratch.h"
#include "tools/png_reader.h"

namespace {

using test_support::Scratch;

// The mode's own picture and the screen's, of one command line.
struct Pictures {
    png_reader::DecodedPng mode;
    png_reader::DecodedPng screen;
};

Pictures pictures_of(const std::vector<std::string>& words, const std::string& screen_size,
                     std::vector<std::string> screen_options = {}) {
    Scratch scratch;
    Pictures pictures;
    for (const bool whole_screen : {false, true}) {
        const std::string png = scratch.path(whole_screen ? "screen.png" : "mode.png");
        std::vector<std::string> args = {"--png", png, "--clock", "12:00:00"};
        if (whole_screen) {
            args.insert(args.end(), {"--screen", screen_size});
            args.insert(args.end(), screen_options.begin(), screen_options.end());
        }
        args.insert(args.end(), words.begin(), words.end());
        const process::Result result = process::run(test_support::crtcard_command(args));
        EXPECT_TRUE(result.exited_with(0)) << result.summary() << result.standard_error;
        auto decoded = png_reader::decode_file(png);
        EXPECT_TRUE(decoded.has_value()) << png;
        if (decoded)
            (whole_screen ? pictures.screen : pictures.mode) = std::move(*decoded);
    }
    return pictures;
}

raster::Rgb mode_colour(const png_reader::DecodedPng& mode, int x, int y) {
    return mode.palette[mode.at(x, y)];
}

raster::Rgb screen_colour(const png_reader::DecodedPng& screen, int x, int y) {
    const size_t at = (static_cast<size_t>(y) * screen.width + x) * 3;
    return {screen.pixels[at], screen.pixels[at + 1], screen.pixels[at + 2]};
}

struct WholeCase {
    std::vector<std::string> words;
    std::vector<std::string> screen_options; // besides --screen
    std::string screen;
    int factor_x, factor_y; // screen pixels to a mode pixel
    int left, top;          // where the picture begins
};

// Where the picture is a whole multiple of the mode each way, every screen pixel is a mode
// pixel's colour, and the rest of the screen is black.
TEST(ScreenPicture, WholeMultiplesAreTheModesPixelsCentredOnBlack) {
    // clang-format off
    const WholeCase cases[] = {
        {{"VGA", "VGAHI"},            {},                 "1280x1000", 2, 2,  0, 20}, // letter-box
        {{"CGA", "CGAC1"},            {},                 "1700x1200", 5, 6, 50,  0}, // 4:3 area
        {{"--size", "320x240"},       {},                 "640x480",   2, 2,  0,  0},
        {{"--mono", "green", "HGC"},  {"--aspect", "off"}, "1440x800",  2, 2,  0, 52}, // square
    };
    // clang-format on
    for (const WholeCase& c : cases) {
        const Pictures p = pictures_of(c.words, c.screen, c.screen_options);
        ASSERT_TRUE(p.screen.rgb) << c.screen;
        const int width = p.mode.width * c.factor_x;
        const int height = p.mode.height * c.factor_y;
        int wrong = 0;
        for (int y = 0; y < p.screen.height; ++y) {
            for (int x = 0; x < p.screen.width; ++x) {
                const bool inside =
                    x >= c.left && x < c.left + width && y >= c.top && y < c.top + height;
                const raster::Rgb expected = inside ? mode_colour(p.mode, (x - c.left) / c.factor_x,
                                                                  (y - c.top) / c.factor_y)
                                                    : raster::Rgb{0, 0, 0};
                wrong += screen_colour(p.screen, x, y) == expected ? 0 : 1;
            }
        }
        EXPECT_EQ(wrong, 0) << c.words.back() << " on " << c.screen;
    }
}

// Between whole multiples a screen pixel blends two neighbours of the mode at most each way:
// every colour on the screen lies between colours of the mode pixels it covers.
TEST(ScreenPicture, OtherSizesBlendOnlyNeighbouringModePixels) {
    const Pictures p = pictures_of({"EGA", "EGAHI"}, "1000x700");
    ASSERT_TRUE(p.screen.rgb);
    // A 4:3 area of 933x700 at 33,0: 640x350 mode pixels, 1.458 and 2 screen pixels each.
    int outside = 0;
    for (int y = 0; y < 700; ++y) {
        for (int x = 33; x < 33 + 933; ++x) {
            const int mx = (x - 33) * 640 / 933;
            const int my = y * 350 / 700;
            const raster::Rgb got = screen_colour(p.screen, x, y);
            bool between = false;
            for (int dx = -1; dx <= 1 && !between; ++dx) {
                for (int dy = -1; dy <= 1 && !between; ++dy) {
                    const int nx = std::clamp(mx + dx, 0, 639);
                    const int ny = std::clamp(my + dy, 0, 349);
                    const raster::Rgb a = mode_colour(p.mode, mx, my);
                    const raster::Rgb b = mode_colour(p.mode, nx, ny);
                    const auto within = [](uint8_t v, uint8_t m, uint8_t n) {
                        return v >= std::min(m, n) && v <= std::max(m, n);
                    };
                    between = within(got.r, a.r, b.r) && within(got.g, a.g, b.g) &&
                              within(got.b, a.b, b.b);
                }
            }
            outside += between ? 0 : 1;
        }
    }
    // Pixels where four mode pixels meet can mix three colours; they are few.
    EXPECT_LT(outside, 933 * 700 / 1000);
    EXPECT_EQ(p.screen.text("Title"), "Test card, EGA EGAHI on a 1000x700 screen");
    EXPECT_EQ(p.screen.text("Aspect"), "xasp 10000 yasp 10000");
}

} // namespace
