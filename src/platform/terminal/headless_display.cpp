#include "platform/terminal/headless_display.h"

#include <vector>

#include "platform/backend.h"
#include "platform/files/output_file.h"
#include "platform/files/png_writer.h"
#include "platform/screen.h"
#include "platform/terminal/terminal_backend.h"

namespace terminal::headless {

namespace {

files::OutputFile* picture_file = nullptr;
std::optional<raster::Rgb> lit_colour;
bool saved = false;
std::string error_text;

bool open_offscreen(const raster::DeviceMode&) {
    return true;
}

// Leaving graphics mode saves the last picture, whole or not at all.
void close_offscreen() {
    if (picture_file == nullptr || saved)
        return;
    const raster::DeviceMode& mode = screen::mode();
    std::vector<raster::Rgb> palette(mode.palette.begin(), mode.palette.end());
    if (mode.colours == 2 && lit_colour && palette.size() == 2)
        palette[1] = *lit_colour;
    const std::vector<uint8_t> bytes =
        files::png::encode(screen::surface(), palette, files::png::info_for(mode));
    saved = picture_file->commit(bytes, error_text);
}

const backend::Display offscreen{
    .name = "offscreen",
    .open = open_offscreen,
    .present = nullptr,
    .wait_for_key = nullptr,
    .closed = nullptr,
    .set_frequency = nullptr,
    .close = close_offscreen,
};

} // namespace

void use_offscreen_display() {
    backend::use(backend_with(&offscreen));
}

void save_picture_to(files::OutputFile* file) {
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

} // namespace terminal::headless
