// The start-up's options: one table of rows that parsing, the checks between options and the
// help all read. Sections:
//   values    - whole numbers, sizes and the phosphors' names
//   handlers  - what each option does with its value
//   table     - the options, one row each
//   checks    - the options that exclude others, read from the table's columns
//   help      - the help and usage lines
//   parsing   - the command line, the texts, --clock's time
#include "platform/command_line/options.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/command_line/key_script.h"
#include "sizes/size_limits.h"

namespace command_line {

namespace {

// ---- values ----

// A whole number from lowest to highest, the whole word and nothing else.
std::optional<int> parse_number(std::string_view text, int lowest, int highest) {
    int value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, failure] = std::from_chars(text.data(), end, value);
    if (failure != std::errc{} || stop != end || text.empty() || value < lowest || value > highest)
        return std::nullopt;
    return value;
}

// The value of an option that takes a whole number from lowest to highest, into target; else
// the error "OPTION wants WHAT from LOWEST to HIGHEST, not 'VALUE'".
bool take_number(const char* value, const char* option, const char* what, int lowest, int highest,
                 int& target, std::string& error) {
    const std::optional<int> number = parse_number(value, lowest, highest);
    if (!number) {
        error = std::string(option) + " wants " + what + " from " + std::to_string(lowest) +
                " to " + std::to_string(highest) + ", not '" + value + "'";
        return false;
    }
    target = *number;
    return true;
}

constexpr int largest_scale = 16;
constexpr int largest_display = 63;

// clang-format off
constexpr struct {
    const char* name;
    Phosphor phosphor;
} phosphor_rows[] = {
    {"white", Phosphor::white},
    {"green", Phosphor::green},
    {"amber", Phosphor::amber},
};
// clang-format on

// WIDTHxHEIGHT in whole pixels, each at least 1.
std::optional<PixelSize> parse_size(std::string_view text) {
    const size_t cross = text.find_first_of("xX");
    if (cross == std::string_view::npos)
        return std::nullopt;
    constexpr int largest_side = std::numeric_limits<int>::max();
    const std::optional<int> width = parse_number(text.substr(0, cross), 1, largest_side);
    const std::optional<int> height = parse_number(text.substr(cross + 1), 1, largest_side);
    if (!width || !height)
        return std::nullopt;
    return PixelSize{*width, *height};
}

// The largest picture of a whole screen: sides of 16384 pixels (the largest canvas browsers
// draw) and 64 Mi pixels in all (256 MiB of RGBA while it is made).
constexpr int largest_screen_side = 16384;
constexpr int64_t largest_screen_pixels = int64_t{1} << 26;

// A size is taken only where the card's arithmetic holds, so that a refused size stops the
// run before anything is drawn.
bool apply_size(const char* value, Options& options, std::string& error) {
    const std::optional<PixelSize> size = parse_size(value);
    if (!size) {
        error = "--size wants WIDTHxHEIGHT in pixels, such as 1920x1080, not '" +
                std::string(value) + "'";
        return false;
    }
    const std::string refusal = size_limits::refusal(size->width, size->height);
    if (!refusal.empty()) {
        error = "--size " + refusal;
        return false;
    }
    options.size = size;
    return true;
}

bool take_screen(const char* value, Options& options, std::string& error) {
    const std::optional<PixelSize> size = parse_size(value);
    if (!size || size->width > largest_screen_side || size->height > largest_screen_side ||
        int64_t{size->width} * size->height > largest_screen_pixels) {
        error = "--screen wants WIDTHxHEIGHT in pixels, such as 1920x1080, each side at most " +
                std::to_string(largest_screen_side) + " and " +
                std::to_string(largest_screen_pixels) + " pixels in all, not '" +
                std::string(value) + "'";
        return false;
    }
    options.screen = size;
    return true;
}

// ---- handlers ----

// What each option does with its value.

// A file's name, which an empty word cannot be: no file has it, so it could only fail later
// as a file that cannot be written or read.
bool take_file_name(const char* value, const char* option, std::optional<std::string>& slot,
                    std::string& error) {
    if (*value == '\0') {
        error = std::string(option) + " needs a file name (- for standard " +
                (std::string_view(option) == "--measure" ? "input)" : "output)");
        return false;
    }
    slot = value;
    return true;
}

bool take_png(const char* value, Options& options, std::string& error) {
    return take_file_name(value, "--png", options.png_path, error);
}

bool take_wav(const char* value, Options& options, std::string& error) {
    return take_file_name(value, "--wav", options.wav_path, error);
}

bool take_clock(const char* value, Options& options, std::string& error) {
    options.clock_seconds = parse_clock(value);
    if (!options.clock_seconds) {
        error = "--clock wants a time of day as HH:MM:SS, not '" + std::string(value) + "'";
        return false;
    }
    return true;
}

bool take_keys(const char* value, Options& options, std::string& error) {
    auto codes = parse_key_script(value, error);
    if (!codes) {
        error = "--keys: " + error;
        return false;
    }
    options.keys.insert(options.keys.end(), codes->begin(), codes->end());
    return true;
}

bool take_scale(const char* value, Options& options, std::string& error) {
    return take_number(value, "--scale", "a whole number", 1, largest_scale, options.window.scale,
                       error);
}

bool take_fullscreen(const char*, Options& options, std::string&) {
    options.window.fullscreen = true;
    return true;
}

bool take_native(const char*, Options& options, std::string&) {
    options.window.native = true;
    return true;
}

bool take_display(const char* value, Options& options, std::string& error) {
    return take_number(value, "--display", "a display number", 0, largest_display,
                       options.window.display_index, error);
}

bool take_aspect(const char* value, Options& options, std::string& error) {
    const std::string_view text(value);
    if (text != "on" && text != "off") {
        error = "--aspect wants on or off, not '" + std::string(text) + "'";
        return false;
    }
    options.window.aspect = text == "on";
    return true;
}

bool take_mono(const char* value, Options& options, std::string& error) {
    for (const auto& row : phosphor_rows) {
        if (std::string_view(value) == row.name) {
            options.window.phosphor = row.phosphor;
            return true;
        }
    }
    error = "--mono wants white, green or amber, not '" + std::string(value) + "'";
    return false;
}

bool take_mute(const char*, Options& options, std::string&) {
    options.window.mute = true;
    return true;
}

bool take_measure(const char* value, Options& options, std::string& error) {
    return take_file_name(value, "--measure", options.measure_path, error);
}

bool take_json(const char*, Options& options, std::string&) {
    options.measure_json = true;
    return true;
}

bool take_levels(const char*, Options& options, std::string&) {
    options.measure_levels = true;
    return true;
}

bool take_csv(const char*, Options& options, std::string&) {
    options.measure_csv = true;
    return true;
}

bool take_no_header(const char*, Options& options, std::string&) {
    options.csv_header = false;
    return true;
}

bool take_annotate(const char* value, Options& options, std::string& error) {
    return take_file_name(value, "--annotate", options.annotate_path, error);
}

// ---- table ----
//
// Parsing, the checks between options and the help all read these rows, in this order.

enum class Kind {
    value,  // takes a value: "--png FILE" or "--png=FILE"
    flag,   // takes none
    answer, // takes none and ends the parsing with its outcome (help, version)
    end,    // "--": every later word is one of the program's
};

enum class Section { general, window };

// How the page (src/platform/web) takes an option.
enum class Page {
    takes,   // as the Linux start-up does
    control, // so, and its start page offers it as a control
    refuses, // not at all: it needs a file, a window or a display of the system's
};

// What an option is to --screen's picture.
enum class Screen {
    apart,  // nothing
    shapes, // it shapes the screen's picture as it shapes the window's
};

// What an option is to --measure, which reads a capture and shows nothing.
enum class Measure {
    either,     // means the same with it or without it
    only_with,  // is one of its own options
    never_with, // belongs to a run that shows the card
};

using Handler = bool (*)(const char* value, Options& options, std::string& error);

struct OptionRow {
    const char* name;  // "--png"
    const char* alias; // a short form such as "-h", nullptr for none; never takes "="
    Kind kind;
    const char* argument;       // the value's name in the help, for Kind::value
    Section section;            // where the help lists it
    const char* help;           // its help, one text line per '\n'
    Handler handler;            // Kind::value and Kind::flag
    OptionsOutcome outcome;     // Kind::answer
    const char* native_refusal; // why --native leaves no room for it, nullptr if it does
    const char* png_refusal;    // what it does that --png has no use for, nullptr if none
    Screen screen;              // whether --png takes it after all when --screen is given
    Measure measure;            // whether it goes with --measure
    Page page;                  // how the page takes it
};

// clang-format off
constexpr OptionRow option_rows[] = {
    {"--png", nullptr, Kind::value, "FILE", Section::general,
     "draw offscreen, write the card to FILE as a PNG",
     take_png, OptionsOutcome::run,
     "shows the card full screen on a display; for a picture of a display's size use --png "
     "with --size WIDTHxHEIGHT", nullptr,
     Screen::apart, Measure::never_with, Page::refuses},
    {"--wav", nullptr, Kind::value, "FILE", Section::general,
     "record the speaker to FILE (16-bit mono PCM)",
     take_wav, OptionsOutcome::run, nullptr, nullptr,
     Screen::apart, Measure::never_with, Page::refuses},
    {"--clock", nullptr, Kind::value, "HH:MM:SS", Section::general,
     "start the time of day there",
     take_clock, OptionsOutcome::run, nullptr, nullptr,
     Screen::apart, Measure::never_with, Page::control},
    {"--keys", nullptr, Kind::value, "TEXT", Section::general,
     "keystrokes waiting before anything is read",
     take_keys, OptionsOutcome::run, nullptr, nullptr,
     Screen::apart, Measure::never_with, Page::control},
    {"--size", nullptr, Kind::value, "WxH", Section::general,
     "VGA's default mode at W by H square pixels",
     apply_size, OptionsOutcome::run, "takes its size from the display, not from --size", nullptr,
     Screen::apart, Measure::either, Page::control},
    {"--mono", nullptr, Kind::value, "white|green|amber", Section::general,
     "the phosphor of two-colour modes, also in the PNG",
     take_mono, OptionsOutcome::run, nullptr, nullptr,
     Screen::apart, Measure::never_with, Page::control},
    {"--screen", nullptr, Kind::value, "WxH", Section::general,
     "with --png: the card as a W by H screen shows it",
     take_screen, OptionsOutcome::run, nullptr, nullptr,
     Screen::apart, Measure::never_with, Page::refuses},
    {"--measure", nullptr, Kind::value, "CAPTURE", Section::general,
     "measure a PNG or JPEG capture of the card",
     take_measure, OptionsOutcome::run, nullptr, nullptr,
     Screen::apart, Measure::either, Page::refuses},
    {"--json", nullptr, Kind::flag, nullptr, Section::general,
     "with --measure: the report as one JSON object",
     take_json, OptionsOutcome::run, nullptr, nullptr,
     Screen::apart, Measure::only_with, Page::refuses},
    {"--levels", nullptr, Kind::flag, nullptr, Section::general,
     "with --measure: also fit gain, offset and gamma",
     take_levels, OptionsOutcome::run, nullptr, nullptr,
     Screen::apart, Measure::only_with, Page::refuses},
    {"--csv", nullptr, Kind::flag, nullptr, Section::general,
     "with --measure: the report as comma-separated values",
     take_csv, OptionsOutcome::run, nullptr, nullptr,
     Screen::apart, Measure::only_with, Page::refuses},
    {"--no-header", nullptr, Kind::flag, nullptr, Section::general,
     "with --csv: no header line, for the second capture on",
     take_no_header, OptionsOutcome::run, nullptr, nullptr,
     Screen::apart, Measure::only_with, Page::refuses},
    {"--annotate", nullptr, Kind::value, "OUT.png", Section::general,
     "with --measure: draw what was found over it",
     take_annotate, OptionsOutcome::run, nullptr, nullptr,
     Screen::apart, Measure::only_with, Page::refuses},
    {"--list", nullptr, Kind::answer, nullptr, Section::general,
     "list the adapters and modes, tab-separated",
     nullptr, OptionsOutcome::list, nullptr, nullptr,
     Screen::apart, Measure::either, Page::takes},
    {"--help", "-h", Kind::answer, nullptr, Section::general,
     "show this help and exit",
     nullptr, OptionsOutcome::help, nullptr, nullptr,
     Screen::apart, Measure::either, Page::takes},
    {"--version", "-V", Kind::answer, nullptr, Section::general,
     "show the version and exit",
     nullptr, OptionsOutcome::version, nullptr, nullptr,
     Screen::apart, Measure::either, Page::takes},
    {"--", nullptr, Kind::end, nullptr, Section::general,
     "end of options",
     nullptr, OptionsOutcome::run, nullptr, nullptr,
     Screen::apart, Measure::either, Page::takes},
    {"--scale", nullptr, Kind::value, "N", Section::window,
     "the window N times the mode's width (1 to 16)",
     take_scale, OptionsOutcome::run, "shows one card pixel per screen pixel and takes no --scale",
     "sets the window's size; the picture has one pixel per pixel of the mode",
     Screen::apart, Measure::never_with, Page::refuses},
    {"--fullscreen", nullptr, Kind::flag, nullptr, Section::window,
     "the desktop's full screen (Alt+Enter switches)",
     take_fullscreen, OptionsOutcome::run, nullptr,
     "shows the window full screen; the picture is only written to the file",
     Screen::apart, Measure::never_with, Page::refuses},
    {"--native", nullptr, Kind::flag, nullptr, Section::window,
     "full screen at the display's own resolution",
     take_native, OptionsOutcome::run, nullptr, nullptr,
     Screen::apart, Measure::never_with, Page::takes},
    {"--display", nullptr, Kind::value, "N", Section::window,
     "the display to show on, counted from 0",
     take_display, OptionsOutcome::run, nullptr,
     "chooses the display the window is shown on; the picture is only written to the file",
     Screen::apart, Measure::never_with, Page::refuses},
    {"--aspect", nullptr, Kind::value, "on|off", Section::window,
     "every mode on a 4:3 area (on) or square pixels",
     take_aspect, OptionsOutcome::run, "shows square pixels and takes no --aspect",
     "shapes the window's picture; the file keeps the mode's own pixels, with their aspect in "
     "its pHYs chunk, unless --screen makes it a picture of a whole screen",
     Screen::shapes, Measure::never_with, Page::control},
    {"--mute", nullptr, Kind::flag, nullptr, Section::window,
     "no sound",
     take_mute, OptionsOutcome::run, nullptr, nullptr,
     Screen::apart, Measure::never_with, Page::control},
};
// clang-format on

// The row named so, or whose short form the word is; "--" is found only as a word of its own.
const OptionRow* find_option(std::string_view name) {
    for (const OptionRow& row : option_rows)
        if (row.kind != Kind::end && name == row.name)
            return &row;
    return nullptr;
}

const OptionRow* find_alias(std::string_view word) {
    for (const OptionRow& row : option_rows)
        if (row.alias != nullptr && word == row.alias)
            return &row;
    return nullptr;
}

// ---- checks ----

// The first option given, in the table's order, whose row has a refusal in column; nullptr when
// none has.
const OptionRow* first_refused(const char* OptionRow::*column,
                               const std::vector<const OptionRow*>& given) {
    for (const OptionRow& row : option_rows)
        if (row.*column != nullptr && std::find(given.begin(), given.end(), &row) != given.end())
            return &row;
    return nullptr;
}

// --native leaves no room for some options, in any order on the command line.
bool check_native(const Options& options, const std::vector<const OptionRow*>& given,
                  std::string& error) {
    const OptionRow* row =
        options.window.native ? first_refused(&OptionRow::native_refusal, given) : nullptr;
    if (row != nullptr)
        error = std::string("--native ") + row->native_refusal;
    return row == nullptr;
}

// --png draws no window, so the window's options would do nothing there, but for those that
// shape a whole screen's picture when --screen asks for one.
bool check_png(const Options& options, const std::vector<const OptionRow*>& given,
               std::string& error) {
    std::vector<const OptionRow*> refusable;
    for (const OptionRow* row : given)
        if (!(options.screen && row->screen == Screen::shapes))
            refusable.push_back(row);
    const OptionRow* row =
        options.png_path ? first_refused(&OptionRow::png_refusal, refusable) : nullptr;
    if (row != nullptr)
        error = std::string(row->name) + " does nothing with --png, which draws no window: it " +
                row->png_refusal;
    return row == nullptr;
}

// --screen is a picture of a whole screen, so it needs the picture.
bool check_screen(const Options& options, std::string& error) {
    if (options.screen && !options.png_path) {
        error = "--screen goes with --png FILE";
        return false;
    }
    return true;
}

// Standard output can take one file only.
bool check_standard_output(const Options& options, std::string& error) {
    if (options.png_path == "-" && options.wav_path == "-") {
        error = "--png - and --wav - cannot both write to standard output";
        return false;
    }
    return true;
}

// --measure reads a capture and shows nothing, so the options of a run that shows the card
// mean nothing beside it, and its own options nothing without it; the first of them on the
// command line is named.
bool check_measure(const Options& options, const std::vector<const OptionRow*>& given,
                   std::string& error) {
    const Measure refused = options.measure_path ? Measure::never_with : Measure::only_with;
    for (const OptionRow* row : given) {
        if (row->measure != refused)
            continue;
        error = options.measure_path
                    ? std::string("--measure reads a capture and takes no ") + row->name
                    : std::string(row->name) + " goes with --measure CAPTURE";
        return false;
    }
    // The report has one form.
    if (options.measure_json && options.measure_csv) {
        error = "--json and --csv are two forms of the report: give one";
        return false;
    }
    if (!options.csv_header && !options.measure_csv) {
        error = "--no-header goes with --csv";
        return false;
    }
    return true;
}

// ---- help ----

constexpr size_t help_column = 28; // where the options' descriptions begin

// "  --png FILE        draw offscreen ...", the description's further lines below its first,
// and all of it below the name when the name leaves no room.
std::string help_lines(const OptionRow& row) {
    std::string label = "  ";
    if (row.alias != nullptr)
        label += std::string(row.alias) + ", ";
    label += row.name;
    if (row.argument != nullptr)
        label += std::string(" ") + row.argument;
    std::string text = label;
    if (label.size() < help_column)
        text += std::string(help_column - label.size(), ' ');
    else
        text += "\n" + std::string(help_column, ' ');
    for (const char* c = row.help; *c != '\0'; ++c) {
        text += *c;
        if (*c == '\n')
            text += std::string(help_column, ' ');
    }
    return text + "\n";
}

// "usage: PROGRAM [OPTIONS] ...", the first line of the help and of a usage error.
std::string usage(const char* program) {
    return std::string("usage: ") + program + " [OPTIONS] [ADAPTER [MODE] | ASK [MODE]]\n";
}

std::string help_section(Section section) {
    std::string text;
    for (const OptionRow& row : option_rows)
        if (row.section == section)
            text += help_lines(row);
    return text;
}

} // namespace

