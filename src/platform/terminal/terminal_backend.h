// The Linux back end (platform/backend.h): console text and keys on the terminal, or on the
// bytes piped into standard input; time from the system's clocks; and graphics mode on the
// display given, the headless one (headless_display.h) or the window module's through the
// start-up's loader.
#pragma once

#include "platform/backend.h"

namespace terminal {

// display may be null: no graphics mode can be shown.
backend::Backend backend_with(const backend::Display* display);

} // namespace terminal
