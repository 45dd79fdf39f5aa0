/*
 * Turns the phosphor choice into a palette colour for lit pixels, with white giving no colour at
 * all.
 */
#include "platform/command_line/window_settings.h"

#include "platform/raster/palettes.h"

namespace command_line {

std::optional<raster::Rgb> lit_colour(Phosphor phosphor) {
    switch (phosphor) {
    case Phosphor::green:
        return raster::palettes::green_phosphor;
    case Phosphor::amber:
        return raster::palettes::amber_phosphor;
    case Phosphor::white:
        break;
    }
    // Reached by white and by any value outside the enumerators, so both keep the mode's own
    // white.
    return std::nullopt;
}

} // namespace command_line
