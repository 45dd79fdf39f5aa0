/*
 * Turns the command line into an Options record and supplies the usage, help and version texts.
 * parse_options walks the words once: it looks each option up in a table that says whether a value
 * belongs to it, finds that value, and hands both to apply, which passes sizes and window settings
 * on to helpers. A failing step fills the shared error string and returns false, which ends the
 * parse as a usage error. Rules between options are checked after the last word, so their order on
 * the command line does not matter.
 */
#include "platform/host/options.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host/key_codes.h"
#include "platform/host/run_time.h"
#include "platform/host/size_limits.h"

namespace host {

namespace {

// Decides how parse_options treats a word: with nothing, an attached "=..." is an error and apply
// gets a null value; with value, the text after '=' or the next word is required, so apply gets a
// real string.
enum class Takes { nothing, value };

// The name is stored with its dashes and without any "=..." part, just as parse_options cuts it
// out of the word. A new row also needs a branch in apply or apply_window_option, since a name
// that neither knows is accepted there without effect.
struct OptionRow {
    const char* name;
    Takes takes;
};

// clang-format off
constexpr OptionRow option_rows[] = {
    {"--png",        Takes::value},
    {"--wav",        Takes::value},
    {"--clock",      Takes::value},
    {"--keys",       Takes::value},
    {"--size",       Takes::value},
    {"--scale",      Takes::value},
    {"--fullscreen", Takes::nothing},
    {"--native",     Takes::nothing},
    {"--display",    Takes::value},
    {"--aspect",     Takes::value},
    {"--mono",       Takes::value},
    {"--mute",       Takes::nothing},
    {"--help",       Takes::nothing},
    {"--version",    Takes::nothing},
};
// clang-format on

const OptionRow* find_option(std::string_view name) {
    // Names must match in full and in case: "--PNG" and the shortened "--full" both count as
    // unknown.
    for (const OptionRow& row : option_rows)
        if (name == row.name)
            return &row;
    return nullptr;
}

// A whole number from lowest to highest, the whole word and nothing else.
std::optional<int> parse_number(const char* text, int lowest, int highest) {
    int value = 0;
    const char* end = text + std::strlen(text);
    // from_chars skips no blanks and takes no plus sign, and it stops at the first character that
    // is not part of the number. For "2x" it reads 2 but stops short of end, so the word is
    // refused; a number too big for int comes back as a failure rather than wrapped.
    const auto [stop, failure] = std::from_chars(text, end, value);
    if (failure != std::errc{} || stop != end || text == end || value < lowest || value > highest)
        return std::nullopt;
    return value;
}

// Both limits are inclusive and are also printed in the error messages, so a change here keeps
// check and message in step.
constexpr int largest_scale = 16;
// Displays count from 0, so this admits 64 numbers. Whether such a display exists is not checked
// here.
constexpr int largest_display = 63;

// clang-format off
constexpr struct {
    const char* name;
    sdl_module::Phosphor phosphor;
} phosphor_rows[] = {
    {"white", sdl_module::Phosphor::white},
    {"green", sdl_module::Phosphor::green},
    {"amber", sdl_module::Phosphor::amber},
};
// clang-format on

bool apply_window_option(std::string_view name, const char* value, Options& options,
                         std::string& error) {
    // The value is null for --fullscreen, --native and --mute, so these branches must not read it;
    // the branches below may, because their rows are marked Takes::value.
    if (name == "--fullscreen") {
        options.window.fullscreen = true;
    } else if (name == "--native") {
        options.window.native = true;
    } else if (name == "--mute") {
        options.window.mute = true;
    } else if (name == "--scale") {
        const std::optional<int> scale = parse_number(value, 1, largest_scale);
        if (!scale) {
            error = "--scale wants a whole number from 1 to " + std::to_string(largest_scale) +
                    ", not '" + value + "'";
            return false;
        }
        options.window.scale = *scale;
    } else if (name == "--display") {
        const std::optional<int> display = parse_number(value, 0, largest_display);
        if (!display) {
            error = "--display wants a display number from 0 to " +
                    std::to_string(largest_display) + ", not '" + value + "'";
            return false;
        }
        options.window.display_index = *display;
    } else if (name == "--aspect") {
        const std::string_view text(value);
        // Just these two lower-case words pass. Without this test the comparison further down
        // would turn a typing error such as "onn" silently into off.
        if (text != "on" && text != "off") {
            error = "--aspect wants on or off, not '" + std::string(text) + "'";
            return false;
        }
        options.window.aspect = text == "on";
    } else if (name == "--mono") {
        for (const auto& row : phosphor_rows) {
            if (std::string_view(value) == row.name) {
                options.window.phosphor = row.phosphor;
                // Returns from inside the loop, because running past its end means that no row
                // matched and leads to the error.
                return true;
            }
        }
        error = "--mono wants white, green or amber, not '" + std::string(value) + "'";
        return false;
    }
    return true;
}

// WIDTHxHEIGHT in whole pixels, each at least 1.
std::optional<PixelSize> parse_size(std::string_view text) {
    // Reads one side of the size. The width's digits are followed by the 'x' and not by a
    // terminating zero, so the end comes from the view's length rather than from strlen.
    const auto side = [](std::string_view digits) -> std::optional<int> {
        int value = 0;
        const char* end = digits.data() + digits.size();
        const auto [stop, failure] = std::from_chars(digits.data(), end, value);
        if (digits.empty() || failure != std::errc{} || stop != end || value < 1)
            return std::nullopt;
        return value;
    };
    // Splits at the first x of either case: "1920x1080" gives "1920" and "1080". In "10x20x30" the
    // height would be "20x30", which is refused because the number stops before the end; "x480"
    // fails on its empty width.
    const size_t cross = text.find_first_of("xX");
    if (cross == std::string_view::npos)
        return std::nullopt;
    const std::optional<int> width = side(text.substr(0, cross));
    const std::optional<int> height = side(text.substr(cross + 1));
    if (!width || !height)
        return std::nullopt;
    return PixelSize{*width, *height};
}

// A size is taken only where the card's arithmetic holds, so that a refused size stops the
// run before anything is drawn.
bool apply_size(const char* value, Options& options, std::string& error) {
    const std::optional<PixelSize> size = parse_size(value);
    if (!size) {
        error = "--size wants WIDTHxHEIGHT in pixels, such as 1920x1080, not '" +
                std::string(value) + "'";
        return false;
    }
    // An empty string means that the size is accepted; any other text is the reason, worded to
    // follow "--size ".
    const std::string refusal = size_limits::refusal(size->width, size->height);
    if (!refusal.empty()) {
        error = "--size " + refusal;
        return false;
    }
    // Stored only after both checks, so a refused size never reaches the options. When --size is
    // given twice, the later one replaces the earlier.
    options.size = size;
    return true;
}

// Carries out one option already found in option_rows. On false, error holds the complete message
// and parse_options stops at once, but settings from earlier options stay in the record, so a
// caller should not use it after a usage error.
bool apply(std::string_view name, const char* value, Options& options, std::string& error) {
    if (name == "--png") {
        options.png_path = value;
    } else if (name == "--wav") {
        options.wav_path = value;
    } else if (name == "--clock") {
        // The result is stored before it is tested, so a malformed time overwrites one from an
        // earlier --clock; the usage error that follows ends the run of options anyway.
        options.clock_seconds = run_time::parse_clock(value);
        if (!options.clock_seconds) {
            error = "--clock wants a time of day as HH:MM:SS, not '" + std::string(value) + "'";
            return false;
        }
    } else if (name == "--keys") {
        auto codes = key_codes::parse_key_script(value, error);
        if (!codes) {
            // parse_key_script has already put its message into error; this only adds the option's
            // name in front.
            error = "--keys: " + error;
            return false;
        }
        // Appends rather than replaces: "--keys a --keys b" leaves the keystroke for a followed by
        // that for b.
        options.keys.insert(options.keys.end(), codes->begin(), codes->end());
    } else if (name == "--size") {
        return apply_size(value, options, error);
    } else {
        return apply_window_option(name, value, options, error);
    }
    return true;
}

// The options that --native leaves no room for, in any order on the command line.
struct NativeConflict {
    const char* name;
    // Completes a sentence that begins with "--native ", so each reason must start with a verb.
    const char* reason;
};
// clang-format off
constexpr NativeConflict native_conflicts[] = {
    {"--png",    "shows the card full screen on a display; for a picture of a display's size "
                 "use --png with --size WIDTHxHEIGHT"},
    {"--size",   "takes its size from the display, not from --size"},
    {"--scale",  "shows one card pixel per screen pixel and takes no --scale"},
    {"--aspect", "shows square pixels and takes no --aspect"},
};
// clang-format on

bool check_native(const Options& options, const std::vector<std::string_view>& given,
                  std::string& error) {
    if (!options.window.native)
        return true;
    // The table's order, not the command line's, picks the message: with both --size and --png
    // given, the --png row is reported.
    for (const NativeConflict& conflict : native_conflicts) {
        // Looks at the names given rather than at the values in Options, because "--aspect on"
        // merely restates the default and would otherwise go unnoticed.
        if (std::find(given.begin(), given.end(), conflict.name) != given.end()) {
            error = std::string("--native ") + conflict.reason;
            return false;
        }
    }
    return true;
}

} // namespace

// On run, the options are complete and the words that are not options are in options.words. On
// usage_error, error says why. On help or version, the record may be only partly filled.
OptionsOutcome parse_options(int argc, char** argv, Options& options, std::string& error) {
    options = Options{};
    // Slot 0 holds the program's name, as in argv, so the adapter word, if there is one, is at
    // index 1. The fallback covers an empty argument list.
    options.words.push_back(argc > 0 ? argv[0] : const_cast<char*>("crtcard"));
    bool options_ended = false;
    std::vector<std::string_view> given; // the options' names, for those that exclude others
    for (int i = 1; i < argc; ++i) {
        char* word = argv[i];
        // Two dashes are needed to make an option; "-x" is kept as an ordinary word. After a lone
        // "--" even "--png" is one.
        if (options_ended || std::strncmp(word, "--", 2) != 0) {
            options.words.push_back(word);
            continue;
        }
        std::string_view text(word);
        if (text == "--") {
            options_ended = true;
            continue;
        }
        // Both "--png FILE" and "--png=FILE".
        const size_t equals = text.find('=');
        // Without '=', equals is npos and substr returns the whole word. Only the first '='
        // splits, so "--png=a=b" has the value "a=b".
        const std::string_view name = text.substr(0, equals);
        const OptionRow* row = find_option(name);
        if (row == nullptr) {
            error = "unknown option '" + std::string(name) + "'";
            return OptionsOutcome::usage_error;
        }
        // Help and version win as soon as they are met: later words are not examined, though an
        // error in an earlier word has already been reported.
        if (name == "--help")
            return OptionsOutcome::help;
        if (name == "--version")
            return OptionsOutcome::version;
        const char* value = nullptr;
        if (row->takes == Takes::nothing) {
            if (equals != std::string_view::npos) {
                error = "option '" + std::string(name) + "' takes no value";
                return OptionsOutcome::usage_error;
            }
        } else if (equals != std::string_view::npos) {
            // Points into the argument itself, whose own terminating zero ends the value. For
            // "--scale=" that is an empty string, which parse_number refuses.
            value = word + equals + 1;
        } else if (i + 1 < argc) {
            // Takes the next word whatever it looks like and steps i past it, so in "--keys
            // --mute" the second word is the key script and not an option.
            value = argv[++i];
        } else {
            error = "option '" + std::string(name) + "' needs a value";
            return OptionsOutcome::usage_error;
        }
        if (!apply(name, value, options, error))
            return OptionsOutcome::usage_error;
        given.push_back(name);
    }
    // Has to wait for the end of the loop, since --native may come before or after an option it
    // excludes.
    if (!check_native(options, given, error))
        return OptionsOutcome::usage_error;
    return OptionsOutcome::run;
}

// Unlike the error texts put together in parse_options, this one ends with a newline and can be
// printed as it is.
std::string usage_line(const char* program) {
    return std::string("usage: ") + program +
           " [OPTIONS] [ADAPTER [MODE] | ASK [MODE]]\n"
           "Try '" +
           program + " --help' for more.\n";
}

std::string help_text(const char* program) {
    std::string text = std::string("usage: ") + program +
                       " [OPTIONS] [ADAPTER [MODE] | ASK [MODE]]\n"
                       "\n"
                       "Draws a display test card for a classic PC graphics adapter, plays the\n"
                       "start-up melody and shows a clock until a key is pressed.\n"
                       "\n"
                       "  ADAPTER   CGA MCGA EGA EGA64 EGAMONO IBM8514 HGC ATT400 VGA PC3270\n"
                       "            (none: detect the adapter)\n"
                       "  MODE      CGAC0-CGAC3 CGAHI MCGAC0-MCGAC3 MCGAMED MCGAHI EGALO EGAHI\n"
                       "            EGA64LO EGA64HI EGAMONOHI HGCHI ATT400C0-ATT400C3 ATT400MED\n"
                       "            ATT400HI VGALO VGAMED VGAHI PC3270HI IBM8514LO IBM8514HI\n"
                       "  ASK       choose adapter and mode from two menus\n"
                       "\n"
                       "Options:\n"
                       "  --png FILE        draw offscreen and write the card to FILE as an\n"
                       "                    indexed PNG when the run ends; needs no display\n"
                       "  --wav FILE        record the speaker to FILE (16-bit mono PCM)\n"
                       "  --clock HH:MM:SS  the time of day starts there (reproducible pictures)\n"
                       "  --keys TEXT       keystrokes waiting before anything is read\n"
                       "  --size WxH        VGA's default mode at W by H pixels with 256 colours\n"
                       "                    and square pixels (see Sizes below)\n"
                       "  --help            show this help and exit\n"
                       "  --version         show the version and exit\n"
                       "  --                end of options\n"
                       "\n"
                       "Window options (without --png, where a display can be shown):\n"
                       "  --scale N         window N times the mode's width (default: the\n"
                       "                    largest that fits three quarters of the desktop)\n"
                       "  --fullscreen      desktop full screen, letter-boxed, no cursor;\n"
                       "                    Alt+Enter switches between window and full screen\n"
                       "  --native          full screen at the display's own resolution in its\n"
                       "                    physical pixels: VGA's default mode of that size,\n"
                       "                    one card pixel per screen pixel, no cursor; a MODE\n"
                       "                    word shows that mode at the largest whole-number\n"
                       "                    scale, centred on black. Not with --png, --size,\n"
                       "                    --scale or --aspect\n"
                       "  --display N       the display to show on, counted from 0\n"
                       "  --aspect on|off   on (default): every mode on a 4:3 area, as on the\n"
                       "                    monitors of the time; off: square pixels\n"
                       "  --mono white|green|amber\n"
                       "                    the phosphor of two-colour modes (default white)\n"
                       "  --mute            no sound from the speaker\n"
                       "\n";
    // The key names are described by the module that parses them, so a new name needs no edit in
    // this text.
    text += key_codes::key_script_help();
    // The figures are typed in, not computed, and must follow any change of the size limits. They
    // come from the signed 16-bit maximum of 32767: a card 4094 wide gives a radius of 8 * 4094 +
    // 11 = 32763, while 4095 would give 32771. With maxx one less than the width, 7073 leaves 11 *
    // (7072 - 4094) = 32758, and one more pixel would pass the limit.
    text += "\n"
            "Sizes: --size WxH gives the VGA adapter's default mode W by H pixels, the\n"
            "VGA's 256 colours and square pixels. It serves detection (no words), VGA\n"
            "without a MODE word, and VGAHI or DEFAULT in the ASK menus; a MODE word on\n"
            "the command line keeps the classic mode. The card's 16-bit arithmetic sets\n"
            "the largest sizes. On a screen wider than 11:9 the card is as high as the\n"
            "screen: the height can be up to 3351 (the circle's radius 8 * cardwidth + 11)\n"
            "and the screen at most 2979 pixels wider than the card (the grid's first\n"
            "index 11 * (maxx - cardwidth)), so the width up to 4297 at 1080 high, 5617\n"
            "at 2160 and 7073 at 3351. On a narrower screen the width can be up to 4095\n"
            "and the screen at most 3641 pixels higher than the card. A card unit must\n"
            "hold a character: the smallest sizes are 178x145 and, from 154 high, 188\n"
            "wide. Other sizes are refused with status 2 before anything is drawn.\n";
    // The graphics library's error codes are negative, so 254 stands for -2 and 246 for -10. The
    // signal statuses follow 128 plus the number: SIGINT is 2 and gives 130, SIGTERM is 15 and
    // gives 143.
    text += "\n"
            "Exit status: 0 after a key ends the clock or ESC in the adapter menu; 255 after\n"
            "a bad adapter or mode name; 256 plus the graphics library's error code when the\n"
            "display cannot start (254: no display, 246: mode not of that adapter); 2 for a\n"
            "bad option; 1 when an output file cannot be written; 130, 143, 129 and 131\n"
            "after SIGINT, SIGTERM, SIGHUP and SIGQUIT, and 128 plus the signal's number\n"
            "after SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ, SIGPWR.\n";
    return text;
}

// CRTCARD_VERSION is the same macro that the PNG writer puts into its Software text, so a picture
// and --version report the same version.
std::string version_text() {
    return std::string("crtcard ") + CRTCARD_VERSION + "\n";
}

} // namespace host
