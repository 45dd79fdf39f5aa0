// The picture as an indexed PNG: one palette entry per colour of the device, each pixel's
// value its colour number, and the mode's facts (driver, mode, size, colours and the pixel
// aspect) in the file for anyone who looks at it later; or, for a picture of a whole screen
// (--screen), as an RGB PNG with the same facts.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/raster/devices.h"
#include "platform/raster/surface.h"

namespace files::png {

// What the file says about the picture besides its pixels.
struct PngInfo {
    std::string driver; // the "Driver" text, "VGA (9)"; no chunk when empty
    std::string mode;   // the "Mode" text, "VGAHI (2)"; no chunk when empty
    // A pixel's width over its height is xasp / yasp. They become the pHYs chunk, with unit
    // "unknown": yasp pixels per unit across and xasp pixels per unit down.
    int xasp = raster::aspect_yasp;
    int yasp = raster::aspect_yasp;
    std::string title; // the "Title" text, "Test card, VGA VGAHI"; no chunk when empty
};

// The texts and aspect of a device mode: "VGA (9)", "VGAHI (2)", "Test card, VGA VGAHI" (for
// a VGA mode of the user's size "Test card, VGA 1920x1080"), its xasp over 10000.
PngInfo info_for(const raster::DeviceMode& mode);

// The smallest PNG bit depth whose values reach every colour: 1, 2, 4 or 8.
int bit_depth_for(int colours);

// The PNG file of surface with palette (2 to 256 entries, one per device colour), encoded in
// memory. The bit depth is the smallest that holds the palette; every pixel must be a colour
// number below palette.size(). From 1024x768 up every row has the Up filter and deflate
// runs at level 1, below that no filter at level 6; the rows are deflated in blocks of 256,
// joined into one zlib stream, so the file's bytes depend only on the picture.
// Text chunks: "Software" = "crtcard 1.0.0" (the program's version), "Title", "Driver",
// "Mode", "Size" = "640x480", "Colours" = "16", "Aspect" = "xasp 10000 yasp 10000". An sRGB
// chunk says that the palette's values are sRGB colours, to be shown as they stand (relative
// colorimetric). Nothing in the file depends on when it was made: there is no tIME chunk.
// Returns an empty vector when the picture cannot be encoded (an empty surface, a palette of
// 0 or more than 256 colours, zlib failing).
std::vector<uint8_t> encode(const raster::Surface& surface, std::span<const raster::Rgb> palette,
                            const PngInfo& info);

// The same file with its blocks deflated by deflate_workers threads in all (this one among
// them), whatever the picture's size; encode chooses the number by the size alone. The bytes
// never depend on it. For the tests, which compare the numbers on one picture.
std::vector<uint8_t> encode_with_workers(const raster::Surface& surface,
                                         std::span<const raster::Rgb> palette, const PngInfo& info,
                                         int deflate_workers);

// The file of a picture of width by height RGB pixels (3 bytes each, row after row, sRGB),
// colour type 2 at 8 bits, deflated as encode does, with the same text chunks but Colours;
// info's aspect is the picture's pixels'. Empty when it cannot be encoded.
std::vector<uint8_t> encode_rgb(int width, int height, std::span<const uint8_t> rgb,
                                const PngInfo& info);

} // namespace files::png
