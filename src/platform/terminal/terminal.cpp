// The terminal of the text phase. Sections:
//   settings  - the terminal's settings: saved once, ours while we hold it, put back
//   output    - the console's device and its current line
//   input     - bytes from standard input, read into keys
//   calls     - the terminal's calls: console bytes, keys, restoring
//   signals   - ending, stopping and continuing
#include "platform/terminal/terminal.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include "platform/run/key_codes.h"
#include "platform/terminal/escape_sequences.h"

namespace terminal {

namespace {

namespace key_codes = run::key_codes;

// ---- settings ----

// How long a lone ESC waits for the rest of an escape sequence. Terminals send a sequence in
// one write, so its bytes come together; a person cannot type ESC and '[' this fast.
constexpr int escape_wait_ms = 50;

// One terminal device whose settings we change. Standard input and the console are the same
// device in a normal run; then both use one of these, so that the settings saved are the
// ones found before either change.
struct Terminal {
    int fd = -1;
    termios original{}; // as found, saved once
    termios applied{};  // what we set last
    volatile sig_atomic_t saved = 0;
    volatile sig_atomic_t changed = 0;   // our settings are (or are about to be) in force
    volatile sig_atomic_t suspended = 0; // put back while the process is stopped
    bool raw_input = false;              // wanted: keys one at a time, no echo
    bool raw_output = false;             // wanted: bytes out as they are
};

Terminal input_terminal;  // standard input, when it is a terminal
Terminal output_terminal; // the console, when it is a terminal other than standard input

// Set by the exit hook: the run is over, so a late console byte must not take the terminal
// again after it was put back.
volatile sig_atomic_t finished = 0;
bool exit_hook_registered = false;

void (*volatile emergency_cleanup_function)() = nullptr;

// True while our process group is the terminal's foreground group, the only time its
// settings are ours to change: a job in the background that changed them would change them
// under the shell or another job. A terminal that is not our controlling terminal has no
// job control, and counts as ours. Async-signal-safe.
bool in_foreground(int fd) {
    const int saved_errno = errno;
    const pid_t group = tcgetpgrp(fd);
    const bool ours = group == -1 ? errno == ENOTTY : group == getpgrp();
    errno = saved_errno;
    return ours;
}

// tcsetattr from a background process group raises SIGTTOU, which would stop the process
// until someone brings it to the foreground; with SIGTTOU blocked a change that races with
// a move to the background cannot stop us. Only async-signal-safe calls, for the signal
// handlers.
void set_attributes(int fd, const termios& settings) {
    sigset_t block;
    sigset_t previous;
    sigemptyset(&block);
    sigaddset(&block, SIGTTOU);
    pthread_sigmask(SIG_BLOCK, &block, &previous);
    while (tcsetattr(fd, TCSANOW, &settings) != 0 && errno == EINTR) {
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

void put_back(Terminal& terminal) {
    if (terminal.saved && terminal.changed && !terminal.suspended && in_foreground(terminal.fd))
        set_attributes(terminal.fd, terminal.original);
}

// Before the process stops: the settings found go back until it is continued.
void suspend(Terminal& terminal) {
    if (terminal.saved && terminal.changed && !terminal.suspended && in_foreground(terminal.fd)) {
        set_attributes(terminal.fd, terminal.original);
        terminal.suspended = 1;
    }
}

// Once continued in the foreground: our settings again. A job continued in the background
// waits for its next turn in the foreground.
void resume(Terminal& terminal) {
    if (terminal.saved && terminal.changed && terminal.suspended && in_foreground(terminal.fd)) {
        set_attributes(terminal.fd, terminal.applied);
        terminal.suspended = 0;
    }
}

void at_exit() {
    finished = 1;
    restore();
}

// Puts our wanted settings into force, saving the original ones the first time.
void take(Terminal& terminal) {
    if (finished || terminal.fd < 0 || !in_foreground(terminal.fd))
        return;
    if (!terminal.saved) {
        if (tcgetattr(terminal.fd, &terminal.original) != 0)
            return;
        terminal.saved = 1;
        if (!exit_hook_registered) {
            exit_hook_registered = true;
            std::atexit(at_exit);
        }
    }
    termios wanted = terminal.original;
    if (terminal.raw_input) {
        wanted.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | IEXTEN);
        wanted.c_lflag |= ISIG;
        wanted.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | IXON | ISTRIP);
        wanted.c_cc[VMIN] = 1;
        wanted.c_cc[VTIME] = 0;
    }
    if (terminal.raw_output)
        wanted.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    // Marked changed before the change, so that a signal arriving in between still puts
    // the original settings back.
    terminal.applied = wanted;
    terminal.suspended = 0;
    terminal.changed = 1;
    set_attributes(terminal.fd, wanted);
}

// ---- output ----

int console_fd = -1;
Terminal* console_terminal = nullptr; // null when the console is no terminal
bool console_at_line_start = true;

// The console's current line, the bytes written since its last line feed, so that a prompt
// can be shown again after the process was stopped and continued. A line too long for the
// buffer is not shown again. Read by the SIGCONT handler.
constexpr int line_capacity = 256;
char current_line[line_capacity];
volatile sig_atomic_t line_length = 0;
volatile sig_atomic_t line_too_long = 0;

// Counts the times the process was continued, so that a stop that did not happen is told.
volatile sig_atomic_t continued_count = 0;

// Set while read_key waits for a key without a time limit, as the menus do.
volatile sig_atomic_t waiting_for_key = 0;

void remember_console_byte(uint8_t byte) {
    if (byte == '\n') {
        line_length = 0;
        line_too_long = 0;
    } else if (line_length < line_capacity) {
        current_line[line_length] = static_cast<char>(byte);
        line_length = line_length + 1;
    } else {
        line_too_long = 1;
    }
}

// After a stop: a carriage return and the waiting prompt's line as it was first printed,
// since the shell or another job may have written over it meanwhile. Async-signal-safe.
void show_prompt_again() {
    if (!waiting_for_key || line_too_long || console_fd < 0 || !in_foreground(console_fd))
        return;
    char bytes[line_capacity + 1];
    bytes[0] = '\r';
    const int length = line_length;
    for (int i = 0; i < length; ++i)
        bytes[i + 1] = current_line[i];
    size_t done = 0;
    const size_t total = static_cast<size_t>(length) + 1;
    while (done < total) {
        const ssize_t written = write(console_fd, bytes + done, total - done);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return;
        done += static_cast<size_t>(written);
    }
}

// True when stdin and the console are one terminal device.
bool same_device_as_input(int fd, bool is_controlling_terminal) {
    if (!input_is_terminal())
        return false;
    // /dev/tty has a device number of its own, so for it ask whether standard input is the
    // controlling terminal.
    if (is_controlling_terminal)
        return tcgetsid(STDIN_FILENO) != -1;
    struct stat input_status {};
    struct stat console_status {};
    return fstat(STDIN_FILENO, &input_status) == 0 && fstat(fd, &console_status) == 0 &&
           input_status.st_rdev == console_status.st_rdev;
}

void open_console() {
    if (console_fd >= 0)
        return;
    console_fd = open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC);
    const bool controlling = console_fd >= 0;
    if (!controlling)
        console_fd = STDERR_FILENO;
    if (!isatty(console_fd))
        return;
    if (same_device_as_input(console_fd, controlling)) {
        input_terminal.fd = STDIN_FILENO;
        console_terminal = &input_terminal;
    } else {
        output_terminal.fd = console_fd;
        console_terminal = &output_terminal;
    }
}

// ---- input ----

std::string pending; // bytes read from standard input that are not keys yet
bool input_at_end = false;
bool ended = false;
int input_terminal_state = -1; // -1: not looked at yet

using Clock = std::chrono::steady_clock;

// Milliseconds left before deadline, for poll: -1 without a deadline, never below 0.
int remaining_ms(const std::optional<Clock::time_point>& deadline) {
    if (!deadline)
        return -1;
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// Waits until standard input has something to say (bytes, end or error) or the deadline
// passes, then reads what is there. Returns false when the deadline passed first.
bool read_more(const std::optional<Clock::time_point>& deadline) {
    while (true) {
        pollfd request{STDIN_FILENO, POLLIN, 0};
        const int ready = poll(&request, 1, remaining_ms(deadline));
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            input_at_end = true;
            return true;
        }
        if (ready == 0)
            return false;
        if (request.revents & POLLNVAL) {
            input_at_end = true;
            return true;
        }
        char bytes[256];
        const ssize_t count = read(STDIN_FILENO, bytes, sizeof bytes);
        if (count > 0) {
            pending.append(bytes, static_cast<std::size_t>(count));
            return true;
        }
        if (count < 0 && (errno == EINTR || errno == EAGAIN)) {
            if (remaining_ms(deadline) == 0)
                return false;
            continue;
        }
        // End of file, a hang-up (EIO) or a closed descriptor: no more keys can come.
        input_at_end = true;
        return true;
    }
}

// pending starts with ESC: takes the escape sequence or the lone ESC from it.
// Returns nullopt when the bytes taken were a sequence that means no key.
std::optional<uint16_t> take_escape() {
    while (true) {
        const escape_sequences::SequenceMatch match =
            escape_sequences::match_escape_sequence(pending);
        switch (match.status) {
        case escape_sequences::SequenceStatus::key:
            pending.erase(0, match.length);
            return match.code;
        case escape_sequences::SequenceStatus::ignored:
            pending.erase(0, match.length);
            return std::nullopt;
        case escape_sequences::SequenceStatus::not_a_sequence:
            pending.erase(0, 1);
            return key_codes::escape;
        case escape_sequences::SequenceStatus::incomplete:
            break;
        }
        const std::size_t had = pending.size();
        if (input_at_end || !read_more(Clock::now() + std::chrono::milliseconds(escape_wait_ms)) ||
            pending.size() == had) {
            // Nothing followed in time: the ESC was typed alone, and whatever came with it
            // is keys of its own.
            pending.erase(0, 1);
            return key_codes::escape;
        }
    }
}

} // namespace

