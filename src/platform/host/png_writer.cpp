#include "platform/host/png_writer.h"

#include <csetjmp>
#include <png.h>

namespace host::png {

namespace {

constexpr int zlib_level = 6;
// Fewer, larger pieces reach the memory writer; the whole file is usually a few of them.
constexpr size_t compression_buffer_bytes = 64 * 1024;

// Everything the libpng calls need, built before them so that an error's long jump back to
// the setjmp point skips no object with a destructor.
struct EncodeJob {
    const raster::Surface* surface;
    int bit_depth;
    std::vector<png_color> palette;
    std::vector<std::string> text_keys;
    std::vector<std::string> text_values;
    std::vector<png_text> texts;
    std::vector<uint8_t> packed_row;
    int xasp;
    int yasp;
    std::vector<uint8_t> out;
};

void write_bytes(png_structp png, png_bytep data, size_t length) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

void flush_nothing(png_structp) {}

[[noreturn]] void on_error(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}

void on_warning(png_structp, png_const_charp) {}

// Packs one row of colour numbers, 8 / depth to a byte, the leftmost pixel in the highest
// bits; the last byte's unused low bits stay zero.
template <int depth> void pack_row(const uint8_t* pixels, int width, uint8_t* packed) {
    constexpr int per_byte = 8 / depth;
    constexpr unsigned mask = (1u << depth) - 1;
    const int whole_bytes = width / per_byte;
    for (int byte = 0; byte < whole_bytes; ++byte) {
        unsigned value = 0;
        for (int i = 0; i < per_byte; ++i)
            value = (value << depth) | (pixels[i] & mask);
        packed[byte] = static_cast<uint8_t>(value);
        pixels += per_byte;
    }
    const int left = width - whole_bytes * per_byte;
    if (left > 0) {
        unsigned value = 0;
        for (int i = 0; i < left; ++i)
            value = (value << depth) | (pixels[i] & mask);
        packed[whole_bytes] = static_cast<uint8_t>(value << (depth * (per_byte - left)));
    }
}

const uint8_t* row_for_file(EncodeJob& job, int y) {
    const raster::Surface& surface = *job.surface;
    const uint8_t* pixels = surface.row(y);
    switch (job.bit_depth) {
    case 1:
        pack_row<1>(pixels, surface.width, job.packed_row.data());
        break;
    case 2:
        pack_row<2>(pixels, surface.width, job.packed_row.data());
        break;
    case 4:
        pack_row<4>(pixels, surface.width, job.packed_row.data());
        break;
    default:
        return pixels;
    }
    return job.packed_row.data();
}

bool run_libpng(EncodeJob& job) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, on_error, on_warning);
    if (png == nullptr)
        return false;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }

    png_set_write_fn(png, &job.out, write_bytes, flush_nothing);
    png_set_compression_level(png, zlib_level);
    png_set_compression_buffer_size(png, compression_buffer_bytes);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);

    const raster::Surface& surface = *job.surface;
    png_set_IHDR(png, info, static_cast<png_uint_32>(surface.width),
                 static_cast<png_uint_32>(surface.height), job.bit_depth, PNG_COLOR_TYPE_PALETTE,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_PLTE(png, info, job.palette.data(), static_cast<int>(job.palette.size()));
    // The palette holds the adapters' colours as sRGB values; a test card wants them shown
    // as they are rather than remapped for appearance.
    png_set_sRGB(png, info, PNG_sRGB_INTENT_RELATIVE);
    png_set_pHYs(png, info, static_cast<png_uint_32>(job.yasp), static_cast<png_uint_32>(job.xasp),
                 PNG_RESOLUTION_UNKNOWN);
    png_set_text(png, info, job.texts.data(), static_cast<int>(job.texts.size()));
    png_write_info(png, info);
    for (int y = 0; y < surface.height; ++y)
        png_write_row(png, row_for_file(job, y));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

} // namespace

PngInfo info_for(const raster::DeviceMode& mode) {
    PngInfo info;
    info.driver = std::string(mode.driver_name) + " (" + std::to_string(mode.driver) + ")";
    info.mode = std::string(mode.mode_name) + " (" + std::to_string(mode.mode) + ")";
    // A VGA mode of the user's size is named "VGA 1920x1080" already.
    const std::string adapter = std::string(mode.driver_name) + " ";
    const std::string mode_name = mode.mode_name;
    info.title = "Test card, " + (mode_name.starts_with(adapter) ? mode_name : adapter + mode_name);
    info.xasp = mode.xasp;
    info.yasp = raster::aspect_yasp;
    return info;
}

int bit_depth_for(int colours) {
    if (colours <= 2)
        return 1;
    if (colours <= 4)
        return 2;
    if (colours <= 16)
        return 4;
    return 8;
}

std::vector<uint8_t> encode(const raster::Surface& surface, std::span<const raster::Rgb> palette,
                            const PngInfo& info) {
    if (surface.width <= 0 || surface.height <= 0 ||
        surface.pixels.size() != static_cast<size_t>(surface.width) * surface.height ||
        palette.empty() || palette.size() > 256 || info.xasp <= 0 || info.yasp <= 0)
        return {};

    EncodeJob job;
    job.surface = &surface;
    job.bit_depth = bit_depth_for(static_cast<int>(palette.size()));
    job.xasp = info.xasp;
    job.yasp = info.yasp;
    for (const raster::Rgb& colour : palette)
        job.palette.push_back({colour.r, colour.g, colour.b});

    auto add_text = [&job](const char* key, std::string value) {
        if (value.empty())
            return;
        job.text_keys.emplace_back(key);
        job.text_values.push_back(std::move(value));
    };
    add_text("Software", std::string("crtcard ") + CRTCARD_VERSION);
    add_text("Title", info.title);
    add_text("Driver", info.driver);
    add_text("Mode", info.mode);
    add_text("Size", std::to_string(surface.width) + "x" + std::to_string(surface.height));
    add_text("Colours", std::to_string(palette.size()));
    add_text("Aspect", "xasp " + std::to_string(info.xasp) + " yasp " + std::to_string(info.yasp));
    // The pointers are taken only now that the strings no longer move.
    for (size_t i = 0; i < job.text_keys.size(); ++i) {
        png_text text{};
        text.compression = PNG_TEXT_COMPRESSION_NONE;
        text.key = job.text_keys[i].data();
        text.text = job.text_values[i].data();
        text.text_length = job.text_values[i].size();
        job.texts.push_back(text);
    }

    job.packed_row.resize((static_cast<size_t>(surface.width) * job.bit_depth + 7) / 8);
    // Cards are mostly flat areas and compress to a small part of their raw size.
    job.out.reserve(surface.pixels.size() / 8 + 1024);
    if (!run_libpng(job))
        return {};
    return std::move(job.out);
}

} // namespace host::png
