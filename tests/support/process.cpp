// Running a program from a test. Sections:
//   options - the two kinds of run, and the steps
//   texts   - terminal settings and bytes as text, for messages
//   launch  - the outputs, the environment, the pipes and the child until exec
//   session - the running program: its steps, its output and its end
//   results - when a text came, and how a run ended
//   runs    - a run to its end, a run in the background, and PATH
#include "support/process.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include <fcntl.h>
#include <linux/close_range.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

// Starts a program on pipes, /dev/null or a pseudo-terminal, plays a script of steps against it
// and records its output and its end in a Result. Session does the work: start forks the child,
// run loops over the child's state, the test's requests, the steps and the moving of bytes, and
// drain collects what is left. Steps search the text that exchange has already stored, so the loop
// alternates the two. The function run does this on the caller's thread; Running uses a thread of
// its own and shares signals, stop, ended and the output under one mutex.
extern char** environ;

namespace process {

// ---- options ----

Options command(std::string program, std::vector<std::string> args) {
    Options options;
    options.program = std::move(program);
    options.args = std::move(args);
    return options;
}

// Session::start refuses input or an output on the terminal when the terminal option is off, so
// these settings belong together. Standard output keeps the default of Options.
Options at_terminal(std::string program, std::vector<std::string> args) {
    Options options = command(std::move(program), std::move(args));
    options.terminal = true;
    options.input = Input::terminal;
    options.standard_error = Output::terminal;
    return options;
}

Step send(std::string bytes) {
    Step step;
    step.action = Step::Action::send;
    step.bytes = std::move(bytes);
    return step;
}

Step expect_then_send(std::string text, std::string bytes) {
    Step step = send(std::move(bytes));
    step.wait_for = std::move(text);
    return step;
}

// With no text to wait for, the delay counts from the end of the step before, or from the start of
// the program for the first step.
Step send_after_ms(int delay_ms, std::string bytes) {
    Step step = send(std::move(bytes));
    step.delay_ms = delay_ms;
    return step;
}

Step expect(std::string text, Where where) {
    Step step;
    step.wait_for = std::move(text);
    step.wait_in = where;
    return step;
}

Step expect_then_signal(std::string text, int signal_number) {
    Step step;
    step.wait_for = std::move(text);
    step.action = Step::Action::signal;
    step.signal_number = signal_number;
    return step;
}

// Bytes queued by earlier steps still go out first: the pipe closes only when write_pending has
// emptied the queue.
Step close_input() {
    Step step;
    step.action = Step::Action::close_input;
    return step;
}

Step snapshot_termios() {
    Step step;
    step.action = Step::Action::snapshot_termios;
    return step;
}

// ---- texts ----

std::string termios_string(const termios& settings) {
    // The four flag words in hex come first, then each control character, so two settings give the
    // same text exactly when these agree. Line speeds are not part of it.
    char text[32];
    std::snprintf(text, sizeof text, "%x:%x:%x:%x", static_cast<unsigned>(settings.c_iflag),
                  static_cast<unsigned>(settings.c_oflag), static_cast<unsigned>(settings.c_cflag),
                  static_cast<unsigned>(settings.c_lflag));
    std::string result = text;
    for (cc_t c : settings.c_cc) {
        std::snprintf(text, sizeof text, ":%x", static_cast<unsigned>(c));
        result += text;
    }
    return result;
}

// ESC, [, A and CR become \e[A\r, and the two bytes of a UTF-8 é become \xC3\xA9. The backslash is
// doubled so that a program's own "\n" in two characters cannot be taken for a line feed.
std::string escaped(std::string_view bytes) {
    std::string result;
    for (char c : bytes) {
        // Where char is signed, byte 0xC3 would be negative, fail the range test below for the
        // wrong reason and print as \xFFFFFFC3.
        const auto byte = static_cast<unsigned char>(c);
        switch (byte) {
        case '\r':
            result += "\\r";
            break;
        case '\n':
            result += "\\n";
            break;
        case '\t':
            result += "\\t";
            break;
        case 0x1B:
            result += "\\e";
            break;
        case '\\':
            result += "\\\\";
            break;
        default:
            if (byte >= 0x20 && byte < 0x7F) {
                result += c;
            } else {
                char hex[8];
                std::snprintf(hex, sizeof hex, "\\x%02X", byte);
                result += hex;
            }
        }
    }
    return result;
}

namespace {

// ---- launch ----

using Clock = std::chrono::steady_clock;

// One of the outputs of a run: its bytes, and the same bytes as they came.
struct Stream {
    const std::string& text;
    const std::vector<Chunk>& chunks;
};

// Maps a Where to the matching text and chunks. The Stream holds references into the result, so it
// must not outlive it.
Stream stream(const Result& result, Where where) {
    switch (where) {
    case Where::standard_output:
        return {result.standard_output, result.standard_output_chunks};
    case Where::standard_error:
        return {result.standard_error, result.standard_error_chunks};
    case Where::terminal:
        break;
    }
    return {result.terminal, result.terminal_chunks};
}

// Setting the caller's variable to -1 makes a second call harmless; without it, a later close
// could hit a descriptor number that has since been given to another file.
void close_descriptor(int& fd) {
    if (fd >= 0)
        close(fd);
    fd = -1;
}

// Everything the child needs, made before fork: after it only async-signal-safe calls.
struct Launch {
    // The pointer vectors point into these strings, which must therefore stay unchanged once the
    // pointers are taken. Moving a Launch keeps the strings in place; copying it would leave the
    // pointers at the old ones.
    std::vector<std::string> argument_storage;
    std::vector<char*> arguments;
    std::vector<std::string> environment_storage;
    std::vector<char*> environment;
};

// The program's path: as given when it has a slash, else the first on PATH that can be run
// ("" when none can).
std::string program_path(const std::string& program) {
    if (program.find('/') != std::string::npos)
        return program;
    // This is the PATH of the test process: one set through options.env reaches the program but
    // does not change where it is looked for. Empty entries are skipped.
    const char* path = std::getenv("PATH");
    std::stringstream folders(path != nullptr ? path : "/usr/bin:/bin");
    std::string folder;
    while (std::getline(folders, folder, ':'))
        if (!folder.empty() && access((folder + "/" + program).c_str(), X_OK) == 0)
            return folder + "/" + program;
    return "";
}

Launch prepare_launch(const Options& options) {
    Launch launch;
    // The resolved path serves both as argv[0] and as the file to execute. It is empty when
    // nothing was found, which start checks before it forks.
    launch.argument_storage.push_back(program_path(options.program));
    for (const std::string& argument : options.args)
        launch.argument_storage.push_back(argument);
    // Pointers are taken only after the last push_back: a growing vector moves its strings, and a
    // short string keeps its characters inside the object itself.
    for (std::string& argument : launch.argument_storage)
        launch.arguments.push_back(argument.data());
    launch.arguments.push_back(nullptr);

    // Inherited entries that env sets or unset_env names are left out. With TERM set to xterm in
    // env, an inherited TERM=linux is dropped and TERM=xterm is added below, so the program sees
    // the name once.
    auto replaced = [&](std::string_view entry) {
        const std::string_view name = entry.substr(0, entry.find('='));
        for (const auto& [key, value] : options.env)
            if (key == name)
                return true;
        for (const std::string& key : options.unset_env)
            if (key == name)
                return true;
        return false;
    };
    for (char** entry = environ; *entry != nullptr; ++entry)
        if (!replaced(*entry))
            launch.environment_storage.emplace_back(*entry);
    // Added without looking at unset_env, so a name given in both ends up set.
    for (const auto& [key, value] : options.env)
        launch.environment_storage.push_back(key + "=" + value);
    for (std::string& entry : launch.environment_storage)
        launch.environment.push_back(entry.data());
    launch.environment.push_back(nullptr);
    return launch;
}

struct Pipe {
    int read_end = -1;
    int write_end = -1;
    bool open() {
        int ends[2];
        // Close-on-exec is what makes the failure pipe work: a successful exec closes the child's
        // write end, and start then reads end of file.
        if (pipe2(ends, O_CLOEXEC) != 0)
            return false;
        read_end = ends[0];
        write_end = ends[1];
        return true;
    }
    void close_both() {
        close_descriptor(read_end);
        close_descriptor(write_end);
    }
};

// Runs in the child between fork and exec. A step that fails sends its errno through failure_fd,
// which start turns into the message of the Result.
[[noreturn]] void run_child(const Options& options, const char* slave_name, const Launch& launch,
                            const Pipe& input, const Pipe& output, const Pipe& error,
                            int failure_fd) {
    // The test process may have signals blocked or ignored; the program starts clean.
    for (int signal_number = 1; signal_number < NSIG; ++signal_number)
        signal(signal_number, SIG_DFL);
    // Ignored signals and the blocked mask both pass through exec, so the SIGPIPE that
    // ignore_sigpipe ignores in the test process would otherwise be ignored in the program too.
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);

