#include "platform/startup/complain.h"

#include <cstdio>

#include <unistd.h>

#include "platform/terminal/printable.h"
#include "platform/terminal/terminal.h"

namespace startup {

// The fixed words of the messages hold no control bytes and no backslash, so the whole line
// can be made printable: a path or a value that the user typed, or a library's text, cannot
// steer the terminal.
void complain(const std::string& message) {
    if (!terminal::console_line_ended() && isatty(STDERR_FILENO))
        std::fputc('\n', stderr);
    std::fprintf(stderr, "crtcard: %s\n", terminal::printable(message).c_str());
}

} // namespace startup
