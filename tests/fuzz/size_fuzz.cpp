// Fuzzes the --size option's text: the start-up must take exactly the sizes whose card can be
// drawn truly and refuse every other text with a reason. A size that is taken is then drawn:
// the whole card and the clock's first face, with the program built under clang's integer
// checks (tests/fuzz/CMakeLists.txt), so that a 16-bit value that wraps at a size the limits
// let through ends the run. Drawing is by far the slowest part, so only sizes up to
// max_drawn_pixels are drawn; the limits' own computation is checked at every size.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "card/card.h"
#include "card/geometry.h"
#include "live/clock.h"
#include "main/entry.h"
#include "platform/command_line/options.h"
#include "platform/graphics.h"
#include "platform/raster/devices.h"
#include "platform/run/keyboard.h"
#include "platform/run/time.h"
#include "platform/screen.h"
#include "platform/terminal/headless_display.h"
#include "sizes/size_limits.h"

namespace {

void require(bool condition, const char* what) {
    if (condition)
        return;
    std::fprintf(stderr, "size fuzz: %s\n", what);
    std::abort();
}

// Sizes up to this many pixels are drawn: all the classic modes and the common small screens,
// with the widest and tallest accepted shapes among them.
constexpr int64_t max_drawn_pixels = 1200 * 800;

// Draws the card and the clock at the size, VGA's default mode made that large.
void draw_card_at(int width, int height) {
    raster::use_custom_vga_mode(width, height);
    screen::reset_for_tests();
    terminal::headless::use_offscreen_display();
    terminal::headless::save_picture_to(nullptr);
    registerdrivers();
    int16_t driver = 9;
    int16_t mode = 2;
    initgraph(&driver, &mode, "");
    require(graphresult() == grOk, "an accepted size did not start graphics");
    initgeometry();
    drawcard();
    // One key waiting: the clock draws its first face, takes the key and ends.
    run::keyboard::reset_for_tests();
    const uint16_t enter[] = {0x1C0D};
    run::keyboard::push_scripted(enter);
    require(runclock() == 0, "the clock did not end on its key");
    run::keyboard::reset_for_tests();
    screen::reset_for_tests();
    raster::clear_custom_vga_mode();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    run::time::use_virtual_time();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The value in a buffer that ends at its terminator, as "--size=VALUE" when the first byte
    // is odd and as a word of its own otherwise.
    if (size == 0)
        return 0;
    const bool joined = (data[0] & 1) != 0;
    std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    text = text.substr(0, text.find('\0'));
    std::string word = (joined ? "--size=" : "") + std::string(text);
    std::vector<char> buffer(word.begin(), word.end());
    buffer.push_back('\0');
    buffer.shrink_to_fit();
    char program[] = "crtcard";
    char option[] = "--size";
    std::vector<char*> argv{program};
    if (!joined)
        argv.push_back(option);
    argv.push_back(buffer.data());
    argv.push_back(nullptr);

    command_line::Options options;
    std::string error;
    const command_line::OptionsOutcome outcome =
        command_line::parse_options(static_cast<int>(argv.size() - 1), argv.data(), options, error);
    if (outcome == command_line::OptionsOutcome::run) {
        require(options.size.has_value(), "a size taken but not kept");
        require(options.size->width >= 1 && options.size->height >= 1, "a size below one pixel");
        require(size_limits::accepted(options.size->width, options.size->height),
                "a size taken that the card's limits refuse");
        if (int64_t{options.size->width} * options.size->height <= max_drawn_pixels)
            draw_card_at(options.size->width, options.size->height);
        return 0;
    }
    require(outcome == command_line::OptionsOutcome::usage_error, "a size that asks for help");
    require(error.starts_with("--size "), "a refusal that does not name --size");
    return 0;
}
