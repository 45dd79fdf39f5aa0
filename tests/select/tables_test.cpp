// The selection's tables against the graphics library's device table: every adapter and mode
// that can be named or picked from a menu is a mode the library can start, and the library has
// no mode that the selection cannot name.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/raster/devices.h"
#include "select/tables.h"

namespace {

// The driver that carries the device mode of this name, or 0.
int16_t driver_of(const char* mode_name) {
    for (const raster::DeviceMode& mode : raster::all_modes())
        if (std::string(mode.mode_name) == mode_name)
            return mode.driver;
    return 0;
}

TEST(Tables, EveryModeRowIsADeviceModeOfAnAdapterInTheDriverTable) {
    for (const moderow& row : modetable) {
        const int16_t driver = driver_of(row.name);
        ASSERT_NE(driver, 0) << row.name << " is no device mode";
        const raster::DeviceMode* mode = raster::find_mode(driver, row.mode);
        ASSERT_NE(mode, nullptr) << row.name;
        EXPECT_STREQ(mode->mode_name, row.name) << "driver " << driver << " mode " << row.mode;
        EXPECT_NE(drivername(driver), nullptr)
            << row.name << ": no adapter row for driver " << driver;
    }
}

TEST(Tables, EveryAdapterRowStartsADeviceModeOfItsOwnName) {
    for (const driverrow& row : drivertable) {
        const raster::DeviceMode* mode = raster::find_mode(row.driver, row.defmode);
        ASSERT_NE(mode, nullptr) << row.name;
        EXPECT_STREQ(mode->driver_name, row.name);
        EXPECT_STREQ(drivername(row.driver), row.name);
    }
}

TEST(Tables, EveryDeviceModeCanBeNamed) {
    std::set<std::string> names;
    for (const moderow& row : modetable)
        names.insert(row.name);
    EXPECT_EQ(names.size(), static_cast<size_t>(modecount)) << "a mode name twice";
    for (const raster::DeviceMode& mode : raster::all_modes())
        EXPECT_EQ(names.count(mode.mode_name), 1u) << mode.mode_name;
    EXPECT_EQ(raster::all_modes().size(), static_cast<size_t>(modecount));
}

} // namespace
