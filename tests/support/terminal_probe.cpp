// A small program for the terminal tests, run on a pseudo-terminal: it reads keys or writes
// console bytes through platform/terminal, as its arguments say.
//
//   terminal_probe keys COUNT TIMEOUT_MS
//       Writes "ready\r\n" to the console, then calls read_key(TIMEOUT_MS) COUNT times (-1:
//       until a signal ends it) and prints one line on standard output for each: the code in
//       four hexadecimal digits or "none", followed by " ended" once input_ended() is true.
//   terminal_probe write TEXT...
//       Writes the bytes of each TEXT to the console.
//
// Both install the signal handlers with an emergency cleanup that prints "cleanup" on
// standard output.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <unistd.h>

#include "platform/terminal/terminal.h"

namespace {

void say(const std::string& text) {
    ssize_t ignored = write(STDOUT_FILENO, text.data(), text.size());
    (void)ignored;
}

void emergency_cleanup() {
    static const char text[] = "cleanup\n";
    ssize_t ignored = write(STDOUT_FILENO, text, sizeof text - 1);
    (void)ignored;
}

void write_console(const char* text) {
    for (const char* byte = text; *byte != '\0'; ++byte)
        terminal::write_byte(static_cast<uint8_t>(*byte));
}

int read_keys(int count, int timeout_ms) {
    write_console("ready\r\n");
    for (int done = 0; count < 0 || done < count; ++done) {
        const std::optional<uint16_t> code = terminal::read_key(timeout_ms);
        char line[32];
        if (code)
            std::snprintf(line, sizeof line, "%04x", static_cast<unsigned>(*code));
        else
            std::snprintf(line, sizeof line, "none");
        std::string text = line;
        if (terminal::input_ended())
            text += " ended";
        say(text + "\n");
    }
    return 0;
}

} // namespace

int main(int count, char* words[]) {
    terminal::install_signal_handlers(emergency_cleanup);
    if (count == 4 && std::strcmp(words[1], "keys") == 0)
        return read_keys(std::atoi(words[2]), std::atoi(words[3]));
    if (count >= 2 && std::strcmp(words[1], "write") == 0) {
        for (int index = 2; index < count; ++index)
            write_console(words[index]);
        return 0;
    }
    std::fprintf(stderr, "usage: terminal_probe keys COUNT TIMEOUT_MS | write TEXT...\n");
    return 2;
}
