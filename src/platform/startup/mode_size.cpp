/*
 * Hands a size from the display or from --size to raster::use_custom_vga_mode before main starts
 * the program, unless the words name a mode.
 */
#include "platform/startup/mode_size.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <string>

#include "platform/raster/devices.h"
#include "platform/startup/complain.h"
#include "platform/startup/window_loader.h"
#include "select/select.h"
#include "sizes/size_limits.h"

namespace startup::mode_size {

namespace {

// The program's selection reads the words; it says whether they name a mode.
bool names_a_mode(const command_line::Options& options) {
    // Clamped before the cast: 40000 words count as 32767, where the bare cast would give -25536.
    const auto count = static_cast<int16_t>(std::min<size_t>(options.words.size(), INT16_MAX));
    return namesmode(count) != 0;
}

} // namespace

bool use_native(const command_line::Options& options) {
    if (!options.window.native || names_a_mode(options))
        return true;
    int width = 0;
    int height = 0;
    // True means that the run may go on, not that a size was set; main stops only on false.
    if (!window_loader::desktop_size(options.window, width, height))
        return true;
    const std::string refusal = size_limits::refusal(width, height);
    if (!refusal.empty()) {
        complain("--native: display " + std::to_string(options.window.display_index) + ": " +
                 refusal + "; a MODE word shows a classic mode on it");
        return false;
    }
    raster::use_custom_vga_mode(width, height);
    return true;
}

void use_size(const command_line::Options& options) {
    // main calls this before it appends the null pointer to the words; afterwards the count would
    // be one too high.
    if (options.size && !names_a_mode(options))
        raster::use_custom_vga_mode(options.size->width, options.size->height);
}

} // namespace startup::mode_size
