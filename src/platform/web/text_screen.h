// The page's console: a PC text screen of 80 columns that shows exactly what the program writes
// through the video teletype, with the lines that scrolled off the top kept above it.
//
// The teletype takes each byte as the PC's does: carriage return goes to the start of the
// line, line feed to the next line (scrolling at the bottom), backspace one column left (never
// past the first), bell makes no mark, and every other byte is a character of code page 437
// at the cursor, which then moves on, to the next line after the last column. The start-up's
// own texts (help, version, the listing, messages) are written as a Linux terminal shows them:
// a line feed also returns the carriage, and a tab moves to the next column of eight.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace web {

class TextScreen {
  public:
    static constexpr int columns = 80;
    static constexpr int rows = 25;
    // Lines kept above the screen once they scroll off; older ones are let go.
    static constexpr size_t kept_lines = 2000;

    TextScreen();

    // One byte through the video teletype.
    void teletype(uint8_t byte);
    // Text as a terminal shows it.
    void terminal_text(std::string_view text);

    int cursor_column() const { return column_; }
    int cursor_row() const { return row_; }
    // True when the cursor is at the start of a line.
    bool line_ended() const { return column_ == 0; }

    // The screen's row (0 to rows - 1) as its bytes, trailing blanks left out.
    std::string row_bytes(int row) const;
    // The lines that scrolled off, oldest first, then the screen's rows down to the last one
    // written or holding the cursor, one line each, in UTF-8, trailing blanks left out.
    std::string text() const;
    // How many lines of text() scrolled off above the screen.
    size_t lines_above() const { return scrolled_.size(); }

    // Counts every change, so that the page redraws only when something changed.
    uint64_t changes() const { return changes_; }

  private:
    void line_feed();
    void put(uint8_t byte);

    std::vector<uint8_t> cells_; // rows * columns, blank is 32
    std::deque<std::string> scrolled_;
    int column_ = 0;
    int row_ = 0;
    int lowest_written_ = -1; // the lowest row that holds a character
    uint64_t changes_ = 0;
};

// The UTF-8 of a code page 437 character, as the PC's text mode draws it.
std::string_view cp437_glyph(uint8_t byte);

} // namespace web
