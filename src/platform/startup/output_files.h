// The files a run writes: the picture (--png) and the recording of the speaker (--wav). Both
// are written whole or not at all; any failure is the run's failure.
#pragma once

#include "platform/command_line/options.h"
#include "platform/files/output_file.h"

namespace startup::output_files {

// False after a message when --png and --wav name the same regular file, which one would
// silently replace with the other.
bool apart(const command_line::Options& options);

// False after a message when --png - or --wav - would write to a terminal.
bool refuse_terminal_output(const command_line::Options& options);

// Makes ready each file the options ask for; false after a message when one cannot be.
bool prepare(const command_line::Options& options);

// The picture's file, or nullptr without --png.
files::OutputFile* picture();
// Whether the speaker is to be recorded.
bool recording();

// Writes what the run left to write; false after a message for each file that failed.
bool finish();

} // namespace startup::output_files
