// The process start-up: takes its own options, sets up the host back ends, runs the program's
// entry routine and hands its status to the system.
#include <cstdio>
#include <optional>
#include <string>

#include "platform/host/display.h"
#include "platform/host/headless_display.h"
#include "platform/host/keyboard.h"
#include "platform/host/options.h"
#include "platform/host/output_file.h"
#include "platform/host/run_time.h"
#include "platform/host/speaker_output.h"
#include "platform/host/terminal.h"
#include "platform/pc.h"

namespace {

constexpr int status_usage = 2;
constexpr int status_output_failed = 1;

std::optional<host::OutputFile> png_file;
std::optional<host::OutputFile> wav_file;

// Runs from a signal handler: only async-signal-safe work.
void emergency_cleanup() { host::OutputFile::emergency_cleanup(); }

void complain(const std::string& message) {
    std::fprintf(stderr, "crtcard: %s\n", message.c_str());
}

bool prepare_outputs(const host::Options& options) {
    std::string error;
    if (options.png_path) {
        png_file = host::OutputFile::prepare(*options.png_path, error);
        if (!png_file) {
            complain(error);
            return false;
        }
    }
    if (options.wav_path) {
        wav_file = host::OutputFile::prepare(*options.wav_path, error);
        if (!wav_file) {
            complain(error);
            return false;
        }
    }
    return true;
}

void set_up_host(const host::Options& options) {
    if (png_file) {
        host::run_time::use_virtual_time();
        host::headless::use_offscreen_display();
        host::headless::save_picture_to(&*png_file);
    }
    if (options.clock_seconds) host::run_time::start_clock_at(*options.clock_seconds);
    if (wav_file) host::speaker_output::start_recording();
    host::keyboard::push_scripted(options.keys);
}

// Output files are written whole or not at all; any failure is the run's failure.
bool finish_outputs(const host::Options& options) {
    bool ok = true;
    std::string error;
    if (png_file) {
        if (!host::headless::save_error().empty()) {
            complain(host::headless::save_error());
            ok = false;
        } else if (!host::headless::picture_saved()) {
            complain("no card was drawn, so " + *options.png_path + " was not written");
            png_file->discard();
        }
    }
    if (wav_file) {
        const std::vector<uint8_t> wav =
            host::speaker_output::recording_wav(host::run_time::now_ms());
        if (!wav_file->commit(wav, error)) {
            complain(error);
            ok = false;
        }
    }
    return ok;
}

} // namespace

int main(int argc, char** argv) {
    host::Options options;
    std::string error;
    const char* program = argc > 0 ? argv[0] : "crtcard";
    switch (host::parse_options(argc, argv, options, error)) {
    case host::OptionsOutcome::help:
        std::fputs(host::help_text(program).c_str(), stdout);
        return 0;
    case host::OptionsOutcome::version:
        std::fputs(host::version_text().c_str(), stdout);
        return 0;
    case host::OptionsOutcome::usage_error:
        complain(error);
        std::fputs(host::usage_line(program).c_str(), stderr);
        return status_usage;
    case host::OptionsOutcome::run: break;
    }

    host::terminal::install_signal_handlers(emergency_cleanup);
    if (!prepare_outputs(options)) return status_output_failed;
    set_up_host(options);

    // Like argv, the words end with a null pointer that the count leaves out.
    const auto count = static_cast<int16_t>(options.words.size());
    options.words.push_back(nullptr);
    const int16_t status = cardmain(count, options.words.data());

    nosound();
    const bool outputs_ok = finish_outputs(options);
    host::terminal::restore();
    if (!outputs_ok && status == 0) return status_output_failed;
    return static_cast<uint8_t>(status);
}
