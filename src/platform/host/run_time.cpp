#include "platform/host/run_time.h"

#include <cctype>
#include <cstring>
#include <ctime>

namespace host::run_time {

namespace {

bool virtual_time = false;
int64_t virtual_ms = 0;
std::optional<int64_t> clock_start_ms; // the time of day at the run's start, from --clock
int64_t real_start_ms = -1;

int64_t nanoseconds(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return int64_t{now.tv_sec} * 1000000000 + now.tv_nsec;
}

int64_t monotonic_ms() {
    return nanoseconds(CLOCK_MONOTONIC) / 1000000;
}

timespec real_now() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return now;
}

int64_t local_ms_of_day(const timespec& when) {
    tm local{};
    localtime_r(&when.tv_sec, &local);
    return ((int64_t{local.tm_hour} * 60 + local.tm_min) * 60 + local.tm_sec) * 1000 +
           when.tv_nsec / 1000000;
}

// The real clock is read once at start so that the virtual clock can run on from it. The
// instant is turned into a time of day only when one is asked for: that reads the time zone,
// which a run given its clock never needs.
struct StartReading {
    StartReading() : real_start(real_now()) { real_start_ms = monotonic_ms(); }
    timespec real_start;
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
    return monotonic_ms() - real_start_ms;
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
    constexpr int64_t ms_ns = 1000000;
    int64_t left_ns = 0;
    if (clock_start_ms) {
        // The time of day runs on with the whole milliseconds of the monotonic clock.
        start_reading();
        const int64_t now_ns = nanoseconds(CLOCK_MONOTONIC);
        const int64_t into_second_ms = (*clock_start_ms + now_ns / ms_ns - real_start_ms) % 1000;
        left_ns = (now_ns / ms_ns + 1000 - into_second_ms) * ms_ns - now_ns;
    } else {
        // The local time's seconds turn with the system clock's.
        left_ns = 1000 * ms_ns - nanoseconds(CLOCK_REALTIME) % (1000 * ms_ns);
    }
    // Rounded up: a wait that ended a little early would only find the same second again.
    return std::chrono::microseconds((left_ns + 999) / 1000);
}

TimeOfDay time_of_day() {
    int64_t ms;
    if (clock_start_ms) {
        ms = *clock_start_ms + now_ms();
    } else if (virtual_time) {
        ms = local_ms_of_day(start_reading().real_start) + now_ms();
    } else {
        ms = local_ms_of_day(real_now());
    }
    constexpr int64_t day_ms = 24 * 3600 * 1000;
    ms %= day_ms;
    const int64_t seconds = ms / 1000;
    return TimeOfDay{static_cast<int>(seconds / 3600), static_cast<int>(seconds / 60 % 60),
                     static_cast<int>(seconds % 60), static_cast<int>(ms % 1000 / 10)};
}

std::optional<int> parse_clock(const char* text) {
    if (std::strlen(text) != 8 || text[2] != ':' || text[5] != ':')
        return std::nullopt;
    for (int i : {0, 1, 3, 4, 6, 7})
        if (!std::isdigit(static_cast<unsigned char>(text[i])))
            return std::nullopt;
    auto two = [&](int at) { return (text[at] - '0') * 10 + (text[at + 1] - '0'); };
    const int hour = two(0), minute = two(3), second = two(6);
    if (hour > 23 || minute > 59 || second > 59)
        return std::nullopt;
    return (hour * 60 + minute) * 60 + second;
}

} // namespace host::run_time
