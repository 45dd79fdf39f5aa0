#include "platform/host/headless_display.h"

#include "platform/host/display.h"
#include "platform/host/output_file.h"
#include "platform/host/png_writer.h"
#include "platform/screen.h"

namespace host::headless {

namespace {

OutputFile* picture_file = nullptr;
bool saved = false;
std::string error_text;

bool open_offscreen(const raster::DeviceMode&) {
    return true;
}

// Leaving graphics mode saves the last picture, whole or not at all.
void close_offscreen() {
    if (picture_file == nullptr || saved)
        return;
    const std::vector<uint8_t> bytes =
        png::encode(screen::surface(), screen::mode().palette, png::info_for(screen::mode()));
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

bool picture_saved() {
    return saved;
}
const std::string& save_error() {
    return error_text;
}

} // namespace host::headless
