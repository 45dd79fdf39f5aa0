// The display back end that shows the graphics library's screen: chosen once at start-up,
// called only when graphics mode starts and ends and when the program waits. Drawing never
// goes through it.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

#include "platform/raster/devices.h"

namespace host::display {

struct Backend {
    const char* name;
    // Starts showing a screen of this mode; false when it cannot be shown.
    bool (*open)(const raster::DeviceMode& mode);
    // Shows the screen as it is now. Called whenever the program waits.
    void (*present)();
    // Waits up to timeout (0: not at all) for the user; returns a keystroke's PC code when one
    // arrived. May be null for a back end that has no keyboard of its own.
    std::optional<uint16_t> (*wait_for_key)(std::chrono::microseconds timeout);
    // Leaves graphics mode: the text screen is the console again.
    void (*close)();
};

// nullptr: no display can be shown, so graphics start-up fails.
void select(const Backend* backend);
const Backend* current();

// Set by a back end when the user closed its window, which ends the run as a key would: from
// then until graphics mode starts again, waits in real time end at once.
void end_waits(bool ended);
bool waits_ended();

} // namespace host::display
