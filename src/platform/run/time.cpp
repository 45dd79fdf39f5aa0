#include "platform/run/time.h"

#include <optional>

#include "platform/backend.h"

namespace run::time {

namespace {

bool virtual_time = false;
int64_t virtual_ms = 0;
std::optional<int64_t> clock_start_ms; // the time of day at the run's start, from --clock
int64_t real_start_ms = -1;

constexpr int64_t ms_ns = 1000000;
constexpr int64_t second_ns = 1000 * ms_ns;

int64_t steady_ms() {
    return backend::current().steady_ns() / ms_ns;
}

// The wall clock is read once at start so that the virtual clock can run on from it. The
// instant is turned into a time of day only when one is asked for: that reads the time zone,
// which a run given its clock never needs.
struct StartReading {
    StartReading() : real_start_ns(backend::current().wall_ns()) { real_start_ms = steady_ms(); }
    int64_t real_start_ns;
};
StartReading& start_reading() {
    static StartReading reading;
    return reading;
}

} // namespace

void use_virtual_time() {
    start_reading();
    virtual_time = true;
}
bool is_virtual() {
    return virtual_time;
}

int64_t now_ms() {
    if (virtual_time)
        return virtual_ms;
    start_reading();
    return steady_ms() - real_start_ms;
}

void advance_virtual(int64_t duration_ms) {
    if (virtual_time && duration_ms > 0)
        virtual_ms += duration_ms;
}

void start_clock_at(int seconds_of_day) {
    clock_start_ms = int64_t{seconds_of_day} * 1000;
}

std::chrono::microseconds until_next_second() {
    if (virtual_time)
        return std::chrono::microseconds(0);
    int64_t left_ns = 0;
    if (clock_start_ms) {
        // The time of day runs on with the whole milliseconds of the steady clock.
        start_reading();
        const int64_t now_ns = backend::current().steady_ns();
        const int64_t into_second_ms = (*clock_start_ms + now_ns / ms_ns - real_start_ms) % 1000;
        left_ns = (now_ns / ms_ns + 1000 - into_second_ms) * ms_ns - now_ns;
    } else {
        // The local time's seconds turn with the wall clock's.
        left_ns = second_ns - backend::current().wall_ns() % second_ns;
    }
    // Rounded up: a wait that ended a little early would only find the same second again.
    return std::chrono::microseconds((left_ns + 999) / 1000);
}

TimeOfDay time_of_day() {
    const backend::Backend& clocks = backend::current();
    int64_t ms;
    if (clock_start_ms) {
        ms = *clock_start_ms + now_ms();
    } else if (virtual_time) {
        ms = clocks.local_ms_of_day(start_reading().real_start_ns) + now_ms();
    } else {
        ms = clocks.local_ms_of_day(clocks.wall_ns());
    }
    constexpr int64_t day_ms = 24 * 3600 * 1000;
    ms %= day_ms;
    const int64_t seconds = ms / 1000;
    return TimeOfDay{static_cast<int>(seconds / 3600), static_cast<int>(seconds / 60 % 60),
                     static_cast<int>(seconds % 60), static_cast<int>(ms % 1000 / 10)};
}

} // namespace run::time
