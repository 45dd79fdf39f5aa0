// Runs a program from a test (the binary under test, the terminal probe, a tool such as
// pngcheck, ImageMagick or xdotool) and reports how it ended and what it wrote. One set of
// options says what to run: the program, its arguments, its environment and its standard input;
// one result says how it ended (status or signal) with its standard output and error.
//
//     const process::Result result = process::run(process::command("pngcheck", {"-q", path}));
//     EXPECT_TRUE(result.exited_with(0)) << result.summary();
//
// A program that needs a terminal gets a pseudo-terminal of its own, as a person at a terminal
// would run it: the run types keys once the program has shown a given text, sends signals,
// records every byte shown with the time it came, and reports how the program left the
// terminal.
//
//     process::Options options = process::at_terminal(CRTCARD_BINARY, {"--png", "card.png",
//     "ASK"}); options.steps = {process::expect_then_send("ENTER to detect: ", "8"),
//                      process::expect_then_send("ENTER for default: ", "\r")};
//     const process::Result result = process::run(options);
//     EXPECT_TRUE(result.exited_with(0)) << result.summary();
//     EXPECT_EQ(result.standard_output, "");
//     EXPECT_EQ(result.termios_after_text, result.termios_before_text);
//
// A program that runs while the test does something else (looks at its window, types at it
// with xdotool) is started as a process::Running, signalled and waited for.
//
// Without a terminal, standard input is /dev/null and standard output and error are pipes,
// kept apart, unless Options says otherwise. At a terminal, input and error are the terminal
// and output is a pipe; the terminal is the program's controlling terminal and the program
// leads a session of its own, so Ctrl-C typed as "\x03" raises SIGINT in it.
//
// Steps run one after another. A step first waits for its text to appear in the output it
// names (searching from where the previous step's text ended, so the same prompt can be waited
// for twice), then for its delay, then (for keys typed at the terminal) until the program has
// the terminal in raw mode, so that keys are not echoed or held for a whole line by a program
// that has not started reading yet; then it acts. When the program ends or the time runs out
// before a step could act, that step and the ones after it are not done (Result::steps_done
// tells how many were).
#pragma once

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include <termios.h>

namespace process {

enum class Input {
    null_device, // standard input is /dev/null
    pipe,        // standard input is a pipe fed with Options::piped_input
    terminal,    // standard input is the pseudo-terminal (Options::terminal only)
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
    // A path, or a name looked up on PATH.
    std::string program;
    std::vector<std::string> args;
    // Added to (or replacing variables of) this process's environment.
    std::vector<std::pair<std::string, std::string>> env;
    std::vector<std::string> unset_env;

    Input input = Input::null_device;
    std::string piped_input;      // for Input::pipe
    bool keep_input_open = false; // for Input::pipe: leave the pipe open until close_input()
    Output standard_output = Output::pipe;
    Output standard_error = Output::pipe;

    // A pseudo-terminal of the program's own; without it no descriptor of the program is a
    // terminal.
    bool terminal = false;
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

// A run without a terminal: standard input /dev/null, standard output and error pipes.
Options command(std::string program, std::vector<std::string> args);
// A run at a pseudo-terminal of its own: standard input and error the terminal, standard
// output a pipe.
Options at_terminal(std::string program, std::vector<std::string> args);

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

    std::string standard_output; // with Output::pipe
    std::vector<Chunk> standard_output_chunks;
    std::string standard_error; // with Output::pipe
    std::vector<Chunk> standard_error_chunks;
    std::string terminal; // every byte the program wrote to the pseudo-terminal
    std::vector<Chunk> terminal_chunks;

    std::size_t steps_done = 0;
    std::vector<double> step_times_ms; // when each done step acted
    double end_time_ms = 0;            // when the program's end was seen

    // With a terminal: its settings before and after the run, and at each snapshot step.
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

// A program started in the background, for a test that does something else while it runs.
// Its steps run as with run(). The program is killed when the Running is destroyed before
// the program's end.
class Running {
  public:
    explicit Running(Options options);
    Running(const Running&) = delete;
    Running& operator=(const Running&) = delete;
    ~Running();

    // Whether the program has ended (or could not be started).
    bool ended() const;
    // Sends a signal to the program, if it still runs.
    void signal(int signal_number);
    // Waits up to timeout for the program's end; how it ended, or (while it still runs) a
    // result that says so and holds what it has written until now.
    Result wait(std::chrono::milliseconds timeout);
    // Its standard output, then its standard error and its terminal, as far as written.
    std::string output() const;

    // Between the test and the thread that runs the program.
    struct Shared {
        mutable std::mutex mutex;
        std::condition_variable changed;
        std::vector<int> signals; // still to be sent
        bool stop = false;        // the test wants the program ended
        bool ended = false;
        Result result;
    };

  private:
    Options options_;
    std::unique_ptr<Shared> shared_;
    std::thread thread_;
};

// A stty -g-like text of terminal settings: input, output, control and local flags, then the
// control characters, in hexadecimal, separated by ':'. Two settings are the same for a
// terminal when their texts are.
std::string termios_string(const termios& settings);

// Bytes with control and non-ASCII bytes written as \r, \n, \e, \xNN: for test messages.
std::string escaped(std::string_view bytes);

// Whether an executable of that name lies on PATH.
bool installed(const std::string& program);

} // namespace process
