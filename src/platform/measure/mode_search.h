// Which card a capture holds, and how sure the measurement is of it. The words name a card, or
// the capture's own texts do when it is one of crtcard's PNGs, or every mode of the table is
// tried: a coarse pass on a reduced copy places each mode's card where one card's profiles put
// the screen, and the few that match best are measured in full. Modes that draw the same
// picture (the same size and colours everywhere but the adapter's name and the clock) are
// one: the first of them in the table's order is named, the others are listed as equal.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/measure/capture.h"
#include "platform/measure/locate.h"
#include "platform/measure/reference.h"
#include "platform/measure/report.h"

namespace measure {

// A card as the tables name it: an adapter's mode, or (width and height above 0) VGA's mode
// of that size.
struct CardName {
    std::string adapter, mode;
    int width = 0, height = 0;
};

// Draws the card named; nullopt where the tables name no such card.
using DrawCard = std::function<std::optional<Reference>(const CardName& card)>;

// By how much another mode must match better than the words' for the words to be wrong.
constexpr double wrong_words_margin = 0.1;

// What was measured: the report, and the card and placement behind it when one was found.
struct Measured {
    Report report;
    std::optional<Reference> reference;
    std::optional<Located> located;
};

// The capture measured against the card named (the words', or nullptr when they name none),
// with the modes of the table (in its order) to try.
Measured measure_any(const Capture& capture, const Reference* named,
                     const std::vector<CardName>& modes, const DrawCard& draw, bool levels);

// The card a capture's texts name, when crtcard wrote it ("Software" "crtcard ...", "Driver"
// "VGA (9)", "Mode" "VGAHI (2)", and "Size" "1920x1080" for a card of the user's size).
std::optional<CardName> card_in_texts(const Capture& capture);

} // namespace measure
