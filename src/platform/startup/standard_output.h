// Standard output as the caller left it. A standard descriptor that was closed is opened on
// /dev/null at start, so that no file the run opens takes its number; standard output closed
// so is remembered, and whatever was meant for it (the help, the listing, a picture or a
// report sent to "-") then fails as a write to a closed descriptor does, instead of vanishing.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace startup::standard_output {

// Opens each of descriptors 0, 1 and 2 that is closed on /dev/null (a closed input then
// reads as ended input), noting whether standard output was one of them. Call first thing.
void keep_descriptors_taken();

// True when the process was started with standard output closed.
bool was_closed();

// The message for output meant for a standard output that was closed: "write error: Bad file
// descriptor", as writing to the closed descriptor would have said.
std::string closed_message();

// Writes text to stream (stdout or stderr) and flushes it; false after "write error: REASON"
// on standard error when it could not be written whole, or when stream is standard output and
// that was closed.
bool write(std::string_view text, std::FILE* stream);

} // namespace startup::standard_output