// ---- parsing ----

OptionsOutcome parse_options(int argc, char** argv, Options& options, std::string& error,
                             StartUp start_up) {
    options = Options{};
    options.words.push_back(argc > 0 ? argv[0] : const_cast<char*>("crtcard"));
    bool options_ended = false;
    std::vector<const OptionRow*> given; // the options met, for those that exclude others
    for (int i = 1; i < argc; ++i) {
        char* word = argv[i];
        const OptionRow* row = options_ended ? nullptr : find_alias(word);
        size_t equals = std::string_view::npos;
        if (row == nullptr) {
            if (options_ended || std::strncmp(word, "--", 2) != 0) {
                options.words.push_back(word);
                continue;
            }
            const std::string_view text(word);
            if (text == "--") {
                options_ended = true;
                options.words_before_end = options.words.size();
                continue;
            }
            // Both "--png FILE" and "--png=FILE".
            equals = text.find('=');
            const std::string_view name = text.substr(0, equals);
            row = find_option(name);
            if (row == nullptr) {
                error = "unknown option '" + std::string(name) + "'";
                return OptionsOutcome::usage_error;
            }
        }
        if (start_up == StartUp::page && row->page == Page::refuses) {
            error = std::string(row->name) + " is not available in the page";
            return OptionsOutcome::unavailable;
        }
        if (row->kind == Kind::answer)
            return row->outcome;
        const char* value = nullptr;
        if (row->kind == Kind::flag) {
            if (equals != std::string_view::npos) {
                error = "option '" + std::string(row->name) + "' takes no value";
                return OptionsOutcome::usage_error;
            }
        } else if (equals != std::string_view::npos) {
            value = word + equals + 1;
        } else if (i + 1 < argc) {
            value = argv[++i];
        } else {
            error = "option '" + std::string(row->name) + "' needs a value";
            return OptionsOutcome::usage_error;
        }
        if (!row->handler(value, options, error))
            return OptionsOutcome::usage_error;
        given.push_back(row);
    }
    if (!check_native(options, given, error) || !check_screen(options, error) ||
        !check_png(options, given, error) || !check_standard_output(options, error) ||
        !check_measure(options, given, error))
        return OptionsOutcome::usage_error;
    return OptionsOutcome::run;
}

