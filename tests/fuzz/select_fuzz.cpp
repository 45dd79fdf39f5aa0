// Fuzzes the choice of adapter and mode: arbitrary command-line words and arbitrary keystrokes
// into both menus. An input is a header byte, a count of keystrokes and their 16-bit codes, then
// the words, each ended by a NUL byte. Every word is handed over in a buffer that ends at its
// terminator, so that AddressSanitizer sees any read past it, and the word list ends with a null
// pointer like the one the start-up passes.
//
// The outcome must be one of the ways a run can go on or end (SELECTED, 0 after ESC, -1 after a
// bad name), the console must show one of the texts that the selection can print, and the
// adapter and mode chosen must be the ones the echoed names stand for.
//
// Sections:
//   tables  - the adapters and modes that the echoes name
//   console - reading the menus' echoes back
//   outcome - the result, the console and the choice checked against each other
//   runs    - the keys from the script, and one run an input
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "main/entry.h"
#include "platform/backend.h"
#include "platform/graphics.h"
#include "platform/run/console.h"
#include "platform/run/keyboard.h"
#include "platform/run/time.h"
#include "select/select.h"
#include "select/tables.h"

namespace {

constexpr size_t max_words = 8;
constexpr uint16_t esc = 0x011B;

void require(bool condition, const char* what) {
    if (condition)
        return;
    std::fprintf(stderr, "select fuzz: %s\n", what);
    std::abort();
}

// ---- tables ----

// The adapters and modes as the program documents them, written out here rather than read
// from the program's own tables, so that a table that went wrong is seen.
struct Adapter {
    const char* name;
    int16_t driver;
    int16_t default_mode;
};
// clang-format off
constexpr Adapter adapters[] = {
    {"CGA",     1,  1}, {"MCGA",    2, 1}, {"EGA",    3, 1}, {"EGA64",  4,  1},
    {"EGAMONO", 5,  0}, {"IBM8514", 6, 1}, {"HGC",    7, 0}, {"ATT400", 8,  1},
    {"VGA",     9,  2}, {"PC3270", 10, 0},
};
// clang-format on

struct Mode {
    const char* name;
    int16_t mode;
};
// In the mode menu's order: the digits 0 to 9, then the letters A to S.
// clang-format off
constexpr Mode modes[] = {
    {"CGAC0",     0}, {"CGAC1",    1}, {"CGAC2",    2}, {"CGAC3",     3}, {"CGAHI",     4},
    {"MCGAC0",    0}, {"MCGAC1",   1}, {"MCGAC2",   2}, {"MCGAC3",    3}, {"MCGAMED",   4},
    {"MCGAHI",    5}, {"EGALO",    0}, {"EGAHI",    1}, {"EGA64LO",   0}, {"EGA64HI",   1},
    {"EGAMONOHI", 0}, {"HGCHI",    0}, {"ATT400C0", 0}, {"ATT400C1",  1}, {"ATT400C2",  2},
    {"ATT400C3",  3}, {"ATT400MED",4}, {"ATT400HI", 5}, {"VGALO",     0}, {"VGAMED",    1},
    {"VGAHI",     2}, {"PC3270HI", 0}, {"IBM8514LO",0}, {"IBM8514HI", 1},
};
// clang-format on

const std::string crlf_text = "\r\n";
const std::string bad_driver = "Bad driver name\r\n";
const std::string bad_mode = "Bad mode name\r\n";

// ---- console ----

// Takes prefix off the front of text when text starts with it.
bool take(std::string_view& text, std::string_view prefix) {
    if (text.substr(0, prefix.size()) != prefix)
        return false;
    text.remove_prefix(prefix.size());
    return true;
}

// The driver menu's echo: an adapter's row, or -1 for DETECT. False when the text has none.
bool take_driver_echo(std::string_view& text, int& row) {
    if (take(text, "DETECT\r\n")) {
        row = -1;
        return true;
    }
    // Each name is matched with its line end, so EGA cannot be taken for EGA64 or EGAMONO.
    for (int r = 0; r < static_cast<int>(std::size(adapters)); ++r) {
        if (take(text, std::string(adapters[r].name) + crlf_text)) {
            row = r;
            return true;
        }
    }
    return false;
}

// The mode menu's echo: a mode's row, or -1 for DEFAULT.
bool take_mode_echo(std::string_view& text, int& row) {
    if (take(text, "DEFAULT\r\n")) {
        row = -1;
        return true;
    }
    for (int r = 0; r < static_cast<int>(std::size(modes)); ++r) {
        if (take(text, std::string(modes[r].name) + crlf_text)) {
            row = r;
            return true;
        }
    }
    return false;
}

bool is_some_driver(int16_t driver) {
    for (const Adapter& row : adapters)
        if (row.driver == driver)
            return true;
    return false;
}

bool is_some_mode(int16_t mode) {
    for (const Mode& row : modes)
        if (row.mode == mode)
            return true;
    return false;
}

// ---- outcome ----

// Checks the result, the console text and the chosen adapter and mode against each other.
void require_legal_outcome(int16_t result, const std::string& console, int16_t count,
                           char* const* words) {
    require(result == SELECTED || result == 0 || result == -1, "an outcome no run can have");
    std::string_view text = console;
    if (take(text, drivermenu)) {
        if (text.empty()) {
            require(result == 0, "the driver menu ended without ESC's status");
            return;
        }
        int driver_row = 0;
        int mode_row = 0;
        require(take_driver_echo(text, driver_row), "the driver menu echoed no adapter");
        require(take(text, modemenu), "the mode menu did not follow the adapter's echo");
        require(take_mode_echo(text, mode_row), "the mode menu echoed no mode");
        if (text == bad_mode) {
            require(count > 2 && result == -1, "a bad mode name after the menus");
            require(badnameword(count, words) == modeword, "the bad mode word not named");
            return;
        }
        require(text.empty(), "text after the mode menu's echo");
        require(result == SELECTED, "the menus chose without SELECTED");
        const int16_t driver = driver_row < 0 ? DETECT : adapters[driver_row].driver;
        require(graphdriver == driver, "the adapter is not the one echoed");
        if (count > 2) {
            require(is_some_mode(graphmode), "the mode word set no mode of the table");
        } else if (mode_row >= 0) {
            require(graphmode == modes[mode_row].mode, "the mode is not the one echoed");
        } else {
            const int16_t mode = driver_row < 0 ? 0 : adapters[driver_row].default_mode;
            require(graphmode == mode, "DEFAULT did not keep the adapter's own mode");
        }
        return;
    }
    if (console == bad_driver) {
        require(count > 1 && result == -1, "a bad driver name without a word or -1");
        require(badnameword(count, words) == driverword, "the bad adapter word not named");
        return;
    }
    if (console == bad_mode) {
        require(count > 2 && result == -1, "a bad mode name without a word or -1");
        require(badnameword(count, words) == modeword, "the bad mode word not named");
        return;
    }
    require(console.empty(), "console text that the selection never prints");
    require(result == SELECTED, "a silent selection that did not go on");
    if (count <= 1) {
        require(graphdriver == DETECT && graphmode == 0, "no words but not detection");
        return;
    }
    require(is_some_driver(graphdriver), "a named adapter that is not in the table");
    // A word spelt exactly as a listed name chooses that adapter and that mode.
    for (const Adapter& row : adapters)
        if (std::strcmp(words[1], row.name) == 0)
            require(graphdriver == row.driver, "an adapter's name chose another adapter");
    if (count > 2)
        for (const Mode& row : modes)
            if (std::strcmp(words[2], row.name) == 0)
                require(graphmode == row.mode, "a mode's name chose another mode");
    if (count == 2) {
        bool is_pair = false;
        for (const Adapter& row : adapters)
            is_pair = is_pair || (row.driver == graphdriver && row.default_mode == graphmode);
        require(is_pair, "a named adapter without its own mode");
    } else {
        require(is_some_mode(graphmode), "a named mode that is not in the table");
    }
}

// ---- runs ----

// Every key comes from the script. Should the script ever run dry, the keyboard would ask the
// back end's console, which has no keys (its input has ended) and counts each time it is asked,
// for the check after each run.
int console_reads = 0;

std::optional<uint16_t> no_key_left(int) {
    ++console_reads;
    return esc;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    run::time::use_virtual_time();
    backend::Backend scripted_only = backend::none();
    scripted_only.read_key = no_key_left;
    backend::use(scripted_only);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    size_t at = 0;
    const auto next = [&]() -> uint8_t { return at < size ? data[at++] : 0; };
    const uint8_t header = next();
    const size_t key_count = next();
    std::vector<uint16_t> keys;
    for (size_t i = 0; i < key_count && at < size; ++i)
        keys.push_back(static_cast<uint16_t>(next() | next() << 8));
    // Each menu ends at the latest at an ESC, and there are at most two menus.
    keys.push_back(esc);
    keys.push_back(esc);

    // The words: the program's name, "ASK" when the header's low bit asks for the menus, then
    // the input's words, each in a buffer of exactly its length and terminator.
    std::vector<std::vector<char>> buffers;
    buffers.push_back({'c', 'r', 't', 'c', 'a', 'r', 'd', '\0'});
    if ((header & 1) != 0)
        buffers.push_back({'A', 'S', 'K', '\0'});
    while (at < size && buffers.size() < max_words) {
        const auto* start = reinterpret_cast<const char*>(data + at);
        const size_t length = strnlen(start, size - at);
        std::vector<char> word(start, start + length);
        word.push_back('\0');
        word.shrink_to_fit();
        buffers.push_back(std::move(word));
        at += length + 1;
    }
    std::vector<char*> words;
    for (std::vector<char>& buffer : buffers)
        words.push_back(buffer.data());
    words.push_back(nullptr);
    words.shrink_to_fit();
    const auto count = static_cast<int16_t>(buffers.size());

    std::string console;
    console_reads = 0;
    run::keyboard::reset_for_tests();
    run::keyboard::push_scripted(keys);
    run::console::capture_for_tests(&console);
    graphdriver = DETECT;
    graphmode = 0;
    const int16_t result = selectgraph(count, words.data());
    run::console::capture_for_tests(nullptr);

    require(console_reads == 0, "the selection read past the scripted keys");
    require_legal_outcome(result, console, count, words.data());
    run::keyboard::reset_for_tests();
    return 0;
}
