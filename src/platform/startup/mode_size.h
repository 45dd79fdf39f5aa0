// The size of VGA's default mode: --size gives it the user's size, --native the display's
// own. Both leave a mode that the program's words name by its mode word at its classic size;
// whether the words name one is for the program's selection to say.
#pragma once

#include "platform/command_line/options.h"

namespace startup::mode_size {

// --native: asks the window module for the display's size before the run, since the program
// chooses its mode from it. A display beyond the card's limits is refused with a message
// (false). Where no window can be shown the mode keeps its classic size, and graphics
// start-up finds no hardware as for any window.
bool use_native(const command_line::Options& options);

// --size, already checked against the card's limits, for detection and for the VGA driver
// without a mode word.
void use_size(const command_line::Options& options);

} // namespace startup::mode_size
