#include "support/screenshot.h"

#include <fstream>
#include <iterator>
#include <sstream>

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
    if (magic != "P6" || width <= 0 || height <= 0 || maximum != 255)
        return std::nullopt;
    const size_t offset = static_cast<size_t>(in.tellg()) + 1;
    const size_t size = static_cast<size_t>(width) * height * 3;
    if (text.size() < offset + size)
        return std::nullopt;
    Picture picture{width, height, {}};
    picture.bytes.assign(text.begin() + static_cast<std::ptrdiff_t>(offset),
                         text.begin() + static_cast<std::ptrdiff_t>(offset + size));
    return picture;
}

} // namespace test_support
