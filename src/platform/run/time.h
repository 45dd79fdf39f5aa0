// The run's own time. Real time follows the back end's steady clock; virtual time, for
// headless runs, moves only when the program waits or polls, so such a run takes
// milliseconds and gives the same result every time.
#pragma once

#include <chrono>
#include <cstdint>

namespace run::time {

void use_virtual_time();
bool is_virtual();

// Milliseconds since the run began.
int64_t now_ms();

// Lets virtual time run on by duration_ms; real time is not touched.
void advance_virtual(int64_t duration_ms);

// The time of day starts at this many seconds after midnight and runs on with the run's time.
void start_clock_at(int seconds_of_day);

// Real time: how long until the second of time_of_day changes next (at most one second).
// Virtual time: zero, as nothing waits in it.
std::chrono::microseconds until_next_second();

struct TimeOfDay {
    int hour, minute, second, hundredths;
};
TimeOfDay time_of_day();

} // namespace run::time
