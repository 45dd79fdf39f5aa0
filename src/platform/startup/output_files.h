// The files a run writes: the picture (--png) and the recording of the speaker (--wav). Both
// are written whole or not at all; any failure is the run's failure.
#pragma once

#include <optional>
#include <string>

#include "platform/command_line/options.h"
#include "platform/files/output_file.h"

namespace startup::output_files {

// False after a message when two outputs name the same regular file, which one would silently
// replace with the other: --png and --wav (also a dangling link and the file it will make), or
// --annotate and the capture that --measure reads.
bool apart(const command_line::Options& options);

// False after a message when --png, --wav or --annotate names a terminal ("-" or /dev/stdout at
// one, /dev/tty), where the bytes would be shown raw.
bool refuse_terminal_output(const command_line::Options& options);

// Makes ready each file the options ask for; false after a message when one cannot be.
bool prepare(const command_line::Options& options);

// Makes ready the file at path; nullopt after a message when it cannot be written, also for
// "-" when standard output was closed at start.
std::optional<files::OutputFile> prepare_file(const std::string& path);

// The picture's file, or nullptr without --png.
files::OutputFile* picture();
// Whether the speaker is to be recorded.
bool recording();

// Writes what the run left to write; false after a message for each file that failed.
bool finish();

} // namespace startup::output_files
