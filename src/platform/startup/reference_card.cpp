#include "platform/startup/reference_card.h"

#include <algorithm>
#include <climits>

#include "card/geometry.h"
#include "card/layout.h"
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

// The grating strip's fields from the left, as card/layout.h places them. The stripes are
// measured between the labels, a label's width and two columns in from each end of a field;
// the outer fields, which run on to the screen's edges, from the card's edges in.
void find_gratings(Reference& reference) {
    const int top = cardy(gratingrow, 1);
    const int bottom = cardy2(gratingrow + 1, 1);
    const int room = charw + 3;
    reference.gratings.resize(gratingcount);
    for (const gratingfield& f : gratingfields) {
        const cardposition& left = gratingbounds[f.field];
        const cardposition& right = gratingbounds[f.field + 1];
        GratingField& field = reference.gratings[f.field];
        field.cycles = f.cycles;
        field.box.left = std::max(0, static_cast<int>(cardx(left.num, left.den))) + room;
        field.box.right =
            std::min(static_cast<int>(maxx), static_cast<int>(cardx2(right.num, right.den))) - room;
        field.box.top = top;
        field.box.bottom = bottom;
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
    else
        raster::clear_custom_vga_mode();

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
    reference.clock = {cardx(clockleft, 1), cardy(clockrow, 1), cardx2(clockright, 1),
                       cardy2(clockrow + 1, 1)};
    reference.name = {cardx(namecol, 1), cardy(namerow, 1),
                      cardx2(namecol + longestname, 1), cardy2(namerow + 1, 1)};
    reference.grid_x = grid_lines(cardx, reference.width);
    reference.grid_y = grid_lines(cardy, reference.height);
    find_gratings(reference);
    find_solid_areas(reference, cardy(upperstepsrow, 1), cardy2(upperstepsrow + stepsrows, 1));
    find_solid_areas(reference, cardy(colourbarsrow, 1), cardy2(colourbarsrow + 1, 1));
    find_solid_areas(reference, cardy(lowerstepsrow, 1), cardy2(lowerstepsrow + stepsrows, 1));
    reference.centre_x = midx;
    reference.centre_y = midy;
    reference.radius_x = radiusx(circleradius);
    reference.radius_y = radiusy(circleradius);
    return 0;
}

} // namespace startup::reference_card
