/*
 * Turns colour numbers into screen pixels in two passes, across and then down, from sample tables
 * that place prepares. place must therefore run before any scaling, and again whenever the mode's
 * size, the screen or the area changes. scale and scale_part both go through write_part, which is
 * why a part comes out the same as in the whole screen. upper_ and lower_ are scratch rows
 * overwritten by each such call, so one scaler cannot serve two threads at once. reached reads the
 * same tables backwards, from mode pixels to area pixels.
 */
#include "platform/scaling/sharp.h"

#include <algorithm>
#include <cstring>

namespace scaling {

namespace {

constexpr unsigned weight_one = 256; // a whole weight; the weights are in 256ths
constexpr uint32_t even_bytes = 0x00FF00FFu;
constexpr uint32_t half_weight_each = 0x00800080u; // weight_one / 2 in both lanes
constexpr Rgba black = rgba(0, 0, 0);

// The area's columns (rows) from first to last whose screen pixels read mode pixels from lowest
// to highest; false when none does.
template <typename Samples>
bool reading(const Samples& samples, int lowest, int highest, int& first, int& last) {
    first = -1;
    for (int i = 0; i < static_cast<int>(samples.size()); ++i) {
        const auto& s = samples[i];
        // A second pixel of weight 0 adds nothing to the screen pixel, so it does not count as
        // read.
        const bool reads = (s.first >= lowest && s.first <= highest) ||
                           (s.right != 0 && s.second >= lowest && s.second <= highest);
        if (!reads)
            continue;
        if (first < 0)
            first = i;
        last = i;
    }
    return first >= 0;
}

} // namespace

// The channels go two at a time, each in 16 bits of its own: a byte times a weight of at most
// 256, plus the other byte times the rest of it and the half for rounding, stays below 65536,
// so no lane carries into the next.
Rgba blend(Rgba first, Rgba second, unsigned weight) {
    const uint32_t keep = weight_one - weight;
    const uint32_t even =
        ((first & even_bytes) * keep + (second & even_bytes) * weight + half_weight_each) >> 8;
    const uint32_t odd = (((first >> 8) & even_bytes) * keep +
                          ((second >> 8) & even_bytes) * weight + half_weight_each) >>
                         8;
    // After the shift, the low bits of the upper lane lie in the byte above the lower lane's
    // result, and the masks drop them. Two alphas of 255 give (255 * 256 + 128) >> 8 = 255, so
    // opaque colours stay opaque.
    return (even & even_bytes) | ((odd & even_bytes) << 8);
}

std::array<Rgba, 256> colour_table(std::span<const raster::Rgb> palette, int mode_colours,
                                   std::optional<raster::Rgb> lit) {
    // All 256 entries are filled, so that any byte in a picture can index the table unchecked.
    // With 16 palette colours, number 17 takes colour 1. The lit colour replaces entry 1 alone,
    // not the later entries that wrap round to palette colour 1.
    std::array<Rgba, 256> colours{};
    for (size_t number = 0; number < colours.size(); ++number) {
        raster::Rgb colour =
            palette.empty() ? raster::Rgb{0, 0, 0} : palette[number % palette.size()];
        if (mode_colours == 2 && lit && number == 1)
            colour = *lit;
        colours[number] = rgba(colour.r, colour.g, colour.b);
    }
    return colours;
}

std::vector<SharpScaler::Sample> SharpScaler::samples(int area_length, int mode_length,
                                                      int factor) {
    // Two mode pixels on three columns with factor 2: source is 4 and d is 6, so n runs 1, 9, 17.
    // Column 0 lies within mode pixel 0 and column 2 within pixel 1, so both get weight 0; column
    // 1 falls between source pixels 1 and 2 with weight (256 * 3 + 3) / 6 = 128, an even mix.
    std::vector<Sample> out(static_cast<size_t>(std::max(area_length, 0)));
    const int64_t source = int64_t{mode_length} * factor;
    const int64_t d = 2 * int64_t{area_length};
    for (int i = 0; i < area_length; ++i) {
        const int64_t n = (2 * int64_t{i} + 1) * source - area_length;
        int64_t left = n < 0 ? 0 : n / d;
        int64_t weight = n < 0 ? 0 : (weight_one * (n % d) + d / 2) / d;
        // Rounding can lift the weight to a full 256. Moving on to the next source pixel gives the
        // same colour and keeps stored weights at 255 or less; the min below then holds that step
        // inside the source.
        if (weight == weight_one) {
            ++left;
            weight = 0;
        }
        left = std::min(left, source - 1);
        const int64_t right = std::min(left + 1, source - 1);
        Sample& s = out[static_cast<size_t>(i)];
        s.first = static_cast<int>(left / factor);
        s.second = static_cast<int>(right / factor);
        s.right = s.first == s.second ? 0 : static_cast<uint16_t>(weight);
    }
    return out;
}

void SharpScaler::place(int mode_width, int mode_height, Size screen, Rect area) {
    screen_ = screen;
    area_ = area;
    // No texture limit is passed, as no texture is involved: the factors can grow until the
    // enlarged mode is at least as large as the area.
    const Size factors = prescale({area.width, area.height}, mode_width, mode_height);
    columns_ = samples(area.width, mode_width, factors.width);
    rows_ = samples(area.height, mode_height, factors.height);
    upper_.assign(columns_.size(), black);
    lower_.assign(columns_.size(), black);
}

void SharpScaler::blend_across(const Picture& picture, int y, int first, int count,
                               Rgba* row) const {
    const uint8_t* numbers = picture.numbers + static_cast<size_t>(y) * picture.width;
    const Sample* column = columns_.data() + first;
    for (int i = 0; i < count; ++i, ++column) {
        const Rgba left = picture.colours[numbers[column->first]];
        if (column->right == 0) {
            row[i] = left;
            continue;
        }
        const Rgba right = picture.colours[numbers[column->second]];
        // Blending two equal colours would return that same colour, so skipping it only saves
        // work.
        row[i] = left == right ? left : blend(left, right, column->right);
    }
}

void SharpScaler::write_part(const Picture& picture, Rect part, Rgba* out, size_t stride) {
    // Rows down the area often sample the same mode rows with the same weight as the row
    // before (a mode row spans several screen rows): those are copies. The mode rows blended
    // across are kept for as long as the rows below still sample them.
    int upper_row = -1;
    // No mode row is numbered -1, so the first row is always blended afresh. The row numbers last
    // for one call only, because the picture or the part may differ in the next.
    int lower_row = -1;
    const Sample* previous = nullptr;
    const Rgba* previous_pixels = nullptr;
    const size_t bytes = static_cast<size_t>(part.width) * sizeof(Rgba);
    for (int j = part.y; j < part.y + part.height; ++j) {
        Rgba* pixels = out + static_cast<size_t>(j - part.y) * stride;
        const Sample& s = rows_[static_cast<size_t>(j)];
        if (previous != nullptr && s.first == previous->first && s.second == previous->second &&
            s.right == previous->right) {
            std::memcpy(pixels, previous_pixels, bytes);
            continue;
        }
        previous = &s;
        previous_pixels = pixels;
        // Going down, the old lower row often becomes the new upper one: after mode rows 0 and 1
        // come 1 and 2. Swapping buffers and row numbers together keeps each number true to its
        // buffer, and only row 2 then needs blending across.
        if (s.first != upper_row) {
            if (s.first == lower_row) {
                std::swap(upper_, lower_);
                std::swap(upper_row, lower_row);
            } else {
                blend_across(picture, s.first, part.x, part.width, upper_.data());
                upper_row = s.first;
            }
        }
        // Only the upper row counts here. lower_ and lower_row stay as they are, still matching,
        // for a later row to use.
        if (s.right == 0) {
            std::memcpy(pixels, upper_.data(), bytes);
            continue;
        }
        if (s.second != lower_row) {
            blend_across(picture, s.second, part.x, part.width, lower_.data());
            lower_row = s.second;
        }
        for (int i = 0; i < part.width; ++i) {
            const Rgba upper = upper_[static_cast<size_t>(i)];
            const Rgba lower = lower_[static_cast<size_t>(i)];
            pixels[i] = upper == lower ? upper : blend(upper, lower, s.right);
        }
    }
}

void SharpScaler::scale(const Picture& picture, Rgba* out) {
    const size_t width = static_cast<size_t>(screen_.width);
    for (int y = 0; y < screen_.height; ++y) {
        Rgba* row = out + static_cast<size_t>(y) * width;
        if (y < area_.y || y >= area_.y + area_.height) {
            std::fill(row, row + width, black);
            continue;
        }
        // The area must lie within the screen's width, or these fills would run outside the row.
        // The pixels between them are left for write_part, which writes every one.
        std::fill(row, row + area_.x, black);
        std::fill(row + area_.x + area_.width, row + width, black);
    }
    write_part(picture, {0, 0, area_.width, area_.height},
               out + static_cast<size_t>(area_.y) * width + area_.x, width);
}

void SharpScaler::scale_part(const Picture& picture, Rect part, Rgba* out) {
    // The rows are packed without gaps, and out points at the part's own first pixel, not the
    // screen's.
    write_part(picture, part, out, static_cast<size_t>(part.width));
}

// Gives the bounding rectangle of the columns and rows that read the change. With two mode pixels
// on three columns, a change in pixel 1 reaches columns 1 and 2, since column 1 blends it in. The
// result is in the coordinates that scale_part takes.
Rect SharpScaler::reached(Rect changed) const {
    int first_column = 0;
    int last_column = 0;
    int first_row = 0;
    int last_row = 0;
    if (changed.width <= 0 || changed.height <= 0 ||
        !reading(columns_, changed.x, changed.x + changed.width - 1, first_column, last_column) ||
        !reading(rows_, changed.y, changed.y + changed.height - 1, first_row, last_row))
        return {0, 0, 0, 0};
    return {first_column, first_row, last_column - first_column + 1, last_row - first_row + 1};
}

} // namespace scaling
