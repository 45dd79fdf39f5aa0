// Part of the command line, which sits above the program and the platform alike: it reads the
// selection's tables beside the graphics library's device table, so that the listing can
// never disagree with either.
#include "platform/command_line/listing.h"

#include <string_view>

#include "platform/raster/devices.h"
#include "select/tables.h"

namespace command_line::listing {

namespace {

const raster::DeviceMode* device_mode_named(std::string_view name) {
    for (const raster::DeviceMode& mode : raster::all_modes())
        if (name == mode.mode_name)
            return &mode;
    return nullptr;
}

const char* adapter_of(int16_t driver) {
    for (const driverrow& row : drivertable)
        if (row.driver == driver)
            return row.name;
    return "";
}

void add_field(std::string& line, const std::string& field, bool last = false) {
    line += field;
    line += last ? '\n' : '\t';
}

} // namespace

std::vector<ListedMode> listed_modes() {
    std::vector<ListedMode> listed;
    for (const moderow& row : modetable) {
        const raster::DeviceMode* mode = device_mode_named(row.name);
        listed.push_back({mode != nullptr ? adapter_of(mode->driver) : "", row.name});
    }
    return listed;
}

std::string modes() {
    std::string text = "adapter\tmode\tnumber\twidth\theight\tcolours\txasp\tyasp\n";
    for (const moderow& row : modetable) {
        const raster::DeviceMode* mode = device_mode_named(row.name);
        // Every row of the mode table is a device mode; a table that lost one would show it
        // with its adapter and facts missing rather than leave the row out.
        add_field(text, mode != nullptr ? adapter_of(mode->driver) : "");
        add_field(text, row.name);
        add_field(text, std::to_string(row.mode));
        add_field(text, mode != nullptr ? std::to_string(mode->width) : "");
        add_field(text, mode != nullptr ? std::to_string(mode->height) : "");
        add_field(text, mode != nullptr ? std::to_string(mode->colours) : "");
        add_field(text, mode != nullptr ? std::to_string(mode->xasp) : "");
        add_field(text, std::to_string(raster::aspect_yasp), true);
    }
    return text;
}

} // namespace command_line::listing