    auto fail = [&]() {
        // Saved first, because the write may change errno. _exit then leaves without running the
        // exit handlers or flushing the stdio buffers copied from the test process.
        const int error_number = errno;
        ssize_t ignored = write(failure_fd, &error_number, sizeof error_number);
        (void)ignored;
        _exit(127);
    };
    int tty = -1;
    if (options.terminal) {
        // Only a session leader without a controlling terminal can take one with TIOCSCTTY, so the
        // new session has to come first.
        if (setsid() < 0)
            fail();
        // O_NOCTTY keeps the open itself from making this the controlling terminal; that is left
        // to the option tested below.
        tty = open(slave_name, O_RDWR | O_NOCTTY);
        if (tty < 0)
            fail();
        if (options.controlling_terminal && ioctl(tty, TIOCSCTTY, 0) != 0)
            fail();
    }

    // The tty is the fallback for input and outputs alike. It cannot be -1 where it is used as
    // such, since start has refused a run that names a terminal it does not have.
    int input_fd = tty;
    if (options.input == Input::pipe)
        input_fd = input.read_end;
    if (options.input == Input::null_device) {
        input_fd = open("/dev/null", O_RDONLY);
        if (input_fd < 0)
            fail();
    }
    const int output_fd = options.standard_output == Output::pipe ? output.write_end : tty;
    const int error_fd = options.standard_error == Output::pipe ? error.write_end : tty;
    // dup2 clears close-on-exec on the copies; the originals all close at exec.
    if (dup2(input_fd, STDIN_FILENO) < 0 || dup2(output_fd, STDOUT_FILENO) < 0 ||
        dup2(error_fd, STDERR_FILENO) < 0)
        fail();
    // Only the three standard descriptors go on to the program.
    close_range(STDERR_FILENO + 1, ~0U, CLOSE_RANGE_CLOEXEC);
    // Marking the descriptors above for closing at exec, rather than closing them at once, keeps
    // failure_fd usable here: execve returns only when it has failed.
    execve(launch.arguments[0], launch.arguments.data(), launch.environment.data());
    fail();
    _exit(127);
}

// ---- session ----

// The running program and what the harness has still to do for it. With shared state (a
// Running), the test's thread reads the output while it comes and asks for signals and the end.
class Session {
  public:
    // Keeps references to the options and the result, so both must outlive the Session.
    Session(const Options& options, Result& result, Running::Shared* shared = nullptr)
        : options_(options), result_(result), shared_(shared) {}
    ~Session() {
        close_descriptor(master_);
        close_descriptor(slave_);
        close_descriptor(input_fd_);
        close_descriptor(output_fd_);
        close_descriptor(error_fd_);
    }

