// Waiting rectangles give exactly the pixels of drawing each one at once, in turn, whichever
// way they are written: in stretches of rows, copying rows that repeat, or one by one. Sections:
//   boxes            - patterns, random boxes and the pixels of drawing each at once
//   same pixels      - in stretches, one by one, a few and more than can wait
//   rows and batches - copied rows, strips, long blocks, lines and what each batch hides
//   not waiting      - discarded boxes, whole rows and boxes off the surface
#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <string>
#include <vector>

#include "platform/raster/deferred_fills.h"
#include "platform/raster/primitives.h"
#include "support/canvas.h"

namespace {

using test_support::blank;
using test_support::picture;

// ---- boxes ----

struct Box {
    int x1, y1, x2, y2;
    raster::FillStyle fill;
};

raster::FillStyle patterned(uint8_t colour, uint8_t seed) {
    raster::FillStyle fill;
    for (int row = 0; row < 8; ++row)
        fill.pattern[static_cast<size_t>(row)] = static_cast<uint8_t>(seed * (row + 3) + row);
    fill.colour = colour;
    return fill;
}

// The same boxes drawn at once and waiting, on surfaces that start alike and not blank, so
// that a row copied where it should have been drawn shows.
void expect_same_pixels(int width, int height, const std::vector<Box>& boxes,
                        size_t stretches_from_bytes) {
    raster::Surface at_once = blank(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            at_once.row(y)[x] = static_cast<uint8_t>((x * 7 + y * 13) % 5 + 1);
    raster::Surface waited = at_once;
    raster::DeferredFills waiting(stretches_from_bytes);
    for (const Box& box : boxes) {
        raster::fill_rect(at_once, box.x1, box.y1, box.x2, box.y2, box.fill);
        waiting.add(waited, box.x1, box.y1, box.x2, box.y2, box.fill);
    }
    waiting.draw(waited);
    EXPECT_TRUE(waiting.empty());
    ASSERT_EQ(waited.pixels, at_once.pixels);
}

// Boxes as the card draws them: bars side by side, a grating on its black field, patterned
// bars on a strip, lines crossing them, pixels, boxes partly or wholly off the surface and
// with their corners in either order.
std::vector<Box> random_boxes(std::mt19937& random, int width, int height, int count) {
    std::uniform_int_distribution<int> kind(0, 8);
    std::uniform_int_distribution<int> x(-6, width + 6), y(-6, height + 6);
    std::uniform_int_distribution<int> narrow(0, 20), colour(1, 9), seed(1, 255);
    std::vector<Box> boxes;
    while (static_cast<int>(boxes.size()) < count) {
        const int left = x(random), top = y(random), bottom = y(random);
        const auto solid = raster::solid_fill(static_cast<uint8_t>(colour(random)));
        switch (kind(random)) {
        case 0: // bars side by side, all of one height
            for (int i = 0, edge = left; i < 12; ++i, edge += 1 + narrow(random) % 4)
                boxes.push_back({edge, top, edge + narrow(random) % 4, bottom,
                                 raster::solid_fill(static_cast<uint8_t>(i % 9 + 1))});
            break;
        case 1: // a grating: a black field and stripes on it
            boxes.push_back({left, top, left + 40, bottom, raster::solid_fill(0)});
            for (int s = left + 2; s < left + 40; s += 5)
                boxes.push_back({s, top, s + 1, bottom, solid});
            break;
        case 2: // patterned bars on a strip
            boxes.push_back({0, top, width - 1, top + 12, raster::solid_fill(0)});
            for (int i = 0; i < 6; ++i)
                boxes.push_back({left + 9 * i, top, left + 9 * i + 8, top + 12,
                                 patterned(static_cast<uint8_t>(colour(random)),
                                           static_cast<uint8_t>(seed(random)))});
            break;
        case 3: // a vertical line
            boxes.push_back({left, top, left, bottom, solid});
            break;
        case 4: // a horizontal line
            boxes.push_back({left, top, x(random), top, solid});
            break;
        case 8: // a line across the whole width, as across the grid
            boxes.push_back({0, top, width - 1, top, solid});
            break;
        case 5: // a pixel
            boxes.push_back({left, top, left, top, solid});
            break;
        case 6: // a wide box
            boxes.push_back({left, top, x(random), bottom, solid});
            break;
        default: // a patterned box
            boxes.push_back({left, top, x(random), bottom,
                             patterned(static_cast<uint8_t>(colour(random)),
                                       static_cast<uint8_t>(seed(random)))});
            break;
        }
    }
    return boxes;
}

// ---- same pixels ----

TEST(DeferredFills, InStretchesGiveThePixelsOfDrawingEachBoxInTurn) {
    std::mt19937 random(20261220);
    for (const auto& [width, height] : {std::pair{64, 48}, std::pair{200, 30}, std::pair{9, 90}}) {
        for (int round = 0; round < 150; ++round) {
            SCOPED_TRACE(testing::Message() << width << "x" << height << " round " << round);
            expect_same_pixels(width, height, random_boxes(random, width, height, 30), 0);
        }
    }
}

TEST(DeferredFills, OneByOneOnASmallScreenGiveTheSamePixels) {
    std::mt19937 random(7);
    for (int round = 0; round < 100; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        expect_same_pixels(64, 48, random_boxes(random, 64, 48, 30), SIZE_MAX);
    }
}

TEST(DeferredFills, AFewAndMoreThanCanWaitGiveTheSamePixels) {
    std::mt19937 random(11);
    for (const int count : {1, 2, 8, 9, 5000}) {
        SCOPED_TRACE(testing::Message() << count << " boxes");
        expect_same_pixels(120, 80, random_boxes(random, 120, 80, count), 0);
    }
}

// ---- rows and batches ----

// Rows that repeat are copied only over the columns the boxes cover: the pixels between two
// bars keep what each row had, and a line crossing the bars on one row stays on that row.
TEST(DeferredFills, CopiedRowsKeepWhatLiesBetweenTheBoxes) {
    raster::Surface surface = test_support::from_picture({
        "12345678123456781234567812345678",
        "23456781234567812345678123456781",
        "34567812345678123456781234567812",
        "45678123456781234567812345678123",
    });
    raster::DeferredFills waiting(0);
    for (int x = 0; x < 32; x += 3)
        waiting.add(surface, x, 0, x + 1, 3, raster::solid_fill(9));
    waiting.add(surface, 0, 2, 31, 2, raster::solid_fill(0));
    waiting.draw(surface);
    EXPECT_EQ(picture(surface), (std::vector<std::string>{
                                    "99399699199499799299599899399699",
                                    "99499799299599899399699199499799",
                                    "................................",
                                    "99699199499799299599899399699199",
                                }));
}

// A strip across vertical lines hides them on its rows only: above and below it the lines
// show, and the patterned bars on the strip repeat every eight rows.
TEST(DeferredFills, AStripHidesWhatLiesUnderItOnItsRowsOnly) {
    raster::Surface surface = blank(24, 20);
    raster::DeferredFills waiting(0);
    for (int x = 1; x < 24; x += 4)
        waiting.add(surface, x, 0, x, 19, raster::solid_fill(7));
    waiting.add(surface, 0, 4, 23, 15, raster::solid_fill(2));
    for (int x = 2; x < 22; x += 5)
        waiting.add(surface, x, 4, x + 3, 15, patterned(3, 0x5A));
    raster::Surface at_once = blank(24, 20);
    for (int x = 1; x < 24; x += 4)
        raster::fill_rect(at_once, x, 0, x, 19, raster::solid_fill(7));
    raster::fill_rect(at_once, 0, 4, 23, 15, raster::solid_fill(2));
    for (int x = 2; x < 22; x += 5)
        raster::fill_rect(at_once, x, 4, x + 3, 15, patterned(3, 0x5A));
    waiting.draw(surface);
    EXPECT_EQ(picture(surface), picture(at_once));
    EXPECT_EQ(picture(surface)[0], ".7...7...7...7...7...7..");
    EXPECT_EQ(picture(surface)[19], ".7...7...7...7...7...7..");
    EXPECT_EQ(surface.at(1, 8), 2); // a line under the strip, not between its bars
}

// Tall stretches of whole rows, as the colour steps, a strip of patterned bars and a black
// strip alone make them on a wide screen: the rows that repeat are written as one block, and
// each must still be a copy of the row of its own phase, every row for bars side by side,
// every eight rows for patterns.
TEST(DeferredFills, LongBlocksOfWholeRowsRepeatTheRowsOfTheirPhase) {
    const int width = 512;
    std::vector<Box> boxes;
    for (int x = 3; x < width; x += 41)
        boxes.push_back({x, 0, x, 199, raster::solid_fill(7)}); // lines under everything
    for (int x = 0; x < width; x += 8) // steps across the whole width, 60 rows high
        boxes.push_back({x, 5, x + 7, 64, raster::solid_fill(static_cast<uint8_t>(x / 8 % 9 + 1))});
    boxes.push_back({0, 80, width - 1, 129, raster::solid_fill(0)});
    for (int x = 0; x < width; x += 32) // patterned bars filling a strip, 50 rows high
        boxes.push_back({x, 80, x + 31, 129, patterned(3, static_cast<uint8_t>(x + 17))});
    boxes.push_back({0, 140, width - 1, 189, raster::solid_fill(4)}); // a strip alone
    expect_same_pixels(width, 200, boxes, 0);
}

// A second batch of lines apart from each other, numbered as the first one was, is drawn
// where its own lines are.
TEST(DeferredFills, EachBatchIsDrawnFromItsOwnRectangles) {
    raster::Surface surface = blank(40, 6);
    raster::Surface at_once = blank(40, 6);
    raster::DeferredFills waiting(0);
    for (const int offset : {1, 3}) {
        for (int x = offset; x < 40; x += 4) {
            waiting.add(surface, x, 0, x, 5, raster::solid_fill(static_cast<uint8_t>(offset)));
            raster::fill_rect(at_once, x, 0, x, 5,
                              raster::solid_fill(static_cast<uint8_t>(offset)));
        }
        waiting.draw(surface);
    }
    EXPECT_EQ(picture(surface), picture(at_once));
}

// Lines across the whole width, drawn after the grid's vertical lines, hide them on their own
// rows only: the rows between them show the vertical lines again.
TEST(DeferredFills, LinesAcrossTheGridHideItOnTheirOwnRowsOnly) {
    raster::Surface surface = blank(24, 7);
    raster::DeferredFills waiting(0);
    for (int x = 1; x < 24; x += 4)
        waiting.add(surface, x, 0, x, 6, raster::solid_fill(7));
    for (const int y : {2, 4, 5})
        waiting.add(surface, 0, y, 23, y, raster::solid_fill(2));
    waiting.draw(surface);
    EXPECT_EQ(picture(surface), (std::vector<std::string>{
                                    ".7...7...7...7...7...7..",
                                    ".7...7...7...7...7...7..",
                                    "222222222222222222222222",
                                    ".7...7...7...7...7...7..",
                                    "222222222222222222222222",
                                    "222222222222222222222222",
                                    ".7...7...7...7...7...7..",
                                }));
}

// Which boxes hide others is found for each batch from its own boxes: the second one below
// is numbered as the first and crosses the same rows, but there the wide box (in another
// colour) lies under the narrow one. The line beside them, drawn eight times, makes each batch too
// many to be drawn one by one.
TEST(DeferredFills, EachBatchHidesOnlyWhatItsOwnBoxesCover) {
    raster::Surface surface = blank(12, 4);
    raster::Surface at_once = blank(12, 4);
    raster::DeferredFills waiting(0);
    const Box narrow{3, 0, 4, 3, raster::solid_fill(5)};
    const Box wide{1, 0, 10, 3, raster::solid_fill(6)},
        wide_again{1, 0, 10, 3, raster::solid_fill(4)};
    for (const auto& [first, second] : {std::pair{narrow, wide}, std::pair{wide_again, narrow}}) {
        std::vector<Box> batch{first, second};
        batch.insert(batch.end(), 8, Box{11, 0, 11, 3, raster::solid_fill(1)});
        for (const Box& box : batch) {
            waiting.add(surface, box.x1, box.y1, box.x2, box.y2, box.fill);
            raster::fill_rect(at_once, box.x1, box.y1, box.x2, box.y2, box.fill);
        }
        waiting.draw(surface);
        EXPECT_EQ(picture(surface), picture(at_once));
    }
    EXPECT_EQ(picture(surface)[0], ".44554444441");
}

// ---- not waiting ----

TEST(DeferredFills, DiscardedBoxesAreNeverDrawn) {
    raster::Surface surface = blank(8, 8);
    raster::DeferredFills waiting(0);
    waiting.add(surface, 1, 0, 7, 7, raster::solid_fill(3));
    waiting.add(surface, INT_MIN, INT_MIN, INT_MAX, INT_MAX, raster::solid_fill(4));
    EXPECT_FALSE(waiting.empty());
    waiting.discard();
    EXPECT_TRUE(waiting.empty());
    waiting.draw(surface);
    EXPECT_EQ(test_support::painted(surface), 0);
}

// Whole rows of one colour with nothing under them (a background) are one block of memory,
// written at once; anything later waits.
TEST(DeferredFills, WholeRowsWithNothingWaitingAreWrittenAtOnce) {
    raster::Surface surface = blank(8, 4);
    raster::DeferredFills waiting(0);
    waiting.add(surface, -3, 1, 20, 2, raster::solid_fill(5));
    EXPECT_TRUE(waiting.empty());
    waiting.add(surface, 1, 0, 7, 3, raster::solid_fill(6));
    EXPECT_FALSE(waiting.empty());
    EXPECT_EQ(picture(surface),
              (std::vector<std::string>{"........", "55555555", "55555555", "........"}));
}

TEST(DeferredFills, BoxesWhollyOffTheSurfaceDoNotWait) {
    raster::Surface surface = blank(8, 8);
    raster::DeferredFills waiting(0);
    waiting.add(surface, -5, 0, -1, 7, raster::solid_fill(3));
    waiting.add(surface, 0, 8, 7, INT_MAX, raster::solid_fill(3));
    EXPECT_TRUE(waiting.empty());
}

} // namespace
