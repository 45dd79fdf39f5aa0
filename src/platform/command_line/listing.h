// --list: every mode that the selection can name, with what the graphics
// library knows of it, for people and for scripts.
#pragma once

#include <string>
#include <vector>

namespace command_line::listing {

// A row of the mode table with its adapter's name, as --list prints them.
struct ListedMode {
    const char* adapter; // "" where no adapter has the mode
    const char* mode;
};

// Every row of the mode table, in its order.
std::vector<ListedMode> listed_modes();

// The header line "adapter\tmode\tnumber\twidth\theight\tcolours\txasp\tyasp", then one line
// for each row of the mode table, in its order. The mode's name and number are the mode
// table's; its adapter is the adapter table's row for the driver whose device mode has that
// name; the size, the colours and the aspect (xasp over yasp) are the device table's.
std::string modes();

} // namespace command_line::listing
