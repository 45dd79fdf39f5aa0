// The run's time: how long the clock's poll may wait for the time of day's next second.
#include "platform/run/time.h"

#include <thread>

#include <gtest/gtest.h>

namespace {

int seconds_of(const run::time::TimeOfDay& time) {
    return (time.hour * 60 + time.minute) * 60 + time.second;
}

// A sleep never ends early, so after the wait the time of day has turned, however loaded
// the machine; and the wait is never longer than a second.
void expect_wait_ends_in_the_next_second(const char* clock) {
    for (int attempt = 0; attempt < 3; ++attempt) {
        const int before = seconds_of(run::time::time_of_day());
        const std::chrono::microseconds wait = run::time::until_next_second();
        EXPECT_GT(wait.count(), 0) << clock;
        EXPECT_LE(wait.count(), 1000000) << clock;
        std::this_thread::sleep_for(wait);
        EXPECT_NE(seconds_of(run::time::time_of_day()), before) << clock;
    }
}

TEST(RunTime, UntilNextSecondReachesTheTimeOfDaysNextSecond) {
    expect_wait_ends_in_the_next_second("system clock");
    // --clock: the time of day runs on from its own start, not on the system clock's seconds.
    run::time::start_clock_at(12 * 3600 + 59);
    std::this_thread::sleep_for(std::chrono::milliseconds(321));
    expect_wait_ends_in_the_next_second("--clock");
}

} // namespace
