/*
 * Keeps the run's picture and recording files from their preparation to their end. The checks come
 * first, then prepare() fills the two optionals, which picture() and recording() read to set up
 * the host. finish() comes after the run: it reports how the picture fared and writes the
 * recording.
 */
#include "platform/startup/output_files.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include "platform/host/headless_display.h"
#include "platform/host/run_time.h"
#include "platform/host/speaker_output.h"
#include "platform/startup/complain.h"

namespace startup::output_files {

namespace {

// Empty means that the option was not given. picture() hands out a pointer into this one, so it
// must stay in place while the display uses it.
std::optional<host::OutputFile> png_file;
std::optional<host::OutputFile> wav_file;

} // namespace

bool apart(const host::Options& options) {
    if (!options.png_path || !options.wav_path ||
        !host::OutputFile::same_regular_file(*options.png_path, *options.wav_path))
        return true;
    complain("--png " + *options.png_path + " and --wav " + *options.wav_path +
             " name the same file");
    return false;
}

// A picture or a recording sent to standard output would land on the terminal as raw bytes.
bool refuse_terminal_output(const host::Options& options) {
    if (!isatty(STDOUT_FILENO))
        return true;
    for (const auto& [name, path] :
         {std::pair{"--png", &options.png_path}, std::pair{"--wav", &options.wav_path}}) {
        // An option that was not given is an empty optional, which equals no name.
        if (*path == host::OutputFile::standard_output_name) {
            complain(std::string(name) +
                     " -: standard output is a terminal; send it to a file or a pipe");
            return false;
        }
    }
    return true;
}

bool prepare(const host::Options& options) {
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

host::OutputFile* picture() {
    return png_file ? &*png_file : nullptr;
}

bool recording() {
    return wav_file.has_value();
}

bool finish() {
    bool ok = true;
    std::string error;
    if (png_file) {
        // The display back end saves the picture itself; only its outcome is read here.
        if (!host::headless::save_error().empty()) {
            complain(host::headless::save_error());
            ok = false;
        } else if (!host::headless::picture_saved()) {
            // A run that drew no card is told so, but ok stays true: this alone does not change
            // the exit status.
            complain("no card was drawn, so " + png_file->path() + " was not written");
            png_file->discard();
        }
    }
    if (wav_file) {
        // The recording runs up to this moment on the run's clock, and is written even when the
        // picture failed.
        const std::vector<uint8_t> wav =
            host::speaker_output::recording_wav(host::run_time::now_ms());
        if (!wav_file->commit(wav, error)) {
            complain(error);
            ok = false;
        }
    }
    return ok;
}

} // namespace startup::output_files
