// The console that the video teletype writes to: the terminal, unless a test listens instead.
#pragma once

#include <cstdint>
#include <string>

namespace host::console {

void write_byte(uint8_t byte);

// While set, console bytes are appended here instead of going to the terminal.
void capture_for_tests(std::string* sink);

} // namespace host::console