// ---- calls ----

void write_byte(uint8_t byte) {
    open_console();
    if (console_terminal != nullptr) {
        resume(*console_terminal);
        if (!(console_terminal->changed && console_terminal->raw_output)) {
            console_terminal->raw_output = true;
            take(*console_terminal);
        }
    }
    remember_console_byte(byte);
    for (int attempts = 0; attempts < 100; ++attempts) {
        const ssize_t written = write(console_fd, &byte, 1);
        if (written == 1) {
            console_at_line_start = byte == '\n';
            return;
        }
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0 && errno == EAGAIN) {
            // Someone made the terminal non-blocking: wait for room rather than lose text.
            pollfd request{console_fd, POLLOUT, 0};
            poll(&request, 1, 100);
            continue;
        }
        return;
    }
}

bool console_line_ended() {
    return console_at_line_start;
}

bool input_is_terminal() {
    if (input_terminal_state < 0)
        input_terminal_state = isatty(STDIN_FILENO) ? 1 : 0;
    return input_terminal_state == 1;
}

namespace {

// A job in the background that reads its terminal is stopped by the kernel (SIGTTIN) once
// a key comes. Keys are read only in raw mode, which only the foreground may set, so a job
// that wants keys while in the background stops at once, as a background read would, and
// goes on when it is continued in the foreground. Where the stop cannot happen (SIGTTIN
// ignored, or a process group with no shell left to continue it) the read itself finds the
// terminal closed to it, and input ends.
void wait_for_foreground() {
    while (!in_foreground(STDIN_FILENO)) {
        struct sigaction current {};
        if (sigaction(SIGTTIN, nullptr, &current) != 0 || current.sa_handler == SIG_IGN)
            return;
        const sig_atomic_t before = continued_count;
        kill(0, SIGTTIN);
        if (continued_count == before)
            return; // not stopped: the signal was discarded
    }
}

} // namespace

