/*
 * Supplies a display back end whose only work comes at close, when the surface is encoded as PNG
 * and committed to the chosen file. The file and lit colour must therefore be set before graphics
 * mode ends.
 */
#include "platform/host/headless_display.h"

#include <vector>

#include "platform/host/display.h"
#include "platform/host/output_file.h"
#include "platform/host/png_writer.h"
#include "platform/screen.h"

namespace host::headless {

namespace {

OutputFile* picture_file = nullptr;
std::optional<raster::Rgb> lit_colour;
bool saved = false;
std::string error_text;

bool open_offscreen(const raster::DeviceMode&) {
    return true;
}

// Leaving graphics mode saves the last picture, whole or not at all.
void close_offscreen() {
    // A failed commit leaves saved false, so a later close tries again; after a success, closes
    // write nothing until save_picture_to resets it.
    if (picture_file == nullptr || saved)
        return;
    const raster::DeviceMode& mode = screen::mode();
    std::vector<raster::Rgb> palette(mode.palette.begin(), mode.palette.end());
    // Only entry 1 changes, and in a copy, so the mode keeps its own palette.
    if (mode.colours == 2 && lit_colour && palette.size() == 2)
        palette[1] = *lit_colour;
    const std::vector<uint8_t> bytes = png::encode(screen::surface(), palette, png::info_for(mode));
    saved = picture_file->commit(bytes, error_text);
}

const display::Backend offscreen{"offscreen", open_offscreen, nullptr, nullptr, close_offscreen};

} // namespace

void use_offscreen_display() {
    display::select(&offscreen);
}

void save_picture_to(OutputFile* file) {
    picture_file = file;
    saved = false;
    error_text.clear();
}

void use_lit_colour(std::optional<raster::Rgb> lit) {
    lit_colour = lit;
}

bool picture_saved() {
    return saved;
}
const std::string& save_error() {
    return error_text;
}

} // namespace host::headless
