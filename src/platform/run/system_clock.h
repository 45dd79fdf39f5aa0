// The system's clocks and sleep, through the C library (clock_gettime, localtime_r,
// nanosleep): what a back end on a POSIX system, a browser's included, gives a run for its time.
#pragma once

#include <chrono>
#include <cstdint>

namespace run::system_clock {

// CLOCK_MONOTONIC and CLOCK_REALTIME in nanoseconds.
int64_t steady_ns();
int64_t wall_ns();

// The local time of day at wall_ns (nanoseconds since the epoch), in milliseconds after
// midnight. Reads the time zone.
int64_t local_ms_of_day(int64_t wall_ns);

// Sleeps this long, or longer.
void sleep(std::chrono::microseconds duration);

} // namespace run::system_clock
