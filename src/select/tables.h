// The adapters and modes that can be named on the command line or picked from the menus.
#pragma once

#include <cstdint>

struct driverrow {
    const char* name;
    int16_t driver;
    int16_t defmode; // the mode used when the adapter is chosen without one
};

struct moderow {
    const char* name;
    int16_t mode;
};

constexpr int16_t drivercount = 10;
constexpr int16_t modecount = 29;

extern const driverrow drivertable[drivercount];
extern const moderow modetable[modecount];

extern const char drivermenu[];
extern const char modemenu[];