    // If start fails, the result carries only the failure text, with neither an exit nor a signal
    // recorded.
    void run() {
        if (!start())
            return;
        const Clock::time_point deadline =
            start_time_ + std::chrono::milliseconds(options_.timeout_ms);
        int status = 0;
        while (true) {
            // Once the child is reaped its pid may be given to another process, so the loop ends
            // here before a request or a step can signal it.
            if (waitpid(child_, &status, WNOHANG) == child_)
                break;
            const bool stop = take_requests();
            // A stop and a passed deadline both kill the program; when they fall together, the
            // stop decides the message and the run does not count as timed out.
            if (stop || Clock::now() >= deadline) {
                kill(child_, SIGKILL);
                // Waits for the killed child so that no zombie stays and status holds its end,
                // which is recorded below along with the failure.
                waitpid(child_, &status, 0);
                result_.timed_out = !stop;
                result_.failure = stop ? std::string("killed at the end of the test")
                                       : "timed out after " + std::to_string(options_.timeout_ms) +
                                             " ms" + waiting_for();
                break;
            }
            run_steps();
            // The short wait bounds how late the program's end, a request or a step's delay is
            // noticed while no output comes.
            exchange(5);
        }
        // Taken before drain, which may go on for up to two seconds after the program's end.
        result_.end_time_ms = elapsed_ms();
        // Steps left over are a failure even when the exit status is 0. A timeout or a stop has
        // already set its own text, which is kept.
        if (!result_.timed_out && result_.failure.empty() &&
            result_.steps_done < options_.steps.size())
            result_.failure = "the program ended" + waiting_for();
        drain();
        if (options_.terminal) {
            // Read through the slave that the harness holds, which works although the program has
            // gone.
            tcgetattr(slave_, &result_.termios_after);
            result_.termios_after_text = termios_string(result_.termios_after);
        }
        if (WIFEXITED(status)) {
            result_.exited = true;
            result_.exit_status = WEXITSTATUS(status);
        } else if (WIFSIGNALED(status)) {
            result_.signaled = true;
            result_.signal_number = WTERMSIG(status);
        }
    }

