// How the window is to be shown, as the options give it and the window module takes it. Both
// sides include this header, so that the options need nothing of the window module.
#pragma once

#include <optional>

#include "platform/raster/rgb.h"

namespace command_line {

// The colour of a two-colour mode's lit pixels.
enum class Phosphor { white, green, amber };

// The lit colour of a two-colour mode's picture: the phosphor's, or nullopt for the mode's own
// white.
std::optional<raster::Rgb> lit_colour(Phosphor phosphor);

struct WindowSettings {
    int scale = 0; // whole-number size of the window; 0 chooses one from the desktop
    bool fullscreen = false;
    int display_index = 0; // counted from 0
    bool aspect = true;    // every mode on a 4:3 area; false: square pixels
    Phosphor phosphor = Phosphor::white;
    bool mute = false;
    // Full screen at the display's own resolution: one card pixel per screen pixel, a mode
    // smaller than the display at the largest whole-number scale that fits, centred on black.
    // Square pixels, no cursor; scale, aspect and fullscreen are not used.
    bool native = false;
};

} // namespace command_line
