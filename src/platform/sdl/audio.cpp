#include "platform/sdl/audio.h"

#include <atomic>
#include <cstdint>
#include <span>

#include <dlfcn.h>

#include <SDL.h>

namespace sdl::audio {

namespace {

constexpr int sample_rate_hz = 48000;
// 480 frames, 10 ms: a change of tone is heard within that, the callback runs often enough
// that a busy desktop does not starve it, and SDL's disk driver (which the tests record
// with) paces itself in whole milliseconds, so its file keeps real time exactly.
constexpr int callback_frames = 480;

// Written by the program's thread (and a signal handler), read by the callback.
std::atomic<int> frequency_hz{0};
std::atomic<bool> silenced{false};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free,
              "the callback and the signal handler need atomics that never lock");

// Owned by the callback alone while the device runs.
struct Generator {
    const sdl_module::HostServices* services = nullptr;
    speaker::SquareWave wave;
    speaker::DcBlocker dc_blocker;
};
Generator generator;
SDL_AudioDeviceID device = 0;
bool subsystem_started = false;

// After this long without a tone the device is let go: its thread would otherwise wake a
// hundred times a second for ever to play silence, and the sound server could not idle. The
// next tone opens it again.
constexpr Uint64 release_after_ms = 2000;
Uint64 silent_since_ms = 0;

void fill(void* user_data, Uint8* stream, int length_bytes) {
    auto& state = *static_cast<Generator*>(user_data);
    const std::span<int16_t> samples(reinterpret_cast<int16_t*>(stream),
                                     static_cast<size_t>(length_bytes) / sizeof(int16_t));
    const int frequency =
        silenced.load(std::memory_order_relaxed) ? 0 : frequency_hz.load(std::memory_order_relaxed);
    // The wave's phase runs on through silences, so back-to-back notes join without a click.
    state.services->generate(state.wave, frequency, sample_rate_hz, speaker::default_amplitude,
                             samples);
    state.services->block_dc(state.dc_blocker, samples);
}

// Opens the output device, with a fresh wave; false when there is none.
bool open_device() {
    generator.wave = {};
    generator.dc_blocker = {};
    SDL_AudioSpec wanted{};
    wanted.freq = sample_rate_hz;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = 1;
    wanted.samples = callback_frames;
    wanted.callback = fill;
    wanted.userdata = &generator;
    // No changes allowed: SDL converts to whatever the device wants, so the callback always
    // makes 16-bit mono samples at our rate.
    device = SDL_OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0);
    if (device == 0)
        return false;
    SDL_PauseAudioDevice(device, 0);
    return true;
}

// ALSA's library reports every device it cannot find on standard error ("ALSA lib ...
// cannot find card '0'"), eight lines on a machine without sound; a missing device only
// means silence here. SDL loads the library by this name, so a handler set in it now holds
// for SDL's use; where there is no ALSA there is nothing to quiet.
void ignore_alsa_error(const char*, int, const char*, int, const char*, ...) {}

void quiet_alsa() {
    using ErrorHandler = void (*)(const char*, int, const char*, int, const char*, ...);
    using SetHandler = int (*)(ErrorHandler);
    static bool done = false;
    if (done)
        return;
    done = true;
    // Kept loaded: SDL holds it for as long as the audio runs.
    void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
    if (alsa == nullptr)
        return;
    if (const auto set_handler =
            reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler")))
        set_handler(ignore_alsa_error);
}

} // namespace

void open(const sdl_module::HostServices& services, bool mute) {
    if (mute || subsystem_started)
        return;
    quiet_alsa();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        return;
    subsystem_started = true;
    generator.services = &services;
    silent_since_ms = SDL_GetTicks64();
    if (!open_device())
        close();
}

void close() {
    if (device != 0)
        SDL_CloseAudioDevice(device);
    device = 0;
    if (subsystem_started)
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    subsystem_started = false;
}

void set_frequency(int frequency) {
    frequency_hz.store(frequency, std::memory_order_relaxed);
    if (frequency == 0) {
        silent_since_ms = SDL_GetTicks64();
    } else if (subsystem_started && device == 0 && !silenced.load(std::memory_order_relaxed)) {
        open_device();
    }
}

void release_when_silent() {
    if (device == 0 || frequency_hz.load(std::memory_order_relaxed) != 0 ||
        SDL_GetTicks64() - silent_since_ms < release_after_ms)
        return;
    SDL_CloseAudioDevice(device);
    device = 0;
}

void silence() {
    silenced.store(true, std::memory_order_relaxed);
    frequency_hz.store(0, std::memory_order_relaxed);
}

} // namespace sdl::audio
