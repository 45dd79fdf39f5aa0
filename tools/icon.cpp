// Makes the program's icons. The small ones (16 to 48 pixels) are drawn for their size by the
// window module's own icon code, which the window shows too; the larger ones are the card
// itself, from a card picture that crtcard wrote: the picture, square and a whole multiple of
// the icon's size, is scaled down by averaging each square block of pixels, so that every
// icon pixel is an exact mean of the card pixels it covers and the grid and circle stay sharp.
//
//     crtcard_icon --drawn SIZE ICON.png
//     crtcard_icon CARD.png SIZE ICON.png
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include <png.h>

#include "platform/sdl/icon.h"
#include "tools/png_reader.h"

namespace {

int fail(const std::string& message) {
    std::fprintf(stderr, "crtcard_icon: %s\n", message.c_str());
    return 1;
}

// Each output pixel is the rounded mean of a factor by factor block of the card's colours.
std::vector<raster::Rgb> scale_down(const png_reader::DecodedPng& card, int size) {
    const int factor = card.width / size;
    const int count = factor * factor;
    std::vector<raster::Rgb> rgb(static_cast<size_t>(size) * size);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            int sum[3] = {0, 0, 0};
            for (int dy = 0; dy < factor; ++dy) {
                for (int dx = 0; dx < factor; ++dx) {
                    const raster::Rgb colour =
                        card.palette[card.at(x * factor + dx, y * factor + dy)];
                    sum[0] += colour.r;
                    sum[1] += colour.g;
                    sum[2] += colour.b;
                }
            }
            const auto mean = [&](int c) {
                return static_cast<uint8_t>((sum[c] + count / 2) / count);
            };
            rgb[static_cast<size_t>(y) * size + x] = {mean(0), mean(1), mean(2)};
        }
    }
    return rgb;
}

// The card picture scaled down to size, or the reason it cannot be.
std::vector<raster::Rgb> from_card(const char* path, int size, std::string& error) {
    const std::optional<png_reader::DecodedPng> card = png_reader::decode_file(path);
    if (!card) {
        error = std::string(path) + " is not an indexed PNG";
        return {};
    }
    if (card->width != card->height || card->width % size != 0) {
        error = std::string(path) + " is not a square whose side is a multiple of " +
                std::to_string(size);
        return {};
    }
    for (const uint8_t pixel : card->pixels) {
        if (pixel >= card->palette.size()) {
            error = std::string(path) + " has a pixel beyond its palette";
            return {};
        }
    }
    return scale_down(*card, size);
}

// Written to a neighbour first, so that a failed run leaves no half-written icon.
int write_icon(const std::vector<raster::Rgb>& rgb, int size, const std::string& path) {
    static_assert(sizeof(raster::Rgb) == 3, "the pixels are written as packed RGB");
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(size);
    image.height = static_cast<png_uint_32>(size);
    image.format = PNG_FORMAT_RGB;
    const std::string partial = path + ".partial";
    if (!png_image_write_to_file(&image, partial.c_str(), 0, rgb.data(), 0, nullptr))
        return fail("cannot write " + path + ": " + image.message);
    if (std::rename(partial.c_str(), path.c_str()) != 0)
        return fail("cannot write " + path);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4)
        return fail("usage: crtcard_icon --drawn SIZE ICON.png | crtcard_icon CARD.png SIZE "
                    "ICON.png");
    const int size = std::atoi(argv[2]);
    if (size < 1)
        return fail(std::string("no icon of size ") + argv[2]);
    std::vector<raster::Rgb> rgb;
    if (std::string_view(argv[1]) == "--drawn") {
        rgb = sdl::icon::draw(size);
        if (rgb.empty())
            return fail("the icon is drawn at " + std::to_string(sdl::icon::smallest) + " to " +
                        std::to_string(sdl::icon::largest_drawn) + " pixels, not " + argv[2]);
    } else {
        std::string error;
        rgb = from_card(argv[1], size, error);
        if (rgb.empty())
            return fail(error);
    }
    return write_icon(rgb, size, argv[3]);
}