  private:
    bool start() {
        if (!options_.terminal &&
            (options_.input == Input::terminal || options_.standard_output == Output::terminal ||
             options_.standard_error == Output::terminal))
            return fail_to_start("the options name the terminal, but the run has none");
        char slave_name[128] = "";
        if (options_.terminal && !open_terminal(slave_name, sizeof slave_name))
            return false;

        Pipe input, output, error, failure;
        if (!failure.open() || (options_.input == Input::pipe && !input.open()) ||
            (options_.standard_output == Output::pipe && !output.open()) ||
            (options_.standard_error == Output::pipe && !error.open()))
            return fail_to_start("cannot make pipes");
        const Launch launch = prepare_launch(options_);
        if (launch.argument_storage[0].empty())
            return fail_to_start("cannot start " + options_.program + ": it is not on PATH");

        // The zero point of the chunk, step and end times, and of the timeout.
        start_time_ = Clock::now();
        child_ = fork();
        if (child_ < 0)
            return fail_to_start("cannot fork");
        if (child_ == 0)
            run_child(options_, slave_name, launch, input, output, error, failure.write_end);

        // The child has its own copies of these ends. If the write ends stayed open here too, the
        // pipes would never reach end of file, and the read from the failure pipe below would
        // block for good.
        close_descriptor(input.read_end);
        close_descriptor(output.write_end);
        close_descriptor(error.write_end);
        close_descriptor(failure.write_end);
        // A pipe that was not opened leaves -1 here, which the rest of the Session takes as not in
        // use.
        input_fd_ = input.write_end;
        output_fd_ = output.read_end;
        error_fd_ = error.read_end;
        // A program may write much before it reads anything. A blocking write to a full pipe or
        // terminal would then stop the loop from taking its output, and both sides would wait for
        // each other.
        if (master_ >= 0)
            fcntl(master_, F_SETFL, O_NONBLOCK);
        if (input_fd_ >= 0) {
            fcntl(input_fd_, F_SETFL, O_NONBLOCK);
            // Queued ahead of whatever the steps send. A script that sends to a pipe later needs
            // keep_input_open, since the pipe otherwise closes once the queue has been written.
            to_input_ = options_.piped_input;
            close_input_when_sent_ = !options_.keep_input_open;
        }

        int error_number = 0;
        ssize_t got;
        // Blocks until the child has reached exec or given up: end of file means that exec worked,
        // a whole int is the errno of the step that failed. A read broken off by a signal is
        // repeated.
        do {
            got = read(failure.read_end, &error_number, sizeof error_number);
        } while (got < 0 && errno == EINTR);
        close_descriptor(failure.read_end);
        if (got == sizeof error_number) {
            // The child has sent its error and is exiting, so this wait is short and leaves no
            // zombie.
            waitpid(child_, nullptr, 0);
            return fail_to_start("cannot start " + options_.program + ": " +
                                 std::strerror(error_number));
        }
        return true;
    }

