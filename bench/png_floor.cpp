// The floor under a whole headless run: a program linked as crtcard is, that only reads the
// card's colour numbers from a raw file (one byte a pixel, as bench/headless_run.sh extracts
// them from crtcard's own PNG) and writes them with crtcard's own encoder and file commit.
// What crtcard takes beyond this is start-up, options, drawing and the melody's bookkeeping.
//   png_floor WIDTH HEIGHT PIXELS.raw OUT.png
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "platform/files/output_file.h"
#include "platform/files/png_writer.h"
#include "platform/raster/devices.h"

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: png_floor WIDTH HEIGHT PIXELS.raw OUT.png\n");
        return 2;
    }
    const raster::DeviceMode* mode = raster::find_mode(6, 1); // IBM8514HI, the benchmark's
    raster::Surface surface;
    surface.resize(std::atoi(argv[1]), std::atoi(argv[2]));
    std::FILE* raw = std::fopen(argv[3], "rb");
    if (mode == nullptr || raw == nullptr ||
        std::fread(surface.pixels.data(), 1, surface.pixels.size(), raw) != surface.pixels.size())
        return 1;
    std::fclose(raw);
    std::string error;
    std::optional<files::OutputFile> out = files::OutputFile::prepare(argv[4], error);
    if (!out)
        return 1;
    const std::vector<uint8_t> bytes =
        files::png::encode(surface, mode->palette, files::png::info_for(*mode));
    return out->commit(bytes, error) ? 0 : 1;
}