std::optional<uint16_t> read_key(int timeout_ms) {
    // A stop while a menu waits, even before the first read, shows the prompt again.
    struct WaitMark {
        explicit WaitMark(bool waits) { waiting_for_key = waits ? 1 : 0; }
        ~WaitMark() { waiting_for_key = 0; }
    } mark(timeout_ms < 0);
    if (input_is_terminal()) {
        input_terminal.fd = STDIN_FILENO;
        if (!in_foreground(STDIN_FILENO))
            wait_for_foreground();
        resume(input_terminal);
        if (!(input_terminal.changed && input_terminal.raw_input)) {
            input_terminal.raw_input = true;
            take(input_terminal);
        }
    }
    std::optional<Clock::time_point> deadline;
    if (timeout_ms >= 0)
        deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
    while (true) {
        if (ended)
            return key_codes::escape;
        if (pending.empty()) {
            if (input_at_end) {
                ended = true;
                return key_codes::escape;
            }
            if (!read_more(deadline))
                return std::nullopt;
            continue;
        }
        const auto byte = static_cast<uint8_t>(pending.front());
        if (byte != 0x1B) {
            pending.erase(0, 1);
            return key_codes::code_for_byte(byte);
        }
        // A sequence that is no key is dropped, and the search goes on within the same time.
        if (auto code = take_escape())
            return code;
    }
}