    bool open_terminal(char* slave_name, std::size_t size) {
        // The slave can be opened only after grantpt and unlockpt. Close-on-exec keeps the
        // harness's two ends out of the program, which opens the slave by its name.
        master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0 ||
            ptsname_r(master_, slave_name, size) != 0)
            return fail_to_start("cannot make a pseudo-terminal");
        // Held open here too, so that the terminal and its settings outlive the program.
        slave_ = open(slave_name, O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (slave_ < 0)
            return fail_to_start("cannot open the pseudo-terminal");
        // Settings and size are in place before the fork, so the program finds them from its first
        // instruction; termios_before is read after them and shows what it started with.
        if (options_.initial_termios)
            tcsetattr(slave_, TCSANOW, &*options_.initial_termios);
        winsize window{};
        window.ws_row = static_cast<unsigned short>(options_.rows);
        window.ws_col = static_cast<unsigned short>(options_.columns);
        ioctl(slave_, TIOCSWINSZ, &window);
        tcgetattr(slave_, &result_.termios_before);
        result_.termios_before_text = termios_string(result_.termios_before);
        return true;
    }

    // Returns false so that start and open_terminal can record the reason and leave in one
    // statement.
    bool fail_to_start(const std::string& why) {
        result_.failure = why;
        return false;
    }

    // Sends the signals the test asked for; returns whether it wants the program ended.
    bool take_requests() {
        if (shared_ == nullptr)
            return false;
        // The requests are swapped out under the lock and sent after it is released. The child has
        // not been reaped at this point, so its pid is still its own.
        std::vector<int> signals;
        bool stop = false;
        {
            const std::lock_guard<std::mutex> lock(shared_->mutex);
            signals.swap(shared_->signals);
            stop = shared_->stop;
        }
        for (const int signal_number : signals)
            kill(child_, signal_number);
        return stop;
    }

    double elapsed_ms() const {
        return std::chrono::duration<double, std::milli>(Clock::now() - start_time_).count();
    }

    // Counts steps from 1 for the reader. With one step done and the second expecting "ok", it
    // gives: at step 2, waiting for "ok". It is empty when every step is done.
    std::string waiting_for() const {
        if (result_.steps_done >= options_.steps.size())
            return "";
        const Step& step = options_.steps[result_.steps_done];
        std::string text = " at step " + std::to_string(result_.steps_done + 1);
        if (!step.wait_for.empty() && !matched_)
            text += ", waiting for \"" + escaped(step.wait_for) + "\"";
        else if (step.action == Step::Action::send && raw_wait_)
            text += ", waiting for the program to read keys";
        return text;
    }

    // Terminal settings belong to the device, so a change the program makes on its side shows
    // through the slave held here. Canonical mode switched off is what counts as raw.
    bool terminal_is_raw() const {
        termios settings{};
        return tcgetattr(slave_, &settings) == 0 && (settings.c_lflag & ICANON) == 0;
    }

    // Does every step that can act now.
    void run_steps() {
        // Each step passes up to three gates in order: its text, its delay, and raw mode for keys.
        // A return leaves the step's state as it is, and the next pass of the loop goes on from
        // there.
        while (result_.steps_done < options_.steps.size()) {
            const Step& step = options_.steps[result_.steps_done];
            if (!matched_) {
                if (!step.wait_for.empty()) {
                    // Each output has its own search position, so a match in one does not move the
                    // search in another.
                    const auto where = static_cast<std::size_t>(step.wait_in);
                    const std::string& text = stream(result_, step.wait_in).text;
                    const std::size_t found = text.find(step.wait_for, search_from_[where]);
                    if (found == std::string::npos)
                        return;
                    // The next search starts after this match, so expecting the same text again
                    // needs a new occurrence: "ready" found at 10 makes the next search begin at
                    // 15.
                    search_from_[where] = found + step.wait_for.size();
                    matched_time_ms_ = elapsed_ms();
                } else {
                    matched_time_ms_ = previous_step_time_ms_;
                }
                // Kept across passes, so the text is not searched for again and the delay keeps
                // its starting point.
                matched_ = true;
            }
            // Text matched at 120 ms with a delay of 50 lets the step act on the first pass at or
            // after 170 ms.
            if (elapsed_ms() < matched_time_ms_ + step.delay_ms)
                return;
            // Keys sent while the terminal is still in canonical mode would be held back until a
            // line end, so the step waits for the program to switch it. The flag also lets
            // waiting_for name this cause.
            raw_wait_ = step.action == Step::Action::send && options_.input == Input::terminal &&
                        step.wait_for_raw_mode;
            if (raw_wait_ && !terminal_is_raw())
                return;
            act(step);
            previous_step_time_ms_ = elapsed_ms();
            result_.step_times_ms.push_back(previous_step_time_ms_);
            ++result_.steps_done;
            matched_ = false;
            raw_wait_ = false;
        }
    }