std::vector<Control> page_controls() {
    std::vector<Control> controls;
    for (const OptionRow& row : option_rows)
        if (row.page == Page::control)
            controls.push_back({row.name, row.argument, row.help});
    return controls;
}

std::string usage_line(const char* program) {
    return usage(program) + "Try '" + program + " --help' for more.\n";
}

// Short: the words, one line per option and where the rest is told. The modes, the key
// names of --keys, the sizes --size accepts and the exit statuses are in the manual page.
std::string help_text(const char* program) {
    std::string text = usage(program) +
                       "Draws a display test card for a classic PC graphics adapter: the one\n"
                       "named (none: detected), in the mode named or its default, or chosen\n"
                       "from two menus (ASK).\n"
                       "\n"
                       "Options:\n";
    text += help_section(Section::general);
    text += "\n"
            "Window options (without --png):\n";
    text += help_section(Section::window);
    text += "\n"
            "The adapters, modes, key names, sizes and exit statuses: man crtcard\n";
    return text;
}

std::string version_text() {
    return std::string("crtcard ") + CRTCARD_VERSION +
           "\n"
           "Copyright (C) 2026 The crtcard developers\n"
           "License MIT: <https://opensource.org/license/mit>\n"
           "This is free software: you are free to change and redistribute it.\n"
           "There is NO WARRANTY, to the extent permitted by law.\n";
}

