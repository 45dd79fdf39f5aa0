// The page's back end (platform/backend.h): the teletype writes to the page's text screen,
// keys come from the page's own queue, the display is the canvas (page_display.h), the speaker
// plays through the page's audio, and every wait yields to the browser, so that the page stays
// alive while the program waits for a key or a time.
//
// The run's clock is the browser's, less the lateness of its timers: a wait that ends by its
// time counts as exactly as long as it was asked to be, however late the browser woke the
// page (up to a tenth of a second; later than that the clock catches up). So the program's
// delays, and with them the melody's notes, keep their lengths, and the speaker's pieces of
// sound follow one another on that clock without a gap.
#pragma once

#include <cstdint>

#include "platform/web/page_display.h"
#include "platform/web/page_speaker.h"
#include "platform/web/text_screen.h"

namespace web::page_backend {

// Makes the page's back end the run's, with the canvas shown by these settings and sound at
// this sample rate (0: none, as with --mute).
void use(const page_display::Settings& settings, int sample_rate_hz);

TextScreen& console();

// A keystroke into the page's queue, as from the keyboard; the page then wakes the wait.
void push_key(uint16_t code);

const PageSpeaker& speaker();

// At the run's end: the speaker silent, its tail played, the console shown as it stands.
void finish();

} // namespace web::page_backend
