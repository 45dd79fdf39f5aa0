// Painting the graphics screen before a part of the card is drawn, and checking the text it
// leaves, for the card's tests.
#pragma once

#include <cstdint>

#include <gtest/gtest.h>

namespace test_support {

// Fills the whole screen with colour through the library, so that pixels a drawing leaves
// alone keep it.
void paintscreen(int16_t colour);

// Whether the character cell with its top-left corner at (x, y) holds exactly the glyph of
// c magnified scale times, in ink on paper.
::testing::AssertionResult glyphat(int x, int y, char c, int scale, uint8_t ink, uint8_t paper);

} // namespace test_support
