#include "platform/startup/reference_card.h"

#include <algorithm>
#include <climits>

#include "card/geometry.h"
#include "platform/pc.h"
#include "platform/raster/devices.h"
#include "platform/run/console.h"
#include "platform/run/keyboard.h"
#include "platform/run/time.h"
#include "platform/screen.h"
#include "platform/terminal/headless_display.h"

namespace startup::reference_card {

using measure::GratingField;
using measure::PixelBox;
using measure::Reference;

namespace {

// The grid of whole card units, as the card draws it over the whole screen.
std::vector<int> grid_lines(int16_t (*map)(int16_t, int16_t), int span) {
    std::vector<int> lines;
    for (int k = -40; k < 80; ++k) {
        const int at = map(static_cast<int16_t>(k), 1);
        if (at >= 0 && at < span && (lines.empty() || lines.back() != at))
            lines.push_back(at);
    }
    return lines;
}

// The grating strip between card rows 11 and 12 holds seven fields with cycle numbers 2, 3,
// 4, 5, 4, 3, 2 between the unit boundaries below; each field's label sits at one end. The
// stripes are measured between the labels, a label's width and two columns in from each end.
void find_gratings(Reference& reference) {
    struct Span {
        int16_t num, den;
    };
    static constexpr Span bounds[] = {{0, 1},  {3, 1},  {31, 5}, {47, 5},
                                      {63, 5}, {79, 5}, {19, 1}, {22, 1}};
    static constexpr int cycles[] = {2, 3, 4, 5, 4, 3, 2};
    const int top = cardy(11, 1);
    const int bottom = cardy2(12, 1);
    const int room = charw + 3;
    for (int i = 0; i < 7; ++i) {
        GratingField field;
        field.cycles = cycles[i];
        field.box.left = std::max(0, static_cast<int>(cardx(bounds[i].num, bounds[i].den))) + room;
        field.box.right = std::min(static_cast<int>(maxx),
                                   static_cast<int>(cardx2(bounds[i + 1].num, bounds[i + 1].den))) -
                          room;
        field.box.top = top;
        field.box.bottom = bottom;
        reference.gratings.push_back(field);
    }
}

// The solid areas of one band: the runs of one colour along its middle row, each kept only
// where the whole rectangle holds that one colour.
void find_solid_areas(Reference& reference, int top, int bottom) {
    const int middle = (top + bottom) / 2;
    int start = 0;
    for (int x = 1; x <= reference.width; ++x) {
        if (x < reference.width && reference.at(x, middle) == reference.at(start, middle))
            continue;
        const PixelBox box{start, top, x - 1, bottom};
        const uint8_t colour = reference.at(start, middle);
        bool solid = box.right - box.left >= 2;
        for (int y = box.top; solid && y <= box.bottom; ++y)
            for (int column = box.left; solid && column <= box.right; ++column)
                solid = reference.at(column, y) == colour;
        if (solid)
            reference.solid_areas.push_back(box);
        start = x;
    }
}

} // namespace

int render(const Request& request, Reference& reference, std::string& console) {
    std::vector<std::string> words = request.words;
    if (words.empty())
        words.push_back("VGA");
    if (request.size && words.size() < 2)
        raster::use_custom_vga_mode(request.size->first, request.size->second);

    // The card is drawn as --png draws it, in virtual time and offscreen; nothing is saved.
    run::time::use_virtual_time();
    terminal::headless::use_offscreen_display();
    terminal::headless::save_picture_to(nullptr);
    run::keyboard::read_no_standard_input();
    run::console::capture_for_tests(&console);

    std::vector<char*> argv;
    std::string program = "crtcard";
    argv.push_back(program.data());
    for (std::string& word : words)
        argv.push_back(word.data());
    const int16_t count = static_cast<int16_t>(argv.size());
    argv.push_back(nullptr);
    const int16_t status = cardmain(count, argv.data());
    nosound();
    run::console::capture_for_tests(nullptr);
    if (status != 0)
        return static_cast<uint8_t>(status);

    const raster::Surface& surface = screen::surface();
    const raster::DeviceMode& mode = screen::mode();
    reference.driver_name = mode.driver_name;
    reference.mode_name = mode.mode_name;
    reference.custom_size = raster::custom_vga_mode() == &mode;
    reference.width = surface.width;
    reference.height = surface.height;
    reference.index = surface.pixels;
    reference.colour.assign(mode.palette.begin(), mode.palette.end());
    // Colour numbers above the palette show as the library shows them; the card passes only
    // numbers the palette holds, so this only guards the look-up.
    while (reference.colour.size() < 256)
        reference.colour.push_back(reference.colour.empty() ? raster::Rgb{0, 0, 0}
                                                            : reference.colour.back());
    reference.luminance.resize(reference.index.size());
    for (size_t i = 0; i < reference.index.size(); ++i) {
        const raster::Rgb& c = reference.colour[reference.index[i]];
        reference.luminance[i] = measure::rec709_luminance(c.r, c.g, c.b);
    }
    reference.clock = {cardx(6, 1), cardy(3, 1), cardx2(16, 1), cardy2(4, 1)};
    reference.grid_x = grid_lines(cardx, reference.width);
    reference.grid_y = grid_lines(cardy, reference.height);
    find_gratings(reference);
    find_solid_areas(reference, cardy(4, 1), cardy2(6, 1));
    find_solid_areas(reference, cardy(7, 1), cardy2(8, 1));
    find_solid_areas(reference, cardy(12, 1), cardy2(14, 1));
    reference.centre_x = midx;
    reference.centre_y = midy;
    reference.radius_x = (8 * cardwidth + 11) / 22;
    reference.radius_y = (8 * cardheight + 9) / 18;
    return 0;
}

} // namespace startup::reference_card
