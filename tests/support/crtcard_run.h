// The crtcard binary under test, for the end-to-end tests.
#pragma once

#include <string>
#include <vector>

#include "support/process.h"

namespace test_support {

// A run of the binary with args at a pseudo-terminal of its own and no display named (DISPLAY
// and WAYLAND_DISPLAY unset), so that graphics start-up can only succeed offscreen, ended after
// 20 seconds. Callers change what else their runs need.
process::Options crtcard_at_terminal(std::vector<std::string> args);

// The same run without a terminal: standard input /dev/null, standard output and error pipes;
// ended after a minute, for the largest pictures of a sanitized build.
process::Options crtcard_command(std::vector<std::string> args);

} // namespace test_support
