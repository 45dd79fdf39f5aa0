// The PC speaker through SDL audio: a square wave at the frequency that the program last set,
// made in the audio callback. The program's thread only stores the frequency; the callback
// never waits for it, so a tone starts and stops within one callback (480 frames, 10 ms at
// 48 kHz).
#pragma once

#include "platform/sdl/module_interface.h"

namespace sdl::audio {

// Opens the default output device. Without one (or with mute) the speaker stays silent and
// nothing is reported: a card without sound is still a card.
void open(const sdl_module::HostServices& services, bool mute);
void close();

// 0 silences. Safe to call at any time, also before open and after close. A tone after a
// long silence opens the device again.
void set_frequency(int frequency_hz);

// Lets the device go after a while without a tone; called from the program's waits.
void release_when_silent();
// Async-signal-safe: silences the output for good.
void silence();

} // namespace sdl::audio
