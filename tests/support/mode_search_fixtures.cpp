/*
 * Feeds the measurement's search from the start-up's own code: table_modes lists the cards,
 * draw_card renders one of them, and measure_as_command hands both to measure_any with the card
 * the words name, if any.
 */
#include "support/mode_search_fixtures.h"

#include <optional>

#include "platform/command_line/listing.h"
#include "platform/startup/reference_card.h"
#include "support/capture_fixtures.h"

namespace test_support {

const std::vector<measure::CardName>& table_modes() {
    // Built on the first call and kept until the process ends, so the returned reference stays
    // valid.
    static const std::vector<measure::CardName> modes = [] {
        std::vector<measure::CardName> names;
        for (const command_line::listing::ListedMode& mode : command_line::listing::listed_modes())
            names.push_back({mode.adapter, mode.mode});
        return names;
    }();
    return modes;
}

std::optional<measure::Reference> draw_card(const measure::CardName& card) {
    startup::reference_card::Request request;
    request.words = {card.adapter};
    // Width 640 and height 480 ask for that size with the adapter as the only word; with either at
    // 0, the mode's name is the second word.
    if (card.width > 0 && card.height > 0)
        request.size = std::make_pair(card.width, card.height);
    else
        request.words.push_back(card.mode);
    measure::Reference reference;
    std::string console;
    if (startup::reference_card::render(request, reference, console) != 0)
        return std::nullopt;
    return reference;
}

measure::Measured measure_as_command(const measure::Capture& capture, const std::string& words,
                                     bool levels) {
    std::optional<measure::Reference> named;
    if (!words.empty())
        named = reference_for(words);
    return measure::measure_any(capture, named ? &*named : nullptr, table_modes(), draw_card,
                                levels);
}

} // namespace test_support
