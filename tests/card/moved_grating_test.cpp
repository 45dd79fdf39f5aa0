// One edit in card/layout.h moves a grating everywhere. This test is built on its own from a
// copy of the layout in which one bound of the grating strip has moved (tests/CMakeLists.txt
// makes the copy: MOVED_FROM_NUM/MOVED_DEN becomes MOVED_TO_NUM/MOVED_DEN), with the card, the
// size limits and the reference card compiled again from their own sources against it. Nothing
// else is edited, and each of them follows:
// - the card draws the two fields beside the bound to its new place, and the rest of the card
//   is the normal card's picture pixel for pixel;
// - the size limits refuse the sizes at which the narrowed field would be empty;
// - the reference card for --measure looks for each grating where it now lies, and there finds
//   stripes of that grating's frequency.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "card/geometry.h"
#include "card/layout.h"
#include "platform/measure/measure.h"
#include "platform/startup/reference_card.h"
#include "sizes/size_limits.h"
#include "tools/png_reader.h"

namespace {

constexpr cardposition moved_from{MOVED_FROM_NUM, MOVED_DEN};
constexpr cardposition moved_to{MOVED_TO_NUM, MOVED_DEN};

// Which bound moved: the one that now lies where the edit put it.
constexpr int moved_bound() {
    for (int i = 1; i < gratingcount; ++i)
        if (gratingbounds[i].num == moved_to.num && gratingbounds[i].den == moved_to.den)
            return i;
    return -1;
}
static_assert(moved_bound() > 0, "the copy of the layout holds the moved bound");
constexpr int bound = moved_bound();

measure::Reference card_of(const startup::reference_card::Request& request) {
    measure::Reference card;
    std::string console;
    EXPECT_EQ(startup::reference_card::render(request, card, console), 0) << console;
    return card;
}

// Where a field's label is anchored on its bound, when it is anchored on this one: a label at
// the left end begins one column right of cardx of its bound, one at the right end ends two
// columns left of cardx2 of its bound.
struct Label {
    int x_then, x_now;
};
std::vector<Label> labels_on_the_moved_bound() {
    std::vector<Label> labels;
    for (const gratingfield& f : gratingfields) {
        if (f.labelside == labelleft && f.field == bound)
            labels.push_back(
                {cardx(moved_from.num, moved_from.den) + 1, cardx(moved_to.num, moved_to.den) + 1});
        if (f.labelside == labelright && f.field + 1 == bound)
            labels.push_back({cardx2(moved_from.num, moved_from.den) - charw - 1,
                              cardx2(moved_to.num, moved_to.den) - charw - 1});
    }
    return labels;
}

TEST(MovedGrating, TheCardDrawsTheTwoFieldsBesideTheBoundAndNothingElseChanges) {
    const measure::Reference card = card_of({{"VGA", "VGAHI"}, std::nullopt});
    const auto normal =
        png_reader::decode_file(std::string(CRTCARD_TEST_DATA) + "/reference/VGAHI.png");
    ASSERT_TRUE(normal);
    ASSERT_EQ(normal->width, card.width);
    ASSERT_EQ(normal->height, card.height);
    // The two fields beside the bound span from the bound before it to the bound after it.
    const int top = cardy(gratingrow, 1), bottom = cardy2(gratingrow + 1, 1);
    const cardposition& before = gratingbounds[bound - 1];
    const cardposition& after = gratingbounds[bound + 1];
    const int left = bound - 1 == 0 ? 0 : cardx(before.num, before.den);
    const int right = bound + 1 == gratingcount ? maxx : cardx2(after.num, after.den);
    int changed = 0, elsewhere = 0;
    for (int y = 0; y < card.height; ++y)
        for (int x = 0; x < card.width; ++x) {
            const bool clock = x >= card.clock.left && x <= card.clock.right &&
                               y >= card.clock.top && y <= card.clock.bottom;
            if (clock || card.at(x, y) == normal->at(x, y))
                continue;
            ++changed;
            if (y < top || y > bottom || x < left || x > right)
                ++elsewhere;
        }
    EXPECT_GT(changed, 0) << "the card did not follow the edit";
    EXPECT_EQ(elsewhere, 0) << "pixels changed away from the fields beside the moved bound";
    // The label anchored on the bound has moved with it, whole.
    const std::vector<Label> labels = labels_on_the_moved_bound();
    ASSERT_FALSE(labels.empty());
    const int ty = (top + bottom + 1) / 2 - charhalfh;
    for (const Label& label : labels)
        for (int y = ty; y < ty + 2 * charhalfh; ++y)
            for (int x = 0; x < charw; ++x)
                ASSERT_EQ(card.at(label.x_now + x, y), normal->at(label.x_then + x, y))
                    << "label column " << x << ", row " << y - ty;
}

// With the card's own layout the smallest height at width 1920 is 145, set by the text
// (tests/sizes/size_limits_test.cpp); here the narrowed field sets it.
TEST(MovedGrating, TheSizeLimitsRefuseTheSizesWhereTheNarrowedFieldIsEmpty) {
    const auto heights = size_limits::accepted_heights(1920);
    ASSERT_TRUE(heights);
    EXPECT_GT(heights->lowest, 145);
    EXPECT_EQ(size_limits::first_shortfall(size_limits::square_screen(1920, heights->lowest - 1)),
              "a grating field would be empty");
    EXPECT_TRUE(size_limits::accepted(640, 480));
}

// The white stripes along a row of a box, counted.
int stripes_in(const measure::Reference& card, const measure::PixelBox& box) {
    const int y = (box.top + box.bottom) / 2;
    int stripes = 0;
    for (int x = box.left; x <= box.right; ++x)
        stripes += card.at(x, y) == 15 && (x == box.left || card.at(x - 1, y) != 15);
    return stripes;
}

TEST(MovedGrating, TheMeasurementLooksForEachGratingWhereItNowLies) {
    const measure::Reference card = card_of({{}, std::pair{1920, 1080}});
    ASSERT_EQ(card.gratings.size(), size_t{gratingcount});
    // The field left of the bound now reaches past where the bound was, or stops short of it,
    // and the field right of it begins on the other side.
    const measure::PixelBox& left = card.gratings[bound - 1].box;
    const measure::PixelBox& right = card.gratings[bound].box;
    if (moved_to.num * moved_from.den > moved_from.num * moved_to.den) {
        EXPECT_GT(left.right, cardx2(moved_from.num, moved_from.den));
        EXPECT_GT(right.left, cardx(moved_to.num, moved_to.den));
    } else {
        EXPECT_LT(left.right, cardx2(moved_from.num, moved_from.den));
        EXPECT_LT(right.left, cardx(moved_from.num, moved_from.den));
    }
    // Each box holds stripes of its own grating: 2.5 * cycles of them a card unit.
    const double unit = double(cardwidth) / unitsacross;
    for (const measure::GratingField& field : card.gratings) {
        ASSERT_GE(field.box.right - field.box.left, 3) << "field of " << field.cycles;
        const double expected = (field.box.right - field.box.left + 1) / unit * 2.5 * field.cycles;
        EXPECT_NEAR(stripes_in(card, field.box), expected, 1.5)
            << "field of " << field.cycles << " from x " << field.box.left;
    }
    // And the card's own picture measures as itself, every grating resolved.
    measure::Capture capture;
    capture.width = card.width;
    capture.height = card.height;
    for (size_t i = 0; i < card.index.size(); ++i) {
        const raster::Rgb& rgb = card.colour[card.index[i]];
        capture.rgb.insert(capture.rgb.end(), {rgb.r, rgb.g, rgb.b});
    }
    const measure::Report report = measure::measure_capture(capture, card, false);
    ASSERT_TRUE(report.found) << report.reason;
    int finest = 0;
    for (const gratingfield& f : gratingfields)
        finest = std::max<int>(finest, f.cycles);
    EXPECT_EQ(report.resolved, finest);
    for (const double contrast : report.sharpness)
        EXPECT_GT(contrast, 0.5);
}

} // namespace