    void act(const Step& step) {
        switch (step.action) {
        case Step::Action::none:
            break;
        case Step::Action::send:
            // Bytes go to the pipe if the input is one, otherwise to the terminal if the run has
            // one. With neither they are dropped, and the step still counts as done.
            if (options_.input == Input::pipe)
                to_input_ += step.bytes;
            else if (master_ >= 0)
                to_terminal_ += step.bytes;
            break;
        case Step::Action::signal:
            kill(child_, step.signal_number);
            break;
        case Step::Action::close_input:
            close_input_when_sent_ = true;
            break;
        case Step::Action::snapshot_termios: {
            termios settings{};
            tcgetattr(slave_, &settings);
            result_.termios_snapshots.push_back(settings);
            break;
        }
        }
        write_pending();
    }

    void write_pending() {
        // A write may take only part: if 4096 of 10000 bytes go, 5904 stay queued. A full buffer
        // ends the loop, and the rest is tried again on a later call.
        while (master_ >= 0 && !to_terminal_.empty()) {
            const ssize_t written = write(master_, to_terminal_.data(), to_terminal_.size());
            if (written <= 0)
                break;
            to_terminal_.erase(0, static_cast<std::size_t>(written));
        }
        while (input_fd_ >= 0 && !to_input_.empty()) {
            const ssize_t written = write(input_fd_, to_input_.data(), to_input_.size());
            // The program has closed its input, so the queue is useless and is emptied. The error
            // arrives here instead of a fatal signal because of ignore_sigpipe.
            if (written < 0 && errno == EPIPE) {
                to_input_.clear();
                break;
            }
            if (written <= 0)
                break;
            to_input_.erase(0, static_cast<std::size_t>(written));
        }
        // Closing gives the program end of file, so it must wait until the last queued byte has
        // been written.
        if (input_fd_ >= 0 && to_input_.empty() && close_input_when_sent_)
            close_descriptor(input_fd_);
    }

    // Reads what fd has into the stream; returns false at its end.
    bool take_output(int& fd, std::string& text, std::vector<Chunk>& chunks) {
        char bytes[4096];
        const ssize_t count = read(fd, bytes, sizeof bytes);
        if (count > 0) {
            // Running::wait and Running::output read these strings from the test's thread while
            // they grow. A plain run has no shared state and holds no lock.
            std::unique_lock<std::mutex> lock;
            if (shared_ != nullptr)
                lock = std::unique_lock<std::mutex>(shared_->mutex);
            text.append(bytes, static_cast<std::size_t>(count));
            // The chunks joined in order must equal the text, since time_of finds a chunk by
            // adding up their sizes.
            chunks.push_back({elapsed_ms(), std::string(bytes, static_cast<std::size_t>(count))});
            return true;
        }
        if (count < 0 && (errno == EINTR || errno == EAGAIN))
            return true;
        // A pipe is closed at its end or on an error, which tells drain that it is done. The
        // terminal's master stays open until the Session goes.
        if (&fd != &master_)
            close_descriptor(fd);
        return false;
    }

