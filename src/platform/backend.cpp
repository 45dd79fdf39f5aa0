/*
 * Holds the run's back-end table as a copy, so the reference from current stays valid and shows
 * whatever use or reset_for_tests stored last.
 */
#include "platform/backend.h"

#include "platform/run/key_codes.h"
#include "platform/run/system_clock.h"

namespace backend {

namespace {

void write_nowhere(uint8_t) {}

std::optional<uint16_t> ended_input(int) {
    // Answers at once whatever the timeout, so a wait for a key cannot hang.
    return run::key_codes::escape;
}

bool yes() {
    return true;
}

const Backend no_backend{
    .name = "none",
    .write_console = write_nowhere,
    .read_key = ended_input,
    .keys_typed = yes,
    .keys_ended = yes,
    .display = nullptr,
    .steady_ns = run::system_clock::steady_ns,
    .wall_ns = run::system_clock::wall_ns,
    .local_ms_of_day = run::system_clock::local_ms_of_day,
    .sleep = run::system_clock::sleep,
};

Backend chosen_backend = no_backend;

} // namespace

void use(const Backend& chosen) {
    // Copies only the pointer to the Display, which must therefore outlive its use here.
    chosen_backend = chosen;
}

const Backend& current() {
    return chosen_backend;
}

const Backend& none() {
    return no_backend;
}

void reset_for_tests() {
    chosen_backend = no_backend;
}

} // namespace backend
