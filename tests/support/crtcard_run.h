// The crtcard binary under test, run on a pseudo-terminal, for the end-to-end tests.
#pragma once

#include <string>
#include <vector>

#include "support/pty_run.h"

namespace test_support {

// A run of the binary with args and no display named (DISPLAY and WAYLAND_DISPLAY unset), so
// that graphics start-up can only succeed offscreen, ended after 20 seconds. Callers change
// what else their runs need.
pty_run::Options crtcard_run(std::vector<std::string> args);

} // namespace test_support
