// The start-up's own options, taken from the command line before the program sees its words.
// Every other word is passed on unchanged and in order; "--" ends the options.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/command_line/window_settings.h"

namespace command_line {

// A screen size in pixels.
struct PixelSize {
    int width = 0;
    int height = 0;
};

struct Options {
    std::vector<char*> words;           // the program's words, word 0 (the program) first
    size_t words_before_end = SIZE_MAX; // how many of them came before "--", if it was given
    std::optional<std::string> png_path;
    std::optional<std::string> wav_path;
    std::optional<int> clock_seconds; // seconds after midnight
    std::vector<uint16_t> keys;       // keystrokes waiting before anything is read
    std::optional<PixelSize> size;    // --size: VGA's default mode at this size
    std::optional<PixelSize> screen;  // --screen: the picture as a whole screen this size shows it

    // --measure CAPTURE: the card is read back from a capture instead of shown.
    std::optional<std::string> measure_path;
    bool measure_json = false;                // --json
    bool measure_levels = false;              // --levels
    std::optional<std::string> annotate_path; // --annotate OUT.png
    bool measure_csv = false;                 // --csv
    bool csv_header = true;                   // not --no-header

    // The window, when there is no --png, as the window module takes it.
    WindowSettings window;
};

// unavailable: an option that the start-up asking has no use for (only the page's asks); error
// names it.
enum class OptionsOutcome { run, help, version, list, usage_error, unavailable };

// Which start-up reads the command line: the Linux process's, or the page's, which refuses the
// options that need files, a window or a display of the system's.
enum class StartUp { process, page };

// On usage_error and unavailable, error holds the one-line reason.
OptionsOutcome parse_options(int argc, char** argv, Options& options, std::string& error,
                             StartUp start_up = StartUp::process);

// The options that the page offers as controls on its start page, with their help.
struct Control {
    const char* name;     // "--mono"
    const char* argument; // "white|green|amber"; nullptr for a flag
    const char* help;
};
std::vector<Control> page_controls();

std::string help_text(const char* program);
std::string usage_line(const char* program);
std::string version_text();

// Whether the program's word at index is a single dash and letters ("-v") that was not given
// after "--": a short option that the start-up does not have, which the selection then takes
// for a name.
bool mistaken_for_option(const Options& options, size_t index);

// What a start-up says after the program's "Bad driver name" or "Bad mode name" about the
// word at index that named no row: a word mistaken for an option is not one, and the help
// lists them; any other name is looked up in the listing of adapters and modes.
std::string bad_name_hint(const Options& options, size_t index);

// "HH:MM:SS" to seconds after midnight; nullopt when malformed or out of range.
std::optional<int> parse_clock(const char* text);

} // namespace command_line
