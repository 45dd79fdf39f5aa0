// The process start-up: takes its own options, chooses the run's back end, runs the program's
// entry routine and hands its status to the system. It sits above the program and the
// platform alike: it may read the selection's words and tables, never the card's drawing. Each of
// its jobs has a file of its own in this directory: the window module's loading, the size of VGA's
// default mode, the output files, standard output as the caller left it, the hint after a bad
// name.
#include <algorithm>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include <unistd.h>

#include "platform/command_line/listing.h"
#include "platform/command_line/options.h"
#include "platform/files/output_file.h"
#include "platform/pc.h"
#include "platform/run/keyboard.h"
#include "platform/run/time.h"
#include "platform/speaker/output.h"
#include "platform/startup/complain.h"
#include "platform/startup/measure_run.h"
#include "platform/startup/mode_size.h"
#include "platform/startup/name_hint.h"
#include "platform/startup/output_files.h"
#include "platform/startup/standard_output.h"
#include "platform/startup/window_loader.h"
#include "platform/terminal/headless_display.h"
#include "platform/terminal/printable.h"
#include "platform/terminal/terminal.h"

namespace {

constexpr int status_usage = 2;
constexpr int status_output_failed = 1;
constexpr int status_window_lost = 3;
constexpr int status_interrupted = 128 + SIGINT;

// Runs from a signal handler: only async-signal-safe work.
void emergency_cleanup() {
    startup::window_loader::silence();
    files::OutputFile::emergency_cleanup();
}

// Ctrl-C in the window ends the run as SIGINT at the terminal does. It is the user's own key
// in the program's own window, so it holds also where SIGINT was inherited as ignored (a
// shell's background job, nohup).
[[noreturn]] void interrupt_from_window() {
    emergency_cleanup();
    terminal::restore();
    _exit(status_interrupted);
}

// The window system went away under the run: the tone stops, the recording so far is
// written, the terminal is put back and the cause is told. The window's library cannot be
// used any more, so the run ends here, without unwinding.
[[noreturn]] void window_lost(const char* cause) {
    startup::window_loader::silence();
    nosound();
    terminal::restore();
    startup::output_files::finish();
    startup::complain(cause);
    _exit(status_window_lost);
}

// Text for standard output (help, version, the listing) counts only once it is written: a
// full disk, a closed pipe or a standard output that was closed is an error, as for any output.
int print_result(const std::string& text) {
    return startup::standard_output::write(text, stdout) ? 0 : status_output_failed;
}

void set_up_run(const command_line::Options& options) {
    if (files::OutputFile* picture = startup::output_files::picture()) {
        run::time::use_virtual_time();
        terminal::headless::use_offscreen_display();
        terminal::headless::save_picture_to(picture);
        terminal::headless::use_lit_colour(command_line::lit_colour(options.window.phosphor));
        if (options.screen)
            terminal::headless::use_screen(
                scaling::Size{options.screen->width, options.screen->height},
                {options.window.aspect, false});
    } else {
        startup::window_loader::use_window(options.window);
    }
    if (options.clock_seconds)
        run::time::start_clock_at(*options.clock_seconds);
    if (startup::output_files::recording())
        speaker::output::start_recording();
    run::keyboard::push_scripted(options.keys);
}

} // namespace

int main(int argc, char** argv) {
    startup::standard_output::keep_descriptors_taken();
    command_line::Options options;
    std::string error;
    const char* program = argc > 0 ? argv[0] : "crtcard";
    switch (command_line::parse_options(argc, argv, options, error)) {
    case command_line::OptionsOutcome::help:
        return print_result(command_line::help_text(program));
    case command_line::OptionsOutcome::version:
        return print_result(command_line::version_text());
    case command_line::OptionsOutcome::list:
        return print_result(command_line::listing::modes());
    case command_line::OptionsOutcome::usage_error:
    case command_line::OptionsOutcome::unavailable: // only the page's start-up is refused options
        startup::complain(error);
        std::fputs(command_line::usage_line(terminal::printable(program).c_str()).c_str(), stderr);
        return status_usage;
    case command_line::OptionsOutcome::run:
        break;
    }

    if (!startup::output_files::apart(options) ||
        !startup::output_files::refuse_terminal_output(options))
        return status_usage;
    terminal::install_signal_handlers(emergency_cleanup);
    if (options.measure_path)
        return startup::measure_run::run(options);
    startup::window_loader::set_endings({interrupt_from_window, window_lost});
    if (!startup::mode_size::use_native(options))
        return status_usage;
    if (!startup::output_files::prepare(options))
        return status_output_failed;
    set_up_run(options);
    startup::mode_size::use_size(options);

    // Like argv, the words end with a null pointer that the count leaves out.
    // The program counts its words in 16 bits; words past that count are never read anyway.
    const auto count = static_cast<int16_t>(std::min<size_t>(options.words.size(), INT16_MAX));
    options.words.push_back(nullptr);
    const int16_t status = cardmain(count, options.words.data());

    nosound();
    // What is said after the run comes after the terminal is as it was found, so that its
    // line ends are the terminal's own.
    terminal::restore();
    // The program has said that graphics could not start; this says why.
    if (!startup::window_loader::failure().empty())
        startup::complain(startup::window_loader::failure());
    const bool outputs_ok = startup::output_files::finish();
    startup::name_hint::after_run(options, static_cast<uint8_t>(status));
    if (!outputs_ok && status == 0)
        return status_output_failed;
    return static_cast<uint8_t>(status);
}
