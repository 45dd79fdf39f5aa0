// The terminal back end of the text phase: console bytes out, keystrokes in, and leaving the
// terminal exactly as it was found however the run ends.
//
// Console text goes to the controlling terminal (/dev/tty), or to standard error when the
// process has none, and never to standard output, which stays free for the program's own
// results. Keys come from standard input: a terminal is put into raw mode at the first read;
// bytes from a pipe or file are keys as they stand.
//
// While we hold the terminal its output post-processing is off, so a "\n" written to the same
// terminal through standard output or standard error does not return the carriage; such
// writes should say "\r\n" or wait until restore().
#pragma once

#include <cstdint>
#include <optional>

namespace terminal {

// Writes one console byte as it is (no newline translation) before returning, so that the
// order of console text and key reads is exact. Errors (EIO after a hang-up) are ignored.
void write_byte(uint8_t byte);

// True when no console byte was written yet or the last one was a line feed: a message that
// follows the console's text then starts on a line of its own.
bool console_line_ended();

// True when standard input is a terminal.
bool input_is_terminal();

// Waits up to timeout_ms (0: only looks, negative: as long as it takes) for one keystroke
// and returns its PC code, or nullopt when none came in time.
//
// A terminal goes into raw mode at the first call: no echo, no line editing, CR stays CR,
// no XON/XOFF, but Ctrl-C still raises SIGINT. A lone ESC is told from the start of an escape
// sequence by waiting about 50 ms for a byte to follow; a sequence counts as one key, and one
// that means no PC key (see escape_sequences.h) is dropped without a keystroke.
// Bytes piped into standard input are keys the same way, LF as Enter.
//
// Once standard input has ended (end of file, a hang-up, or no standard input at all), every
// call returns Esc (0x011B) at once: nothing waits on an input that cannot give more.
std::optional<uint16_t> read_key(int timeout_ms);

// True once read_key has found standard input ended with no bytes left, and so has begun to
// return Esc of its own; a real Esc among the last bytes still comes before it.
bool input_ended();

// Puts back the terminal settings found before we first changed them, on standard input and
// on the console's terminal. Safe to call more than once and from a signal handler; a later
// read or write takes the terminal again. Registered with atexit when the terminal is first
// changed.
void restore();

// SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU,
// SIGXFSZ and SIGPWR end the run with status 128 plus the signal's number (130, 143, 129,
// 131, ...): the handler calls emergency_cleanup (may be null; must be async-signal-safe),
// restores the terminal and leaves with _exit. A signal that was ignored when the process
// started (as under nohup) stays ignored. SIGPIPE is ignored, so that output after a hang-up
// cannot end the run; the failed write is reported instead. The fault signals keep their
// default action.
//
// Job control: the terminal's settings are changed only while our process group is in the
// foreground. Ctrl-Z (SIGTSTP), and SIGTTIN and SIGTTOU, give the terminal back before the
// process stops; SIGCONT in the foreground takes it again and, while a menu waits for a key,
// prints a carriage return and the prompt's line again as it was first printed. A run in
// the background that wants a key stops until it is brought to the foreground.
void install_signal_handlers(void (*emergency_cleanup)());

} // namespace terminal
