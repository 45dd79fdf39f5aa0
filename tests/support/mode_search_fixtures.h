// The mode search as the measurement module runs it, with every mode of the table drawn as the
// start-up draws it, for the tests of which card a capture holds.
#pragma once

#include <string>
#include <vector>

#include "platform/measure/mode_search.h"

namespace test_support {

// The modes of the mode table in its order, as the start-up offers them.
const std::vector<measure::CardName>& table_modes();

// Draws a card as the start-up does, nullopt for a name the tables do not hold.
std::optional<measure::Reference> draw_card(const measure::CardName& card);

// The capture measured as --measure measures it: against the card the words name (none when
// empty), else by the capture's texts or by trying every mode.
measure::Measured measure_as_command(const measure::Capture& capture, const std::string& words,
                                     bool levels = false);

} // namespace test_support
