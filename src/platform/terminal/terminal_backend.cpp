/*
 * Joins the terminal's console and key functions with the system's clocks in one back end table;
 * the display is the only entry the caller chooses, and a null one is passed on as it is.
 */
#include "platform/terminal/terminal_backend.h"

#include "platform/run/system_clock.h"
#include "platform/terminal/terminal.h"

namespace terminal {

backend::Backend backend_with(const backend::Display* display) {
    return backend::Backend{
        .name = "terminal",
        .write_console = write_byte,
        .read_key = read_key,
        .keys_typed = input_is_terminal,
        .keys_ended = input_ended,
        .display = display,
        .steady_ns = run::system_clock::steady_ns,
        .wall_ns = run::system_clock::wall_ns,
        .local_ms_of_day = run::system_clock::local_ms_of_day,
        .sleep = run::system_clock::sleep,
    };
}

} // namespace terminal
