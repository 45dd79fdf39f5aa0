// --list: every mode that the selection can name, with what the graphics
// library knows of it, for people and for scripts.
#pragma once

#include <string>

namespace command_line::listing {

// The header line "adapter\tmode\tnumber\twidth\theight\tcolours\txasp\tyasp", then one line
// for each row of the mode table, in its order. The mode's name and number are the mode
// table's; its adapter is the adapter table's row for the driver whose device mode has that
// name; the size, the colours and the aspect (xasp over yasp) are the device table's.
std::string modes();

} // namespace command_line::listing
