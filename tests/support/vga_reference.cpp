/*
 * Renders the card inside a static's initializer, so even concurrent first callers share one
 * drawing; the console text is dropped.
 */
#include "support/vga_reference.h"

#include <optional>
#include <string>

#include "platform/startup/reference_card.h"

namespace test_support {

const measure::Reference& vgahi_reference() {
    static const measure::Reference card = [] {
        measure::Reference r;
        std::string console;
        startup::reference_card::render({{"VGA", "VGAHI"}, std::nullopt}, r, console);
        return r;
    }();
    return card;
}

} // namespace test_support
