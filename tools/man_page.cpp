// Writes the manual page crtcard(1) from its source, filling in what the program's own tables
// and code decide, so that the page cannot drift from them:
//
//   @NAME@              the value given as NAME=VALUE (the version, the module's folder)
//   .\" @MODES@         one table row per mode: adapter, mode, resolution, colours, aspect
//   .\" @WIDTHS@        the widths that --size accepts at common heights, and why not wider
//   .\" @HEIGHTS@       the heights that it accepts at common widths, and why not higher
//   .\" @SIZE_EXTREMES@ the largest and smallest sizes in words
//   .\" @KEY_NAMES@     the key names that --keys understands
//
//     crtcard_man_page SOURCE OUTPUT [NAME=VALUE]...
#include <cstdio>
#include <fstream>
#include <initializer_list>
#include <iostream>
#include <optional>
#include <string>

#include "platform/command_line/key_script.h"
#include "platform/raster/devices.h"
#include "select/tables.h"
#include "sizes/size_limits.h"

namespace {

namespace limits = size_limits;

// A pixel's width over its height, xasp / 10000, with four decimals.
std::string aspect_text(int xasp) {
    char text[16];
    std::snprintf(text, sizeof text, "%d.%04d", xasp / raster::aspect_yasp,
                  xasp % raster::aspect_yasp);
    return text;
}

bool is_default_mode(const raster::DeviceMode& mode) {
    for (const driverrow& row : drivertable)
        if (row.driver == mode.driver)
            return row.defmode == mode.mode;
    return false;
}

std::string mode_rows() {
    std::string rows;
    for (const raster::DeviceMode& mode : raster::all_modes()) {
        rows += std::string(mode.driver_name) + "\t" + mode.mode_name +
                (is_default_mode(mode) ? " (default)" : "") + "\t" + std::to_string(mode.width) +
                "x" + std::to_string(mode.height) + "\t" + std::to_string(mode.colours) + "\t" +
                aspect_text(mode.xasp) + "\n";
    }
    return rows;
}

// One row per fixed side: the other side's accepted range and the value that wraps one pixel
// beyond its largest. The quantity is a long phrase, so it is a text block of its own.
std::string range_rows(std::initializer_list<int> sides, bool fixed_height) {
    std::string rows;
    for (const int side : sides) {
        const std::optional<limits::Range> range =
            fixed_height ? limits::accepted_widths(side) : limits::accepted_heights(side);
        if (!range)
            continue;
        const int beyond = range->highest + 1;
        const std::optional<limits::Overflow> overflow =
            limits::first_overflow(fixed_height ? limits::square_screen(beyond, side)
                                                : limits::square_screen(side, beyond));
        rows += std::to_string(side) + "\t" + std::to_string(range->lowest) + "\t" +
                std::to_string(range->highest) + "\tT{\n" +
                (overflow ? overflow->quantity + " would be " + std::to_string(overflow->value)
                          : std::string("the card would not fit")) +
                "\nT}\n";
    }
    return rows;
}

// A sentence as roff source lines of at most 79 characters, broken at spaces.
std::string source_lines(const std::string& sentence) {
    constexpr size_t width = 79;
    std::string lines;
    size_t start = 0;
    while (sentence.size() - start > width) {
        const size_t space = sentence.rfind(' ', start + width);
        if (space == std::string::npos || space <= start)
            break;
        lines += sentence.substr(start, space - start) + "\n";
        start = space + 1;
    }
    return lines + sentence.substr(start) + "\n";
}

// The limits in words, one sentence per line as roff wants.
std::string size_extremes() {
    const limits::Figures f = limits::figures();
    const auto n = [](int value) { return std::to_string(value); };
    return source_lines("On a screen wider than 11:9 the height can be up to " + n(f.tallest) +
                        " (the large circle's radius 8 * cardwidth + 11) and the screen at "
                        "most " +
                        n(f.wide_margin) +
                        " pixels wider than the card (the vertical grid's first index 11 * "
                        "(maxx - cardwidth)), so the width can be up to " +
                        n(f.widest_at_1080) + " at 1080 high, " + n(f.widest_at_2160) +
                        " at 2160 and " + n(f.widest_at_tallest) + " at " + n(f.tallest) + ".") +
           source_lines("On a narrower screen the width can be up to " + n(f.narrow_widest) +
                        " and the screen at most " + n(f.tall_margin) +
                        " pixels higher than the card (the horizontal grid's first index 9 * "
                        "(maxy - cardheight)).") +
           source_lines("At the small end a card unit must hold a character cell: the "
                        "smallest sizes are " +
                        n(f.smallest_width) + "x" + n(f.smallest_height) + " and, from " +
                        n(f.step_height) + " high, " + n(f.step_width) + " wide.");
}

// The key script's paragraph as the key names' own code words it, kept as its lines stand.
std::string key_names() {
    std::string text = ".PP\n.RS\n.nf\n";
    bool line_start = true;
    for (const char* c = command_line::key_script_help(); *c != '\0'; ++c) {
        if (line_start && (*c == '.' || *c == '\''))
            text += "\\&";
        if (*c == '\\')
            text += "\\e";
        else if (*c == '-')
            text += "\\-";
        else
            text += *c;
        line_start = *c == '\n';
    }
    return text + ".fi\n.RE\n";
}

std::string replace_all(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// The first @NAME@ left in the page, which would reach the reader as it stands; empty when
// there is none.
std::string unfilled_name(const std::string& page) {
    for (size_t left = page.find('@'); left != std::string::npos; left = page.find('@', left + 1)) {
        const size_t right = page.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ_", left + 1);
        if (right != std::string::npos && right > left + 1 && page[right] == '@')
            return page.substr(left, right - left + 1);
    }
    return {};
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: crtcard_man_page SOURCE OUTPUT [NAME=VALUE]...\n");
        return 1;
    }
    std::ifstream source(argv[1]);
    if (!source) {
        std::fprintf(stderr, "crtcard_man_page: cannot read %s\n", argv[1]);
        return 1;
    }
    std::string page;
    std::string line;
    while (std::getline(source, line)) {
        if (line == ".\\\" @MODES@")
            page += mode_rows();
        else if (line == ".\\\" @WIDTHS@")
            page += range_rows({480, 768, 1080, 1200, 1440, 2160, 2880}, true);
        else if (line == ".\\\" @HEIGHTS@")
            page += range_rows({640, 1024, 1080, 1920, 2560, 3840, 4095, 4096}, false);
        else if (line == ".\\\" @KEY_NAMES@")
            page += key_names();
        else if (line == ".\\\" @SIZE_EXTREMES@")
            page += size_extremes();
        else
            page += line + "\n";
    }
    for (int i = 3; i < argc; ++i) {
        const std::string pair = argv[i];
        const size_t equals = pair.find('=');
        if (equals == std::string::npos) {
            std::fprintf(stderr, "crtcard_man_page: %s is not NAME=VALUE\n", argv[i]);
            return 1;
        }
        page = replace_all(page, "@" + pair.substr(0, equals) + "@", pair.substr(equals + 1));
    }
    if (const std::string name = unfilled_name(page); !name.empty()) {
        std::fprintf(stderr, "crtcard_man_page: no value for %s\n", name.c_str());
        return 1;
    }
    // Written to a neighbour first, so that a failed run leaves no half-written page.
    const std::string partial = std::string(argv[2]) + ".partial";
    std::ofstream out(partial);
    out << page;
    out.close();
    if (!out || std::rename(partial.c_str(), argv[2]) != 0) {
        std::fprintf(stderr, "crtcard_man_page: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
