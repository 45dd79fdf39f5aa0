// What the page's C++ asks of its JavaScript: wait for a key or a time, put pixels on the
// canvas, switch between the console and the canvas, play a piece of sound. Nothing else of
// the run is in JavaScript; these calls only hand things across.
#pragma once

#include "platform/scaling/layout.h"
#include "platform/scaling/sharp.h"
#include "platform/web/page_speaker.h"

namespace web::bridge {

// Yields to the browser until a key arrives (the page wakes the wait) or timeout_ms pass
// (negative: no time limit). text_key: the program waits for a key in text mode, where a touch
// screen shows keys of its own.
void wait(int timeout_ms, bool text_key);

// Puts pixels on the canvas at `at`: at.width by at.height of them, row after row.
void put(const scaling::Rgba* pixels, scaling::Rect at);

// The rectangle of the canvas is shown as the picture now is (after one put or several);
// whole: it is the whole picture.
void shown(scaling::Rect rect, bool whole);

// Graphics mode starts (the canvas shows) or ends (the console shows again).
void graphics(bool on);

// The console's text changed.
void console_changed();

// Schedules a piece of sound at its frame.
void play(const SoundPiece& piece);

// The sample rate of the page's audio output; 0 when the run has none (muted, or the browser
// gives none).
int sample_rate_hz();

} // namespace web::bridge
