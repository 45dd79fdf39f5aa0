// Sections:
//   clock    - the run's clock, the browser's less its timers' lateness
//   sound    - the speaker's pieces on that clock
//   waits    - yielding to the browser for a time or a key
//   table    - the back end's table
#include "platform/web/page_backend.h"

#include <algorithm>
#include <chrono>
#include <deque>
#include <optional>

#include "platform/backend.h"
#include "platform/run/system_clock.h"
#include "platform/screen.h"
#include "platform/web/page_bridge.h"

namespace web::page_backend {

namespace {

constexpr int64_t ms_ns = 1000000;
// The most the browser's lateness is forgiven; beyond it the run's clock catches up.
constexpr int64_t longest_lateness_ns = 100 * ms_ns;
// The speaker's clock runs on from the end of its last piece while the program keeps up with
// it; a program that fell further behind starts anew at the present, since a gap cannot be
// played in the past.
constexpr int64_t speaker_slack_ms = 100;
// A wait for a key with no time limit looks up at least this often.
constexpr int longest_wait_ms = 1000;

std::deque<uint16_t> keys;
TextScreen text_screen;
uint64_t shown_console_changes = 0;
PageSpeaker page_speaker;
int64_t speaker_clock_ms = 0; // where the next piece of sound begins

// ---- clock ----

int64_t lateness_ns = 0; // how much the run's clock is behind the browser's

int64_t steady_ns() {
    return run::system_clock::steady_ns() - lateness_ns;
}

int64_t now_ms() {
    return steady_ns() / ms_ns;
}

// ---- sound ----

// The run's time at which a change of tone takes effect now: where the last piece ended while
// the speaker sounds on and the program keeps up with it, else the present.
int64_t speaker_now() {
    const int64_t now = now_ms();
    if (!page_speaker.sounding() || now - speaker_clock_ms > speaker_slack_ms)
        speaker_clock_ms = now;
    return speaker_clock_ms;
}

// The speaker's sound from its clock up to until_ms, handed to the page to play.
void play_until(int64_t until_ms) {
    const int64_t from = speaker_now();
    if (until_ms <= from)
        return;
    if (page_speaker.sounding())
        bridge::play(page_speaker.render(from, until_ms));
    speaker_clock_ms = until_ms;
}

void set_frequency(int frequency_hz) {
    speaker_now();
    page_speaker.set_frequency(frequency_hz);
}

// ---- waits ----

void show_console() {
    if (text_screen.changes() == shown_console_changes)
        return;
    shown_console_changes = text_screen.changes();
    bridge::console_changed();
}

// Yields to the browser for duration_ns, or until a key comes where keys end the wait. The
// speaker sounds on meanwhile. A wait that ran its time took exactly that time on the run's
// clock.
void wait(int64_t duration_ns, bool keys_end_it) {
    show_console();
    const int64_t start_ns = steady_ns();
    const int64_t until_ns = start_ns + std::max<int64_t>(duration_ns, 0);
    play_until((until_ns + ms_ns - 1) / ms_ns);
    for (;;) {
        const int64_t left_ns = until_ns - steady_ns();
        if (left_ns <= 0 || (keys_end_it && !keys.empty()))
            break;
        bridge::wait(static_cast<int>((left_ns + ms_ns - 1) / ms_ns), !screen::active());
    }
    if (keys_end_it && !keys.empty())
        return;
    const int64_t late_ns = steady_ns() - until_ns;
    lateness_ns = late_ns <= longest_lateness_ns ? lateness_ns + late_ns : 0;
}

std::optional<uint16_t> take_key() {
    if (keys.empty())
        return std::nullopt;
    const uint16_t code = keys.front();
    keys.pop_front();
    return code;
}

// A key from the queue, waiting up to timeout_ns for one (negative: until one comes).
std::optional<uint16_t> key_within(int64_t timeout_ns) {
    if (timeout_ns < 0) {
        while (keys.empty())
            wait(int64_t{longest_wait_ms} * ms_ns, true);
    } else if (keys.empty() && timeout_ns > 0) {
        wait(timeout_ns, true);
    }
    return take_key();
}

// ---- table ----

void write_console(uint8_t byte) {
    text_screen.teletype(byte);
}

std::optional<uint16_t> read_key(int timeout_ms) {
    return key_within(timeout_ms < 0 ? -1 : int64_t{timeout_ms} * ms_ns);
}

std::optional<uint16_t> display_key(std::chrono::microseconds timeout) {
    return key_within(std::max<int64_t>(timeout.count(), 0) * 1000);
}

bool yes() {
    return true;
}

bool no() {
    return false;
}

void sleep(std::chrono::microseconds duration) {
    wait(duration.count() * 1000, false);
}

void present() {
    show_console();
    page_display::present();
}

const backend::Display page_display_table{
    .name = "page",
    .open = page_display::open,
    .present = present,
    .wait_for_key = display_key,
    .closed = nullptr,
    .set_frequency = set_frequency,
    .close = page_display::close,
};

const backend::Backend page_table{
    .name = "page",
    .write_console = write_console,
    .read_key = read_key,
    .keys_typed = yes,
    .keys_ended = no,
    .display = &page_display_table,
    .steady_ns = steady_ns,
    .wall_ns = run::system_clock::wall_ns,
    .local_ms_of_day = run::system_clock::local_ms_of_day,
    .sleep = sleep,
};

} // namespace

void use(const page_display::Settings& settings, int sample_rate_hz) {
    page_display::use(settings);
    page_speaker = PageSpeaker(sample_rate_hz);
    speaker_clock_ms = now_ms();
    backend::use(page_table);
}

TextScreen& console() {
    return text_screen;
}

void push_key(uint16_t code) {
    keys.push_back(code);
}

const PageSpeaker& speaker() {
    return page_speaker;
}

void finish() {
    page_speaker.set_frequency(0);
    play_until(speaker_now() + PageSpeaker::tail_ms);
    show_console();
}

} // namespace web::page_backend
