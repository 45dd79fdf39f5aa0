// The offscreen display: graphics mode draws into memory only, and when it ends the last
// picture can be saved as a PNG file.
#pragma once

#include <string>

namespace host {
class OutputFile;
}

namespace host::headless {

void use_offscreen_display();

// The file that receives the picture when graphics mode ends; nullptr for none.
void save_picture_to(OutputFile* file);

// True once a picture was saved; false with a message when saving it failed.
bool picture_saved();
const std::string& save_error();

} // namespace host::headless
