// The offscreen display: graphics mode draws into memory only, and when it ends the last
// picture can be saved as a PNG file, of the mode's own pixels or of a whole screen.
#pragma once

#include <optional>
#include <string>

#include "platform/raster/devices.h"
#include "platform/scaling/layout.h"

namespace files {
class OutputFile;
}

namespace terminal::headless {

// Makes the terminal's back end with the offscreen display the run's back end.
void use_offscreen_display();

// The file that receives the picture when graphics mode ends; nullptr for none.
void save_picture_to(files::OutputFile* file);

// The lit colour of a two-colour mode in the saved picture's palette, as a monochrome
// monitor's phosphor shows it; nullopt keeps the mode's own white.
void use_lit_colour(std::optional<raster::Rgb> lit);

// The saved picture is that of a whole screen of this size (--screen): the mode placed and
// scaled as the window places and scales it, by the sharp scaler, in RGB. nullopt saves the
// mode's own pixels.
void use_screen(std::optional<scaling::Size> screen, scaling::Showing showing);

// True once a picture was saved; false with a message when saving it failed.
bool picture_saved();
const std::string& save_error();

} // namespace terminal::headless
