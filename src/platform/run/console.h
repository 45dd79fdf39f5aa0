// The console that the video teletype writes to: the back end's, unless a test listens instead.
#pragma once

#include <cstdint>
#include <string>

namespace run::console {

void write_byte(uint8_t byte);

// While set, console bytes are appended here instead of going to the back end.
void capture_for_tests(std::string* sink);

} // namespace run::console
