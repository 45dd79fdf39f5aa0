// Writes the manual page crtcard(1) from its source, filling in what the program's own tables
// and code decide, so that the page cannot drift from them:
//
//   @NAME@              the value given as NAME=VALUE (the version, the prefix, the
//                       module's folder below it)
//   .\" @MODES@         one table row per mode: adapter, mode, resolution, colours, aspect
//   .\" @WIDTHS@        the widths that --size accepts at common heights, and why not wider
//   .\" @HEIGHTS@       the heights that it accepts at common widths, and why not higher
//   .\" @SIZE_EXTREMES@ the largest and smallest sizes in words
//   .\" @KEY_NAMES@     the key names that --keys understands
//   .\" @COPYRIGHT@     the copyright and licence that --version states
//
//     crtcard_man_page SOURCE OUTPUT [NAME=VALUE]...
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <initializer_list>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "platform/command_line/key_script.h"
#include "platform/command_line/options.h"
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

// What would wrap one pixel beyond the largest size of a range, in the card's own terms.
std::string wrap_text(const std::optional<limits::Overflow>& overflow) {
    return overflow ? overflow->quantity + " would be " + std::to_string(overflow->value)
                    : std::string("the card would not fit");
}

// A table of the sizes that work with one side fixed, each figure once: the fixed side and
// the other side's largest value in every row; its smallest unless every row has the one that
// the closing paragraph gives (size_extremes); and what would wrap one pixel beyond the
// largest, in the sentence that opens the table when every row has the same, else as
// numbered notes below the table.
struct RangeTable {
    std::initializer_list<int> sides;
    bool fixed_height;      // the rows fix the height and give the widths, or the other way
    int stated_low;         // the smallest value that the closing paragraph gives
    const char* fixed_name; // the column heads
    const char* low_name;
    const char* high_name;
    const char* ranges_name;  // what the rows give, and of what, with the smallest
    const char* largest_name; // and without
    const char* beyond;       // "wider" or "higher"
};

std::string range_table(const RangeTable& table) {
    struct Row {
        int side;
        limits::Range range;
        std::string wraps;
    };
    std::vector<Row> rows;
    std::vector<std::string> notes; // the distinct texts of what wraps, in order of first use
    for (const int side : table.sides) {
        const std::optional<limits::Range> range =
            table.fixed_height ? limits::accepted_widths(side) : limits::accepted_heights(side);
        if (!range)
            continue;
        const int beyond = range->highest + 1;
        const std::string wraps = wrap_text(
            limits::first_overflow(table.fixed_height ? limits::square_screen(beyond, side)
                                                      : limits::square_screen(side, beyond)));
        rows.push_back({side, *range, wraps});
        if (std::find(notes.begin(), notes.end(), wraps) == notes.end())
            notes.push_back(wraps);
    }
    bool same_low = true;
    for (const Row& row : rows)
        same_low = same_low && row.range.lowest == table.stated_low;
    const bool one_note = notes.size() == 1;

    std::string text = source_lines(
        std::string("The ") + (same_low ? table.largest_name : table.ranges_name) +
        (one_note ? "; one pixel " + std::string(table.beyond) + ", " + notes.front() + ":"
                  : ", and what would wrap one pixel " + std::string(table.beyond) + ":"));
    const std::string heads = std::string(table.fixed_name) + "\t" +
                              (same_low ? "" : std::string(table.low_name) + "\t") +
                              table.high_name + (one_note ? "" : "\tWraps");
    const std::string format =
        std::string("r ") + (same_low ? "" : "r ") + "r" + (one_note ? "" : " c") + ".";
    text += ".TS\ntab(\t);\n" + format + "\n" + heads + "\n_\n";
    for (const Row& row : rows) {
        text += std::to_string(row.side) + "\t";
        if (!same_low)
            text += std::to_string(row.range.lowest) + "\t";
        text += std::to_string(row.range.highest);
        if (!one_note)
            text += "\t" + std::to_string(std::find(notes.begin(), notes.end(), row.wraps) -
                                          notes.begin() + 1);
        text += "\n";
    }
    text += ".TE\n";
    if (!one_note)
        for (size_t i = 0; i < notes.size(); ++i)
            text += ".TP 4\n" + std::to_string(i + 1) + "\n" + source_lines(notes[i]);
    return text;
}

// The limits in words that the tables do not give, one sentence per line as roff wants.
std::string size_extremes() {
    const limits::Figures f = limits::figures();
    const auto n = [](int value) { return std::to_string(value); };
    return source_lines("A screen wider than 11:9 can be up to " + n(f.tallest) +
                        " high and at most " + n(f.wide_margin) +
                        " pixels wider than its card, so up to " + n(f.widest_at_tallest) +
                        " wide at that height; a narrower screen can be up to " +
                        n(f.narrow_widest) + " wide and at most " + n(f.tall_margin) +
                        " pixels higher than its card.") +
           source_lines("At the small end a card unit must hold a character cell: the "
                        "smallest sizes are " +
                        n(f.smallest_width) + "x" + n(f.smallest_height) + " and, from " +
                        n(f.step_height) + " high, " + n(f.step_width) + " wide.");
}

// Text as roff source, kept as its lines stand: a line that would start with a control
// character is guarded, and backslashes and hyphens are escaped.
std::string roff_text(const char* text) {
    std::string roff;
    bool line_start = true;
    for (const char* c = text; *c != '\0'; ++c) {
        if (line_start && (*c == '.' || *c == '\''))
            roff += "\\&";
        if (*c == '\\')
            roff += "\\e";
        else if (*c == '-')
            roff += "\\-";
        else
            roff += *c;
        line_start = *c == '\n';
    }
    return roff;
}

// The key script's paragraph as the key names' own code words it.
std::string key_names() {
    return ".PP\n.RS\n.nf\n" + roff_text(command_line::key_script_help()) + ".fi\n.RE\n";
}

// The copyright and licence as --version states them, after its first line (the version).
std::string copyright() {
    const std::string version = command_line::version_text();
    const size_t first_line_end = version.find('\n');
    return ".nf\n" + roff_text(version.substr(first_line_end + 1).c_str()) + ".fi\n";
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
            page += range_table({{480, 768, 1080, 1200, 1440, 2160, 2880},
                                 true,
                                 limits::figures().step_width,
                                 "Height",
                                 "Narrowest",
                                 "Widest",
                                 "widths that work at common heights",
                                 "widest screens at common heights",
                                 "wider"});
        else if (line == ".\\\" @HEIGHTS@")
            page += range_table({{640, 1024, 1080, 1920, 2560, 3840, 4095, 4096},
                                 false,
                                 limits::figures().smallest_height,
                                 "Width",
                                 "Lowest",
                                 "Highest",
                                 "heights that work at common widths",
                                 "highest screens at common widths",
                                 "higher"});
        else if (line == ".\\\" @KEY_NAMES@")
            page += key_names();
        else if (line == ".\\\" @COPYRIGHT@")
            page += copyright();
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
