/*
 * Both kinds of run take a process helper's options through one function that replaces the list of
 * unset variables and sets the limit in milliseconds, 20000 or 60000.
 */
#include "support/crtcard_run.h"

#include <utility>

namespace test_support {

namespace {

process::Options headless(process::Options options, int timeout_ms) {
    options.unset_env = {"DISPLAY", "WAYLAND_DISPLAY"};
    options.timeout_ms = timeout_ms;
    return options;
}

} // namespace

process::Options crtcard_at_terminal(std::vector<std::string> args) {
    return headless(process::at_terminal(CRTCARD_BINARY, std::move(args)), 20000);
}

process::Options crtcard_command(std::vector<std::string> args) {
    return headless(process::command(CRTCARD_BINARY, std::move(args)), 60000);
}

} // namespace test_support