    // Waits up to timeout_ms for output or room for input and moves what it can. Returns
    // whether any output came.
    bool exchange(int timeout_ms) {
        pollfd requests[4];
        int count = 0;
        // An index of -1 marks a descriptor that is not polled, so the answers below are read only
        // for entries that were filled in.
        const int terminal_index = master_ >= 0 ? count : -1;
        if (master_ >= 0)
            requests[count++] = {
                master_, static_cast<short>(POLLIN | (to_terminal_.empty() ? 0 : POLLOUT)), 0};
        const int output_index = output_fd_ >= 0 ? count : -1;
        if (output_fd_ >= 0)
            requests[count++] = {output_fd_, POLLIN, 0};
        const int error_index = error_fd_ >= 0 ? count : -1;
        if (error_fd_ >= 0)
            requests[count++] = {error_fd_, POLLIN, 0};
        // Room for input is asked for only when bytes are queued; a pipe with space is always
        // ready, and poll would return at once on every pass.
        const int input_index = input_fd_ >= 0 && !to_input_.empty() ? count : -1;
        if (input_index >= 0)
            requests[count++] = {input_fd_, POLLOUT, 0};
        if (poll(requests, static_cast<nfds_t>(count), timeout_ms) <= 0)
            return false;
        bool output_came = false;
        if (terminal_index >= 0 && (requests[terminal_index].revents & POLLIN))
            output_came |= take_output(master_, result_.terminal, result_.terminal_chunks);
        // Any event leads to a read: at a pipe's end poll may report a hang-up without POLLIN, and
        // only the read that returns 0 closes the descriptor.
        if (output_index >= 0 && requests[output_index].revents)
            output_came |=
                take_output(output_fd_, result_.standard_output, result_.standard_output_chunks);
        if (error_index >= 0 && requests[error_index].revents)
            output_came |=
                take_output(error_fd_, result_.standard_error, result_.standard_error_chunks);
        // On the write end of a pipe, an error event means that no reader is left.
        if (input_index >= 0 && (requests[input_index].revents & (POLLERR | POLLHUP))) {
            to_input_.clear();
            close_descriptor(input_fd_);
        }
        write_pending();
        return output_came;
    }

    // After the program's end: the pipes give their last bytes and then end (unless a process
    // the program started still holds them); a terminal stays open (we hold it), so it is read
    // until it has been quiet for a while.
    void drain() {
        close_descriptor(input_fd_);
        // Bounds the wait for a pipe that a background process may hold open for as long as it
        // runs.
        const Clock::time_point give_up = Clock::now() + std::chrono::seconds(2);
        Clock::time_point quiet_since = Clock::now();
        while (Clock::now() < give_up) {
            // Nobody is left to read these keys, and a queue that is not empty would make exchange
            // ask for room and wake up for nothing.
            to_terminal_.clear();
            const bool pipes_done = output_fd_ < 0 && error_fd_ < 0;
            if (pipes_done && master_ < 0)
                break;
            if (exchange(10))
                quiet_since = Clock::now();
            // Reached only with a terminal, which gives no end of file here; 50 ms without output
            // count as its end, once the pipes are done.
            if (pipes_done && Clock::now() - quiet_since > std::chrono::milliseconds(50))
                break;
        }
    }

    const Options& options_;
    Result& result_;
    Running::Shared* shared_;
    int master_ = -1;
    int slave_ = -1;
    int input_fd_ = -1;
    int output_fd_ = -1;
    int error_fd_ = -1;
    pid_t child_ = -1;
    Clock::time_point start_time_;
    std::string to_terminal_;
    std::string to_input_;
    bool close_input_when_sent_ = false;
    // Belongs to the current step, as raw_wait_ does: its text has come, or it has none. Both are
    // reset when the step is done.
    bool matched_ = false;
    bool raw_wait_ = false;
    double matched_time_ms_ = 0;
    double previous_step_time_ms_ = 0;
    std::size_t search_from_[3] = {0, 0, 0};
};

// A program that ends before it has read all its piped input would otherwise end the test
// process with SIGPIPE when the harness writes more.
void ignore_sigpipe() {
    // Only the default action is replaced, so a handler set by the test stays. The change applies
    // to the whole process and is not undone.
    struct sigaction previous {};
    if (sigaction(SIGPIPE, nullptr, &previous) == 0 && previous.sa_handler == SIG_DFL)
        signal(SIGPIPE, SIG_IGN);
}

} // namespace

// ---- results ----

std::optional<double> Result::time_of(std::string_view text, int occurrence, Where where) const {
    const Stream output = stream(*this, where);
    const std::string& all = output.text;
    std::size_t found = std::string::npos;
    std::size_t from = 0;
    // Occurrences count from 1 and may overlap, since the search moves on by one byte: "aa" is
    // found twice in "aaa", at 0 and at 1.
    for (int count = 0; count < occurrence; ++count) {
        found = all.find(text, from);
        if (found == std::string::npos)
            return std::nullopt;
        from = found + 1;
    }
    // The chunk that holds the text's last byte is when the text was complete.
    const std::size_t last = found + (text.empty() ? 0 : text.size() - 1);
    // With chunks "hello" and " you", the text "lo y" starts at 3 and its last byte is 6. The
    // first chunk ends at 5, the second at 9, so the second one's time is returned.
    std::size_t offset = 0;
    for (const Chunk& chunk : output.chunks) {
        offset += chunk.bytes.size();
        if (last < offset)
            return chunk.time_ms;
    }
    return std::nullopt;
}

