/*
 * Fills in the options for a run without starting it, so callers can still adjust their copy.
 */
#include "support/crtcard_run.h"

#include <utility>

namespace test_support {

pty_run::Options crtcard_run(std::vector<std::string> args) {
    pty_run::Options options;
    options.program = CRTCARD_BINARY;
    options.args = std::move(args);
    options.unset_env = {"DISPLAY", "WAYLAND_DISPLAY"};
    options.timeout_ms = 20000;
    return options;
}

} // namespace test_support
