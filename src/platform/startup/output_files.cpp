#include "platform/startup/output_files.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include "platform/files/wav_writer.h"
#include "platform/run/time.h"
#include "platform/speaker/log.h"
#include "platform/speaker/output.h"
#include "platform/startup/complain.h"
#include "platform/terminal/headless_display.h"

namespace startup::output_files {

namespace {

std::optional<files::OutputFile> png_file;
std::optional<files::OutputFile> wav_file;

} // namespace

bool apart(const command_line::Options& options) {
    if (!options.png_path || !options.wav_path ||
        !files::OutputFile::same_regular_file(*options.png_path, *options.wav_path))
        return true;
    complain("--png " + *options.png_path + " and --wav " + *options.wav_path +
             " name the same file");
    return false;
}

// A picture or a recording sent to standard output would land on the terminal as raw bytes.
bool refuse_terminal_output(const command_line::Options& options) {
    if (!isatty(STDOUT_FILENO))
        return true;
    for (const auto& [name, path] :
         {std::pair{"--png", &options.png_path}, std::pair{"--wav", &options.wav_path}}) {
        if (*path == files::OutputFile::standard_output_name) {
            complain(std::string(name) +
                     " -: standard output is a terminal; send it to a file or a pipe");
            return false;
        }
    }
    return true;
}

bool prepare(const command_line::Options& options) {
    std::string error;
    if (options.png_path) {
        png_file = files::OutputFile::prepare(*options.png_path, error);
        if (!png_file) {
            complain(error);
            return false;
        }
    }
    if (options.wav_path) {
        wav_file = files::OutputFile::prepare(*options.wav_path, error);
        if (!wav_file) {
            complain(error);
            return false;
        }
    }
    return true;
}

files::OutputFile* picture() {
    return png_file ? &*png_file : nullptr;
}

bool recording() {
    return wav_file.has_value();
}

bool finish() {
    bool ok = true;
    std::string error;
    if (png_file) {
        if (!terminal::headless::save_error().empty()) {
            complain(terminal::headless::save_error());
            ok = false;
        } else if (!terminal::headless::picture_saved()) {
            complain("no card was drawn, so " + png_file->path() + " was not written");
            png_file->discard();
        }
    }
    if (wav_file) {
        const std::vector<uint8_t> wav =
            files::wav::encode_wav(speaker::output::recorded_samples(run::time::now_ms()),
                                   speaker::default_sample_rate_hz);
        if (!wav_file->commit(wav, error)) {
            complain(error);
            ok = false;
        }
    }
    return ok;
}

} // namespace startup::output_files
