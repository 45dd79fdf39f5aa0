// The graphics screen's pixels read as runs of one colour, for tests of the card's bands and
// steps.
#pragma once

#include <vector>

namespace test_support {

struct ColourRun {
    int colour, first, last;
};

// The colours along row y of the screen from x1 to x2, neighbours of one colour merged into
// one run.
std::vector<ColourRun> runs(int y, int x1, int x2);

// Each run's colour, from left to right.
std::vector<int> colours(const std::vector<ColourRun>& rs);

// Merges neighbours of one colour, as runs does with pixels.
std::vector<int> merged(const std::vector<int>& cs);

} // namespace test_support