bool mistaken_for_option(const Options& options, size_t index) {
    if (index >= options.words.size() || index >= options.words_before_end ||
        options.words[index] == nullptr)
        return false;
    const std::string_view word(options.words[index]);
    return word.size() >= 2 && word[0] == '-' &&
           std::all_of(word.begin() + 1, word.end(),
                       [](char c) { return (c | 32) >= 'a' && (c | 32) <= 'z'; });
}

std::string bad_name_hint(const Options& options, size_t index) {
    if (mistaken_for_option(options, index))
        return "'" + std::string(options.words[index]) + "' is not an option; crtcard --help " +
               "lists them";
    return "crtcard --list shows the adapters and modes";
}

std::optional<int> parse_clock(const char* text) {
    if (std::strlen(text) != 8 || text[2] != ':' || text[5] != ':')
        return std::nullopt;
    for (int i : {0, 1, 3, 4, 6, 7})
        if (!std::isdigit(static_cast<unsigned char>(text[i])))
            return std::nullopt;
    auto two = [&](int at) { return (text[at] - '0') * 10 + (text[at + 1] - '0'); };
    const int hour = two(0), minute = two(3), second = two(6);
    if (hour > 23 || minute > 59 || second > 59)
        return std::nullopt;
    return (hour * 60 + minute) * 60 + second;
}

} // namespace command_line
