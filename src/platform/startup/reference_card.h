// The reference card for --measure: the card program run headless in this process, its screen
// kept in memory instead of written out, with the places of its parts in mode pixels. It sits
// on the start-up's side because it runs the program; the measurement module only reads it.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/measure/reference.h"

namespace startup::reference_card {

struct Request {
    std::vector<std::string> words;          // ADAPTER [MODE]; empty for VGA's default mode
    std::optional<std::pair<int, int>> size; // --size: VGA's default mode at this size
};

// Runs the card program on an offscreen display. On success the status is 0; otherwise it is
// the program's own exit status and console holds what it wrote (such as "Bad driver name").
int render(const Request& request, measure::Reference& reference, std::string& console);

} // namespace startup::reference_card
