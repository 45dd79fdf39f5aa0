/*
 * Checks the output paths a run was given, holds its picture and recording files, and completes
 * them at the end. The two path checks read only the options, while prepare fills the file
 * variables that picture, recording and finish then look at, so it has to come before those three.
 * The picture is saved elsewhere, through the headless display, and finish only asks how that
 * went; the recording is encoded and written by finish itself.
 */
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
#include "platform/startup/standard_output.h"
#include "platform/terminal/headless_display.h"

namespace startup::output_files {

namespace {

std::optional<files::OutputFile> png_file;
std::optional<files::OutputFile> wav_file;

} // namespace

bool apart(const command_line::Options& options) {
    if (options.png_path && options.wav_path &&
        files::OutputFile::same_file(*options.png_path, *options.wav_path)) {
        complain("--png " + *options.png_path + " and --wav " + *options.wav_path +
                 " name the same file");
        return false;
    }
    if (options.annotate_path && options.measure_path &&
        files::OutputFile::replaces(*options.annotate_path, *options.measure_path)) {
        complain("--annotate " + *options.annotate_path + " and --measure " +
                 *options.measure_path + " name the same file");
        return false;
    }
    return true;
}

// A picture or a recording sent to a terminal would land there as raw bytes.
bool refuse_terminal_output(const command_line::Options& options) {
    // The pairs point at the options: *path tells whether the option was given, and **path is its
    // text.
    for (const auto& [name, path] :
         {std::pair{"--png", &options.png_path}, std::pair{"--wav", &options.wav_path},
          std::pair{"--annotate", &options.annotate_path}}) {
        if (!*path || !files::OutputFile::is_terminal(**path))
            continue;
        const std::string what =
            **path == files::OutputFile::standard_output_name ? "standard output" : **path;
        complain(std::string(name) + " " + **path + ": " + what +
                 " is a terminal; send it to a file or a pipe");
        return false;
    }
    return true;
}

std::optional<files::OutputFile> prepare_file(const std::string& path) {
    // By now descriptor 1 may be open on /dev/null, where a write would succeed and the bytes
    // would vanish, so the remembered state decides.
    if (standard_output::was_closed() &&
        files::OutputFile::reaches_descriptor(path, STDOUT_FILENO)) {
        complain(standard_output::closed_message());
        return std::nullopt;
    }
    std::string error;
    std::optional<files::OutputFile> file = files::OutputFile::prepare(path, error);
    if (!file)
        complain(error);
    return file;
}

bool prepare(const command_line::Options& options) {
    // Without the option the assignment is skipped and the file stays empty, which picture and
    // finish take as not asked for.
    if (options.png_path && !(png_file = prepare_file(*options.png_path)))
        return false;
    if (options.wav_path && !(wav_file = prepare_file(*options.wav_path)))
        return false;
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
        // A failed save is asked about first, so that it is not reported as a card never drawn.
        // With no card the prepared file is discarded and a message given, but ok stays true.
        if (!terminal::headless::save_error().empty()) {
            complain(terminal::headless::save_error());
            ok = false;
        } else if (!terminal::headless::picture_saved()) {
            complain("no card was drawn, so " + png_file->path() + " was not written");
            png_file->discard();
        }
    }
    if (wav_file) {
        // The samples run up to the present moment, so call this once the sound to be kept has
        // been made.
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
