/*
 * Reads the monotonic and wall clocks as 64-bit nanosecond counts, turns a wall reading into the
 * local time of day, and sleeps.
 */
#include "platform/run/system_clock.h"

#include <ctime>
#include <thread>

namespace run::system_clock {

namespace {

int64_t nanoseconds(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return int64_t{now.tv_sec} * 1000000000 + now.tv_nsec;
}

} // namespace

int64_t steady_ns() {
    return nanoseconds(CLOCK_MONOTONIC);
}

int64_t wall_ns() {
    return nanoseconds(CLOCK_REALTIME);
}

int64_t local_ms_of_day(int64_t wall_ns) {
    const time_t seconds = static_cast<time_t>(wall_ns / 1000000000);
    tm local{};
    localtime_r(&seconds, &local);
    // The milliseconds come from wall_ns itself, as tm stops at whole seconds: 01:02:03 local and
    // 456789000 ns give 3723456.
    return ((int64_t{local.tm_hour} * 60 + local.tm_min) * 60 + local.tm_sec) * 1000 +
           wall_ns % 1000000000 / 1000000;
}

void sleep(std::chrono::microseconds duration) {
    std::this_thread::sleep_for(duration);
}

} // namespace run::system_clock
