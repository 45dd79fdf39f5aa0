// Sections:
//   glyphs    - code page 437 as UTF-8
//   teletype  - the cursor, scrolling and the bytes the teletype takes
//   text      - the screen as the page shows it
#include "platform/web/text_screen.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace web {

// ---- glyphs ----

namespace {

// Code page 437, sixteen characters a row, from 0x00 (shown blank) to 0xFF (a no-break
// space, shown blank).
// clang-format off
constexpr std::array<const char*, 256> glyphs = {
    " ", "☺", "☻", "♥", "♦", "♣", "♠", "•", "◘", "○", "◙", "♂", "♀", "♪", "♫", "☼", // 0x00
    "►", "◄", "↕", "‼", "¶", "§", "▬", "↨", "↑", "↓", "→", "←", "∟", "↔", "▲", "▼", // 0x10
    " ", "!", "\"", "#", "$", "%", "&", "'", "(", ")", "*", "+", ",", "-", ".", "/", // 0x20
    "0", "1", "2", "3", "4", "5", "6", "7", "8", "9", ":", ";", "<", "=", ">", "?", // 0x30
    "@", "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O", // 0x40
    "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z", "[", "\\", "]", "^", "_", // 0x50
    "`", "a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n", "o", // 0x60
    "p", "q", "r", "s", "t", "u", "v", "w", "x", "y", "z", "{", "|", "}", "~", "⌂", // 0x70
    "Ç", "ü", "é", "â", "ä", "à", "å", "ç", "ê", "ë", "è", "ï", "î", "ì", "Ä", "Å", // 0x80
    "É", "æ", "Æ", "ô", "ö", "ò", "û", "ù", "ÿ", "Ö", "Ü", "¢", "£", "¥", "₧", "ƒ", // 0x90
    "á", "í", "ó", "ú", "ñ", "Ñ", "ª", "º", "¿", "⌐", "¬", "½", "¼", "¡", "«", "»", // 0xA0
    "░", "▒", "▓", "│", "┤", "╡", "╢", "╖", "╕", "╣", "║", "╗", "╝", "╜", "╛", "┐", // 0xB0
    "└", "┴", "┬", "├", "─", "┼", "╞", "╟", "╚", "╔", "╩", "╦", "╠", "═", "╬", "╧", // 0xC0
    "╨", "╤", "╥", "╙", "╘", "╒", "╓", "╫", "╪", "┘", "┌", "█", "▄", "▌", "▐", "▀", // 0xD0
    "α", "ß", "Γ", "π", "Σ", "σ", "µ", "τ", "Φ", "Θ", "Ω", "δ", "∞", "φ", "ε", "∩", // 0xE0
    "≡", "±", "≥", "≤", "⌠", "⌡", "÷", "≈", "°", "∙", "·", "√", "ⁿ", "²", "■", " ", // 0xF0
};
// clang-format on

constexpr uint8_t blank = ' ';
constexpr uint8_t bell = 7;
constexpr uint8_t backspace = 8;
constexpr uint8_t tab = 9;
constexpr uint8_t line_feed_byte = 10;
constexpr uint8_t carriage_return = 13;
constexpr int tab_stop = 8;

// Only byte 32 is cut; 0x00 and 0xFF are drawn blank too but stay in the line. A line of nothing
// but blanks finds npos and becomes empty.
std::string trimmed(std::string line) {
    const size_t end = line.find_last_not_of(static_cast<char>(blank));
    line.erase(end == std::string::npos ? 0 : end + 1);
    return line;
}

std::string utf8_of(std::string_view bytes) {
    std::string text;
    for (const char byte : bytes)
        text += cp437_glyph(static_cast<uint8_t>(byte));
    return text;
}

} // namespace

std::string_view cp437_glyph(uint8_t byte) {
    return glyphs[byte];
}

// ---- teletype ----

TextScreen::TextScreen() : cells_(static_cast<size_t>(rows) * columns, blank) {}

// Leaves column_ alone. On the last row the contents move up instead, and row_ stays at rows - 1.
void TextScreen::line_feed() {
    if (row_ < rows - 1) {
        ++row_;
        return;
    }
    // The top row has to be saved before the move below overwrites it.
    scrolled_.push_back(trimmed(row_bytes(0)));
    if (scrolled_.size() > kept_lines)
        scrolled_.pop_front();
    // The target starts before the source, so the overlapping move reads each cell before writing
    // over it. The last row still holds its old bytes afterwards and is blanked next.
    std::move(cells_.begin() + columns, cells_.end(), cells_.begin());
    std::fill(cells_.end() - columns, cells_.end(), blank);
    // The written rows moved up by one as well: 24 becomes 23, while -1, nothing written, stays
    // -1.
    lowest_written_ = std::max(lowest_written_ - 1, -1);
}

// Relies on column_ and row_ lying on the screen and leaves them so: the wrap comes right after
// the 80th character, not before the 81st. A line of exactly 80 characters followed by a line feed
// therefore leaves an empty row below it.
void TextScreen::put(uint8_t byte) {
    cells_[static_cast<size_t>(row_) * columns + column_] = byte;
    lowest_written_ = std::max(lowest_written_, row_);
    if (++column_ == columns) {
        column_ = 0;
        line_feed();
    }
}

void TextScreen::teletype(uint8_t byte) {
    ++changes_;
    switch (byte) {
    case bell:
        return;
    case backspace:
        // Moves the cursor only: the character there stays until another is written over it.
        column_ = std::max(column_ - 1, 0);
        return;
    case carriage_return:
        column_ = 0;
        return;
    case line_feed_byte:
        line_feed();
        return;
    // A tab sent straight to the teletype lands here and is drawn as its glyph, since only
    // terminal_text expands tabs.
    default:
        put(byte);
    }
}

void TextScreen::terminal_text(std::string_view text) {
    for (const char c : text) {
        const auto byte = static_cast<uint8_t>(c);
        if (byte == line_feed_byte) {
            teletype(carriage_return);
            teletype(line_feed_byte);
        } else if (byte == tab) {
            // Writes at least one blank, so column 5 goes to 8 and column 8 to 16. From column 75
            // the fifth blank wraps to column 0 of the next line, which also ends the loop.
            do
                teletype(blank);
            while (column_ % tab_stop != 0);
        } else {
            teletype(byte);
        }
    }
}

// ---- text ----

std::string TextScreen::row_bytes(int row) const {
    const auto start = cells_.begin() + static_cast<std::ptrdiff_t>(row) * columns;
    return trimmed(std::string(start, start + columns));
}

std::string TextScreen::text() const {
    std::string out;
    for (const std::string& line : scrolled_)
        out += utf8_of(line) + "\n";
    // On a fresh screen this is max(-1, 0) = 0, so a single empty row is made. Rows passed by line
    // feeds alone count too, up to the cursor's.
    const int last = std::max(lowest_written_, row_);
    for (int row = 0; row <= last; ++row) {
        out += utf8_of(row_bytes(row));
        // No line break after the last row: the cursor's line is still open.
        if (row < last)
            out += "\n";
    }
    return out;
}

} // namespace web