std::string Result::summary() const {
    std::string text;
    if (exited)
        text = "exited with status " + std::to_string(exit_status);
    else if (signaled)
        text = "killed by signal " + std::to_string(signal_number) + " (" +
               strsignal(signal_number) + ")";
    // Without an exit or a signal the failure is the whole story, as when the program could not be
    // started; otherwise it follows the way the run ended.
    if (text.empty())
        text = failure.empty() ? "did not run" : failure;
    else if (!failure.empty())
        text += "; " + failure;
    // Keeps the last 4000 bytes, counted before escaping, so the shown text can be longer.
    auto shown = [](const std::string& bytes) {
        constexpr std::size_t limit = 4000;
        if (bytes.size() <= limit)
            return escaped(bytes);
        return "..." + escaped(std::string_view(bytes).substr(bytes.size() - limit));
    };
    // An empty terminal is still shown if the run had one, which the recorded settings tell.
    if (!terminal.empty() || !termios_before_text.empty())
        text += "\nterminal: \"" + shown(terminal) + "\"";
    if (!standard_output.empty())
        text += "\nstandard output: \"" + shown(standard_output) + "\"";
    if (!standard_error.empty())
        text += "\nstandard error: \"" + shown(standard_error) + "\"";
    return text;
}

// ---- runs ----

Result run(const Options& options) {
    ignore_sigpipe();
    Result result;
    Session session(options, result);
    session.run();
    return result;
}

Running::Running(Options options)
    : options_(std::move(options)), shared_(std::make_unique<Shared>()) {
    ignore_sigpipe();
    // The thread uses Shared and options_ through plain pointers until it ends; the destructor
    // joins it before either is destroyed.
    Shared* shared = shared_.get();
    const Options* run_options = &options_;
    thread_ = std::thread([shared, run_options] {
        Session session(*run_options, shared->result, shared);
        session.run();
        // Set only after run has finished with the result, so whoever sees ended under the lock
        // may read all of it.
        const std::lock_guard<std::mutex> lock(shared->mutex);
        shared->ended = true;
        shared->changed.notify_all();
    });
}

Running::~Running() {
    {
        // The lock is released before the join: the thread needs the same mutex to see the stop
        // and to report its end, and would otherwise never finish.
        const std::lock_guard<std::mutex> lock(shared_->mutex);
        shared_->stop = true;
    }
    thread_.join();
}

bool Running::ended() const {
    const std::lock_guard<std::mutex> lock(shared_->mutex);
    return shared_->ended;
}

// Only queues the signal; the Session's thread sends it on its next pass. One queued after the
// program's end is not sent.
void Running::signal(int signal_number) {
    const std::lock_guard<std::mutex> lock(shared_->mutex);
    shared_->signals.push_back(signal_number);
}

Result Running::wait(std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(shared_->mutex);
    // The condition is tested before waiting, so a run that has already ended returns at once with
    // its full result.
    if (shared_->changed.wait_for(lock, timeout, [this] { return shared_->ended; }))
        return shared_->result;
    // Only the output is written under the lock while the program runs.
    Result still_running;
    // The chunks are not copied, so time_of finds no time in this result.
    still_running.standard_output = shared_->result.standard_output;
    still_running.standard_error = shared_->result.standard_error;
    still_running.terminal = shared_->result.terminal;
    still_running.failure = "still running after " + std::to_string(timeout.count()) + " ms";
    return still_running;
}

// The three outputs one after another, not in the order in which their bytes came.
std::string Running::output() const {
    const std::lock_guard<std::mutex> lock(shared_->mutex);
    return shared_->result.standard_output + shared_->result.standard_error +
           shared_->result.terminal;
}

// Meant for bare names looked up on PATH: a name with a slash gives false even if the file exists.
bool installed(const std::string& program) {
    return program.find('/') == std::string::npos && !program_path(program).empty();
}

} // namespace process
