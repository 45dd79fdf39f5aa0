// Runs a program on a pseudo-terminal of its own, as a person at a terminal would: it types
// keys when the program has shown a given text, sends signals, records every byte shown with
// the time it came, and reports how the program ended and how it left the terminal.
//
//     pty_run::Options options;
//     options.program = CRTCARD_BINARY;
//     options.args = {"--png", "card.png", "ASK"};
//     options.steps = {pty_run::expect_then_send("ENTER to detect: ", "8"),
//                      pty_run::expect_then_send("ENTER for default: ", "\r")};
//     const pty_run::Result result = pty_run::run(options);
//     EXPECT_TRUE(result.exited_with(0)) << result.summary();
//     EXPECT_EQ(result.standard_output, "");
//     EXPECT_EQ(result.termios_after_text, result.termios_before_text);
//
// The program's standard input, output and error are chosen in Options: by default input and
// error are the terminal and output is a pipe, kept apart so that a test can see what went
// where. The terminal is the program's controlling terminal, and the program leads a session
// of its own, so Ctrl-C typed as "\x03" raises SIGINT in it.
//
// Steps run one after another. A step first waits for its text to appear in the terminal
// output (searching from where the previous step's text ended, so the same prompt can be
// waited for twice), then for its delay, then (for keys typed at the terminal) until the
// program has the terminal in raw mode, so that keys are not echoed or held for a whole line
// by a program that has not started reading yet; then it acts. When the program ends or the
// time runs out before a step could act, that step and the ones after it are not done
// (Result::steps_done tells how many were).
#pragma once

#include <csignal>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <termios.h>

namespace pty_run {

enum class Input {
    terminal,    // standard input is the pseudo-terminal (the default)
    pipe,        // standard input is a pipe fed with Options::piped_input
    null_device, // standard input is /dev/null
};

enum class Output {
    pipe,     // captured on its own: Result::standard_output / standard_error
    terminal, // written to the pseudo-terminal, and so into Result::terminal
};

enum class Where { terminal, standard_output, standard_error };

struct Step {
    enum class Action { none, send, signal, close_input, snapshot_termios };
    // Waits until this text has appeared (empty: nothing to wait for).
    std::string wait_for;
    Where wait_in = Where::terminal;
    // Then waits this much longer.
    int delay_ms = 0;
    Action action = Action::none;
    // For send: the bytes written to the input pipe with Input::pipe, else typed at the
    // terminal.
    std::string bytes;
    // For send with Input::terminal: first wait until the program has turned canonical input
    // off.
    bool wait_for_raw_mode = true;
    // For signal: sent to the program's process.
    int signal_number = 0;
};

// Types bytes as soon as the program reads keys.
Step send(std::string bytes);
// Types bytes once text has appeared on the terminal.
Step expect_then_send(std::string text, std::string bytes);
// Types bytes delay_ms after the previous step.
Step send_after_ms(int delay_ms, std::string bytes);
// Only waits for text.
Step expect(std::string text, Where where = Where::terminal);
// Sends a signal once text has appeared on the terminal (empty text: at once).
Step expect_then_signal(std::string text, int signal_number);
// Ends the input pipe (for Input::pipe with keep_input_open).
Step close_input();
// Records the terminal's settings at this moment into Result::termios_snapshots.
Step snapshot_termios();

struct Options {
    std::string program;
    std::vector<std::string> args;
    // Added to (or replacing variables of) this process's environment.
    std::vector<std::pair<std::string, std::string>> env;
    std::vector<std::string> unset_env;

    Input input = Input::terminal;
    std::string piped_input;      // for Input::pipe
    bool keep_input_open = false; // for Input::pipe: leave the pipe open until close_input()
    Output standard_output = Output::pipe;
    Output standard_error = Output::terminal;
    // False: the program runs in a session without a controlling terminal (its terminal
    // descriptors still refer to the pseudo-terminal).
    bool controlling_terminal = true;

    int rows = 25;
    int columns = 80;
    // The terminal's settings before the run; a new pseudo-terminal's defaults (cooked
    // mode: ICANON, ECHO, ICRNL, OPOST with ONLCR, ISIG) when not given.
    std::optional<termios> initial_termios;

    std::vector<Step> steps;
    // From the start to the program's end; after it the program is killed.
    int timeout_ms = 10000;
};

struct Chunk {
    double time_ms; // since the program was started
    std::string bytes;
};

struct Result {
    bool exited = false; // ended by exit (exit_status valid)
    int exit_status = -1;
    bool signaled = false; // ended by a signal (signal_number valid)
    int signal_number = 0;
    bool timed_out = false; // killed by the harness after Options::timeout_ms
    std::string failure;    // why the run went wrong (timeout, failed start), empty when it did not

    std::string terminal; // every byte the program wrote to the pseudo-terminal
    std::vector<Chunk> terminal_chunks;
    std::string standard_output; // with Output::pipe
    std::vector<Chunk> standard_output_chunks;
    std::string standard_error; // with Output::pipe
    std::vector<Chunk> standard_error_chunks;

    std::size_t steps_done = 0;
    std::vector<double> step_times_ms; // when each done step acted
    double end_time_ms = 0;            // when the program's end was seen

    termios termios_before{};
    termios termios_after{};
    std::string termios_before_text; // termios_string() of the settings
    std::string termios_after_text;
    std::vector<termios> termios_snapshots;

    bool exited_with(int status) const { return exited && exit_status == status; }
    // When the occurrence-th appearance (1: the first) of text was complete, in ms since the
    // start; nullopt when it never appeared.
    std::optional<double> time_of(std::string_view text, int occurrence = 1,
                                  Where where = Where::terminal) const;
    // How the run ended, the output shown with control bytes escaped: for test messages.
    std::string summary() const;
};

// Runs the program to its end (or kills it at the timeout). The calling process ignores
// SIGPIPE from then on, so that writing to the input pipe of a program that has ended cannot
// end the test run.
Result run(const Options& options);

// A stty -g-like text of terminal settings: input, output, control and local flags, then the
// control characters, in hexadecimal, separated by ':'. Two settings are the same for a
// terminal when their texts are.
std::string termios_string(const termios& settings);

// Bytes with control and non-ASCII bytes written as \r, \n, \e, \xNN: for test messages.
std::string escaped(std::string_view bytes);

} // namespace pty_run
