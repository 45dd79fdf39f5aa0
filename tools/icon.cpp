// Makes the program's icon from a card picture that crtcard wrote: the picture, square and
// a whole multiple of the icon's size, is scaled down by averaging each square block of
// pixels, so that every icon pixel is an exact mean of the card pixels it covers and the
// grid and circle stay sharp at every size.
//
//     crtcard_icon CARD.png SIZE ICON.png
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <png.h>

#include "tools/png_reader.h"

namespace {

int fail(const std::string& message) {
    std::fprintf(stderr, "crtcard_icon: %s\n", message.c_str());
    return 1;
}

// Each output pixel is the rounded mean of a factor by factor block of the card's colours.
std::vector<uint8_t> scale_down(const png_reader::DecodedPng& card, int size) {
    const int factor = card.width / size;
    const int count = factor * factor;
    std::vector<uint8_t> rgb(static_cast<size_t>(size) * size * 3);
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
            uint8_t* out = &rgb[(static_cast<size_t>(y) * size + x) * 3];
            for (int c = 0; c < 3; ++c)
                out[c] = static_cast<uint8_t>((sum[c] + count / 2) / count);
        }
    }
    return rgb;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4)
        return fail("usage: crtcard_icon CARD.png SIZE ICON.png");
    const std::optional<png_reader::DecodedPng> card = png_reader::decode_file(argv[1]);
    if (!card)
        return fail(std::string(argv[1]) + " is not an indexed PNG");
    const int size = std::atoi(argv[2]);
    if (size < 1 || card->width != card->height || card->width % size != 0)
        return fail(std::string(argv[1]) + " is not a square whose side is a multiple of " +
                    argv[2]);
    for (const uint8_t pixel : card->pixels)
        if (pixel >= card->palette.size())
            return fail(std::string(argv[1]) + " has a pixel beyond its palette");

    const std::vector<uint8_t> rgb = scale_down(*card, size);
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(size);
    image.height = static_cast<png_uint_32>(size);
    image.format = PNG_FORMAT_RGB;
    // Written to a neighbour first, so that a failed run leaves no half-written icon.
    const std::string partial = std::string(argv[3]) + ".partial";
    if (!png_image_write_to_file(&image, partial.c_str(), 0, rgb.data(), 0, nullptr))
        return fail(std::string("cannot write ") + argv[3] + ": " + image.message);
    if (std::rename(partial.c_str(), argv[3]) != 0)
        return fail(std::string("cannot write ") + argv[3]);
    return 0;
}
