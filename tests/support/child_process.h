// Processes that the window tests start: the binary under test, xdotool, xwd and the like.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace test_support {

// Whether an executable of that name lies on PATH.
bool installed(const std::string& program);

// A child process with its own environment, standard input from /dev/null and its output
// (standard output and error both) in a file; killed if it is still running at the end.
class ChildProcess {
  public:
    ChildProcess(const std::vector<std::string>& args, const std::vector<std::string>& environment,
                 const std::string& output_path);
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ~ChildProcess();

    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }
    void signal(int number) const;

    // The wait status once the process has ended, or nullopt if it is still running after
    // timeout.
    std::optional<int> wait(std::chrono::milliseconds timeout);

  private:
    pid_t pid_ = -1;
    std::optional<int> status_;
};

// The exit status of a wait status (1000 plus the signal's number after a signal), or -1
// while the process still runs.
int exit_status(const std::optional<int>& status);

// This process's environment without any display, audio or sanitizer settings of its own.
// SDL and the libraries under it (Xlib, D-Bus) keep a few allocations until the process ends,
// which the leak checker of a sanitized build would report as the run's failure, so it is
// off in the children; the headless runs of the other tests keep it.
std::vector<std::string> window_test_environment();

} // namespace test_support