bool input_ended() {
    return ended;
}

void restore() {
    put_back(input_terminal);
    input_terminal.changed = 0;
    input_terminal.suspended = 0;
    put_back(output_terminal);
    output_terminal.changed = 0;
    output_terminal.suspended = 0;
}

// ---- signals ----

namespace {

void on_ending_signal(int signal_number) {
    void (*cleanup)() = emergency_cleanup_function;
    if (cleanup != nullptr)
        cleanup();
    restore();
    _exit(128 + signal_number);
}

// SIGTSTP (Ctrl-Z), and SIGTTIN and SIGTTOU (a job in the background that reads its
// terminal or changes it): the terminal's own settings go back while we are stopped, the
// process stops as the signal's default action would, and our settings return once it is
// continued in the foreground.
void on_stop_signal(int signal_number) {
    const int saved_errno = errno;
    suspend(input_terminal);
    suspend(output_terminal);
    struct sigaction default_action {};
    struct sigaction ours {};
    default_action.sa_handler = SIG_DFL;
    sigemptyset(&default_action.sa_mask);
    sigaction(signal_number, &default_action, &ours);
    sigset_t stop_only;
    sigset_t previous;
    sigemptyset(&stop_only);
    sigaddset(&stop_only, signal_number);
    pthread_sigmask(SIG_UNBLOCK, &stop_only, &previous);
    raise(signal_number);
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    sigaction(signal_number, &ours, nullptr);
    resume(input_terminal);
    resume(output_terminal);
    errno = saved_errno;
}

void on_continue_signal(int) {
    const int saved_errno = errno;
    continued_count = continued_count + 1;
    resume(input_terminal);
    resume(output_terminal);
    show_prompt_again();
    errno = saved_errno;
}

// Every signal whose default action ends the process without a core dump, and SIGQUIT. The
// fault signals (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS) keep their
// default action, for the sanitizers and for a core dump.
constexpr int ending_signals[] = {SIGINT,  SIGTERM,   SIGHUP,  SIGQUIT, SIGUSR1, SIGUSR2,
                                  SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ, SIGPWR};
constexpr int stop_signals[] = {SIGTSTP, SIGTTIN, SIGTTOU};

// Installs handler for signal_number unless the signal is ignored.
void install(int signal_number, void (*handler)(int), const sigset_t& mask, int flags) {
    struct sigaction previous {};
    if (sigaction(signal_number, nullptr, &previous) != 0 || previous.sa_handler == SIG_IGN)
        return;
    struct sigaction action {};
    action.sa_handler = handler;
    action.sa_mask = mask;
    action.sa_flags = flags;
    sigaction(signal_number, &action, nullptr);
}

} // namespace

void install_signal_handlers(void (*emergency_cleanup)()) {
    emergency_cleanup_function = emergency_cleanup;
    // While one ending signal is handled, the others and the stop signals wait: the run
    // ends once, with the first signal's status.
    sigset_t ending_mask;
    sigemptyset(&ending_mask);
    for (int signal_number : ending_signals)
        sigaddset(&ending_mask, signal_number);
    for (int signal_number : stop_signals)
        sigaddset(&ending_mask, signal_number);
    sigaddset(&ending_mask, SIGCONT);
    for (int signal_number : ending_signals)
        install(signal_number, on_ending_signal, ending_mask, 0);

    sigset_t empty_mask;
    sigemptyset(&empty_mask);
    for (int signal_number : stop_signals)
        install(signal_number, on_stop_signal, empty_mask, SA_RESTART);
    install(SIGCONT, on_continue_signal, empty_mask, SA_RESTART);

    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, nullptr);
}

} // namespace terminal
