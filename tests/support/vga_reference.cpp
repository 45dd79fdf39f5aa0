/*
 * Renders the VGA card in VGAHI mode into a function-local static that callers share, dropping the
 * console text.
 */
#include "support/vga_reference.h"

#include <optional>
#include <string>

namespace test_support {

const measure::Reference& vgahi_reference() {
    static const measure::Reference card = [] {
        measure::Reference r;
        std::string console;
        measure::render_reference({{"VGA", "VGAHI"}, std::nullopt}, r, console);
        return r;
    }();
    return card;
}

} // namespace test_support
