/*
 * Works on the graphics library's global state, so each start first resets the screen and the
 * keyboard left by an earlier test. The offscreen display and the drivers must be set up before
 * initgraph enters the mode, and the card's geometry follows only a result of 0.
 */
#include "support/graphics_fixture.h"

#include "card/geometry.h"
#include "main/entry.h"
#include "platform/graphics.h"
#include "platform/run/keyboard.h"
#include "platform/screen.h"
#include "platform/terminal/headless_display.h"

namespace test_support {

int16_t start_graphics_only(int16_t driver, int16_t mode) {
    screen::reset_for_tests();
    run::keyboard::reset_for_tests();
    terminal::headless::use_offscreen_display();
    terminal::headless::save_picture_to(nullptr);
    registerdrivers();
    graphdriver = driver;
    graphmode = mode;
    initgraph(&graphdriver, &graphmode, "");
    return graphresult();
}

int16_t start_graphics(int16_t driver, int16_t mode) {
    const int16_t result = start_graphics_only(driver, mode);
    if (result == 0)
        initgeometry();
    return result;
}

const raster::Surface& pixels() {
    return screen::surface();
}

void stop_graphics() {
    screen::reset_for_tests();
}

} // namespace test_support
