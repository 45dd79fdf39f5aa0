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

int64_t monotonic_ms() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t{now.tv_sec} * 1000 + now.tv_nsec / 1000000;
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
