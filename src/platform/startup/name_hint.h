// After the program's "Bad driver name" or "Bad mode name": where to look instead. A word of
// a single dash and letters was most likely meant as an option, which the help lists; any
// other name is looked up in the listing of adapters and modes.
#pragma once

#include "platform/command_line/options.h"

namespace startup::name_hint {

// Says the hint on standard error when the run's exit status, as the system sees it, is the
// one after a bad name.
void after_run(const command_line::Options& options, int exit_status);

} // namespace startup::name_hint
