// --measure: the capture's card read back instead of the card shown.
#pragma once

#include "platform/command_line/options.h"

namespace startup::measure_run {

// The process's exit status.
int run(const command_line::Options& options);

} // namespace startup::measure_run
