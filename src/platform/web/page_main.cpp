// The page's start-up: what the page's JavaScript calls. A run takes the command line's words
// (the page's query), parses them with the Linux start-up's own options, sets up the page's
// back ends and runs the program's entry routine, as the Linux start-up does; the rest hands
// the page's events across: keys, taps, the canvas's size.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <optional>
#include <string>

#include <emscripten.h>

#include "platform/command_line/listing.h"
#include "platform/command_line/options.h"
#include "platform/pc.h"
#include "platform/raster/devices.h"
#include "platform/run/keyboard.h"
#include "platform/run/time.h"
#include "platform/screen.h"
#include "platform/terminal/printable.h"
#include "platform/web/page_backend.h"
#include "platform/web/page_bridge.h"
#include "platform/web/page_display.h"
#include "platform/web/page_keys.h"
#include "select/select.h"
#include "sizes/size_limits.h"

namespace {

constexpr int status_usage = 2;
constexpr const char* program = "crtcard";

// The start-up's own texts on the console, as a terminal shows them.
void say(const std::string& text) {
    web::page_backend::console().terminal_text(text);
}

// A message of the start-up, as the Linux start-up writes it to standard error: one line
// after the program's name, on a line of its own, control bytes shown as escapes.
void complain(const std::string& message) {
    web::TextScreen& console = web::page_backend::console();
    if (!console.line_ended())
        say("\n");
    say(std::string("crtcard: ") + terminal::printable(message) + "\n");
}

int16_t word_count(const command_line::Options& options) {
    return static_cast<int16_t>(std::min<size_t>(options.words.size(), INT16_MAX));
}

// --native: the card at the canvas's device pixels, as --size of that size, where the words
// name no mode of their own.
bool use_native(const command_line::Options& options) {
    if (!options.window.native || namesmode(word_count(options)) != 0)
        return true;
    const scaling::Size screen = web::page_display::screen();
    const std::string refusal = size_limits::refusal(screen.width, screen.height);
    if (!refusal.empty()) {
        complain("--native: this screen: " + refusal + "; a MODE word shows a classic mode on it");
        return false;
    }
    raster::use_custom_vga_mode(screen.width, screen.height);
    return true;
}

int run_page(int argc, char** argv) {
    command_line::Options options;
    std::string error;
    switch (command_line::parse_options(argc, argv, options, error, command_line::StartUp::page)) {
    case command_line::OptionsOutcome::help:
        say(command_line::help_text(program));
        return 0;
    case command_line::OptionsOutcome::version:
        say(command_line::version_text());
        return 0;
    case command_line::OptionsOutcome::list:
        say(command_line::listing::modes());
        return 0;
    case command_line::OptionsOutcome::usage_error:
        complain(error);
        say(command_line::usage_line(program));
        return status_usage;
    case command_line::OptionsOutcome::unavailable:
        complain(error);
        return status_usage;
    case command_line::OptionsOutcome::run:
        break;
    }
    if (!use_native(options))
        return status_usage;
    if (options.size && namesmode(word_count(options)) == 0)
        raster::use_custom_vga_mode(options.size->width, options.size->height);
    if (options.clock_seconds)
        run::time::start_clock_at(*options.clock_seconds);
    run::keyboard::push_scripted(options.keys);
    web::page_backend::use({{options.window.aspect, options.window.native},
                            command_line::lit_colour(options.window.phosphor)},
                           options.window.mute ? 0 : web::bridge::sample_rate_hz());

    // Like argv, the words end with a null pointer that the count leaves out.
    const int16_t count = word_count(options);
    options.words.push_back(nullptr);
    const int16_t status = cardmain(count, options.words.data());
    nosound();
    web::page_backend::finish();
    // After a bad name, where to look instead, as the Linux start-up says it.
    if (status == BADNAME)
        complain(command_line::bad_name_hint(
            options, static_cast<size_t>(badnameword(count, options.words.data()))));
    return static_cast<uint8_t>(status);
}

} // namespace

extern "C" {

// The whole run; its result is the exit status, as the system sees it (0 to 255).
EMSCRIPTEN_KEEPALIVE int crtcard_page_run(int argc, char** argv) {
    return run_page(argc, argv);
}

// A key pressed in the page: 1 when it went into the keyboard buffer, 2 when the page is to ask
// for full screen (Alt+Enter), 0 when it is no key of the PC's and the browser may have it.
EMSCRIPTEN_KEEPALIVE int crtcard_page_key(const char* key, const char* code, unsigned modifiers) {
    const web::page_keys::Translation translation = web::page_keys::translate(
        key != nullptr ? key : "", code != nullptr ? code : "", modifiers);
    switch (translation.action) {
    case web::page_keys::Action::keystroke:
        web::page_backend::push_key(translation.code);
        return 1;
    case web::page_keys::Action::toggle_fullscreen:
        return 2;
    case web::page_keys::Action::none:
        break;
    }
    return 0;
}

// A tap or click on the card: one keystroke in graphics mode (1), nothing in text mode (0),
// where the page's own keys are.
EMSCRIPTEN_KEEPALIVE int crtcard_page_tap() {
    if (!screen::active())
        return 0;
    web::page_backend::push_key(web::page_keys::tap_code());
    return 1;
}

// The canvas's size in device pixels: at the start, and after every change.
EMSCRIPTEN_KEEPALIVE void crtcard_page_resize(int width, int height) {
    web::page_display::set_screen({width, height});
}

// The console's text (UTF-8, one line per row) and its cursor.
EMSCRIPTEN_KEEPALIVE const char* crtcard_page_console() {
    static std::string text;
    text = web::page_backend::console().text();
    return text.c_str();
}
EMSCRIPTEN_KEEPALIVE int crtcard_page_cursor_row() {
    const web::TextScreen& console = web::page_backend::console();
    return static_cast<int>(console.lines_above()) + console.cursor_row();
}
EMSCRIPTEN_KEEPALIVE int crtcard_page_cursor_column() {
    return web::page_backend::console().cursor_column();
}

// --list's text, for the start page.
EMSCRIPTEN_KEEPALIVE const char* crtcard_page_listing() {
    static const std::string text = command_line::listing::modes();
    return text.c_str();
}

// The start page's controls: one line for each, its name, its argument ("" for a flag) and its
// help, apart by tabs.
EMSCRIPTEN_KEEPALIVE const char* crtcard_page_controls() {
    static const std::string text = [] {
        std::string lines;
        for (const command_line::Control& control : command_line::page_controls())
            lines += std::string(control.name) + "\t" +
                     (control.argument != nullptr ? control.argument : "") + "\t" + control.help +
                     "\n";
        return lines;
    }();
    return text.c_str();
}

// 1 when the run asked for a tone at all, heard or not.
EMSCRIPTEN_KEEPALIVE int crtcard_page_asked_for_tone() {
    return web::page_backend::speaker().asked_for_tone() ? 1 : 0;
}

} // extern "C"
