/*
 * Keeps the borrowed back end and the end-of-waits flag independently: selecting another back end
 * leaves the flag as it was.
 */
#include "platform/host/display.h"

namespace host::display {

namespace {
const Backend* selected = nullptr;
bool waits_are_ended = false;
} // namespace

void select(const Backend* backend) {
    selected = backend;
}
const Backend* current() {
    return selected;
}

void end_waits(bool ended) {
    waits_are_ended = ended;
}
bool waits_ended() {
    return waits_are_ended;
}

} // namespace host::display
