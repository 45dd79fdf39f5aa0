/*
 * Lets graphics mode run without showing anything: drawing stays in the shared surface, and
 * closing the display encodes that surface as PNG and commits it to a file. The setters only store
 * choices in the variables below, which are read at closing, so they must be called before
 * graphics mode ends. With a screen size set, the picture is scaled and written as RGB; without
 * one, the mode's own pixels go out with a palette.
 */
#include "platform/terminal/headless_display.h"

#include <vector>

#include "platform/backend.h"
#include "platform/files/output_file.h"
#include "platform/files/png_writer.h"
#include "platform/scaling/sharp.h"
#include "platform/screen.h"
#include "platform/terminal/terminal_backend.h"

namespace terminal::headless {

namespace {

// Borrowed, never freed here: the file must outlive the closing of the display.
files::OutputFile* picture_file = nullptr;
std::optional<raster::Rgb> lit_colour;
std::optional<scaling::Size> screen_size;
scaling::Showing screen_showing;
// Set only by a successful commit, so a second close writes nothing, while a close after a failure
// tries again.
bool saved = false;
std::string error_text;

bool open_offscreen(const raster::DeviceMode&) {
    return true;
}

// The picture of a whole screen as the file's RGB bytes.
std::vector<uint8_t> screen_picture(const raster::DeviceMode& mode, scaling::Size size) {
    const raster::Surface& surface = screen::surface();
    const std::array<scaling::Rgba, 256> colours =
        scaling::colour_table(mode.palette, mode.colours, lit_colour);
    scaling::SharpScaler scaler;
    scaler.place(mode.width, mode.height, size,
                 scaling::picture_area(size, mode.width, mode.height, mode.xasp,
                                       raster::aspect_yasp, screen_showing));
    std::vector<scaling::Rgba> pixels(static_cast<size_t>(size.width) * size.height);
    scaler.scale({surface.pixels.data(), surface.width, surface.height, colours.data()},
                 pixels.data());
    std::vector<uint8_t> rgb(pixels.size() * 3);
    for (size_t i = 0; i < pixels.size(); ++i) {
        // Takes the colour from the bytes as they lie in memory, so Rgba must begin with red,
        // green and blue; what follows them is dropped. Pixel 2 fills rgb[6] to rgb[8].
        const auto* bytes = reinterpret_cast<const uint8_t*>(&pixels[i]);
        rgb[i * 3] = bytes[0];
        rgb[i * 3 + 1] = bytes[1];
        rgb[i * 3 + 2] = bytes[2];
    }
    return rgb;
}

std::vector<uint8_t> picture_file_bytes() {
    const raster::DeviceMode& mode = screen::mode();
    files::png::PngInfo info = files::png::info_for(mode);
    if (!screen_size) {
        std::vector<raster::Rgb> palette(mode.palette.begin(), mode.palette.end());
        // Only entry 1 is replaced, in a copy, so the mode's own palette keeps its white.
        if (mode.colours == 2 && lit_colour && palette.size() == 2)
            palette[1] = *lit_colour;
        return files::png::encode(screen::surface(), palette, info);
    }
    // A screen's pixels are square.
    info.title += " on a " + std::to_string(screen_size->width) + "x" +
                  std::to_string(screen_size->height) + " screen";
    info.xasp = info.yasp;
    return files::png::encode_rgb(screen_size->width, screen_size->height,
                                  screen_picture(mode, *screen_size), info);
}

// Leaving graphics mode saves the last picture, whole or not at all.
void close_offscreen() {
    if (picture_file == nullptr || saved)
        return;
    saved = picture_file->commit(picture_file_bytes(), error_text);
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

// Clearing the result makes a new file, or the same one given again, eligible for saving at the
// next close.
void save_picture_to(files::OutputFile* file) {
    picture_file = file;
    saved = false;
    error_text.clear();
}

void use_lit_colour(std::optional<raster::Rgb> lit) {
    lit_colour = lit;
}

void use_screen(std::optional<scaling::Size> screen, scaling::Showing showing) {
    screen_size = screen;
    screen_showing = showing;
}

bool picture_saved() {
    return saved;
}
const std::string& save_error() {
    return error_text;
}

} // namespace terminal::headless
