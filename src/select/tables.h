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

// Driver numbers the card tells apart, as drivertable gives them.
constexpr int16_t ibm8514driver = 6;
constexpr int16_t vgadriver = 9;

// The name of the drivertable row for the driver number, or nullptr when no row carries it.
const char* drivername(int16_t driver);

extern const char drivermenu[];
extern const char modemenu[];
