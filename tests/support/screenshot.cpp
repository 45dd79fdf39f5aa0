/*
 * Turns a PPM file or a live X window into the same Picture: red, green and blue bytes per pixel,
 * rows from the top. read_ppm loads the file through read_file and parses its header as text,
 * while capture_window fetches one XImage and passes each pixel through channel. Both return
 * nullopt rather than a partly filled picture.
 */
#include "support/screenshot.h"

#include <fstream>
#include <iterator>
#include <sstream>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace test_support {

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::optional<Picture> read_ppm(const std::string& path) {
    const std::string text = read_file(path);
    std::istringstream in(text);
    std::string magic;
    int width = 0, height = 0, maximum = 0;
    in >> magic >> width >> height >> maximum;
    // A number that fails to parse, as at a # comment in the header, leaves a zero here and is
    // rejected.
    if (magic != "P6" || width <= 0 || height <= 0 || maximum != 255)
        return std::nullopt;
    // The stream stops right behind the 255, and one whitespace byte separates it from the pixels:
    // for "P6\n2 1\n255\n" the offset is 10 + 1 = 11.
    const size_t offset = static_cast<size_t>(in.tellg()) + 1;
    const size_t size = static_cast<size_t>(width) * height * 3;
    if (text.size() < offset + size)
        return std::nullopt;
    Picture picture{width, height, {}};
    picture.bytes.assign(text.begin() + static_cast<std::ptrdiff_t>(offset),
                         text.begin() + static_cast<std::ptrdiff_t>(offset + size));
    return picture;
}

namespace {

// The bits of one colour channel in a pixel value, as 8 bits.
int channel(unsigned long pixel, unsigned long mask) {
    if (mask == 0)
        return 0;
    int shift = 0;
    while ((mask >> shift & 1) == 0)
        ++shift;
    const unsigned long maximum = mask >> shift;
    // Scales the field to 0..255, rounding down: mask 0xF800 gives shift 11 and maximum 31, so a
    // field of 16 becomes 16 * 255 / 31 = 131.
    return static_cast<int>(((pixel & mask) >> shift) * 255 / maximum);
}

} // namespace

std::optional<Picture> capture_window(const std::string& display, const std::string& window) {
    Display* x = XOpenDisplay(display.c_str());
    if (x == nullptr)
        return std::nullopt;
    std::optional<Picture> picture;
    const Window id = std::stoul(window);
    XWindowAttributes attributes{};
    // Errors (a window already gone) are reported through the return value, not by ending the
    // test process as Xlib's default handler would.
    const auto previous = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    if (XGetWindowAttributes(x, id, &attributes) != 0 && attributes.width > 0 &&
        attributes.height > 0) {
        if (XImage* image =
                XGetImage(x, id, 0, 0, static_cast<unsigned>(attributes.width),
                          static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap)) {
            picture = Picture{image->width, image->height, {}};
            picture->bytes.reserve(static_cast<size_t>(image->width) * image->height * 3);
            for (int y = 0; y < image->height; ++y) {
                for (int x_at = 0; x_at < image->width; ++x_at) {
                    const unsigned long pixel = XGetPixel(image, x_at, y);
                    for (const unsigned long mask :
                         {image->red_mask, image->green_mask, image->blue_mask})
                        picture->bytes.push_back(static_cast<uint8_t>(channel(pixel, mask)));
                }
            }
            XDestroyImage(image);
        }
    }
    // Pending errors must arrive while the quiet handler is still installed, since the handler is
    // process-wide and the previous one returns next.
    XSync(x, False);
    XSetErrorHandler(previous);
    XCloseDisplay(x);
    return picture;
}

} // namespace test_support
