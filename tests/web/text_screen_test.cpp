// The page's console: the teletype's bytes, scrolling, and the start-up's texts as a terminal
// shows them.
#include "platform/web/text_screen.h"

#include <string>

#include <gtest/gtest.h>

namespace {

// A fresh screen for each call keeps one case's cursor and text out of the next.
std::string through_teletype(const std::string& bytes) {
    web::TextScreen screen;
    for (const char c : bytes)
        screen.teletype(static_cast<uint8_t>(c));
    return screen.text();
}

struct TeletypeCase {
    const char* name;
    std::string bytes;
    std::string text;
};

TEST(TextScreen, TakesEachByteAsThePcsTeletypeDoes) {
    // The backspace row shows that moving back does not erase: the first \b has nowhere to go, two
    // more return to column 0, and X replaces only the a. The prompt's trailing space is missing
    // from the expected text, though it did move the cursor.
    const TeletypeCase cases[] = {
        {"line feed keeps the column", "ab\ncd", "ab\n  cd"},
        {"carriage return goes to the start", "abc\rX", "Xbc"},
        {"both end a line", "Bad driver name\r\n", "Bad driver name\n"},
        {"backspace stops at the first column", "\bab\b\bX", "Xb"},
        {"bell makes no mark", "a\ab", "ab"},
        {"the last column moves on to the next line", std::string(80, 'x') + "y",
         std::string(80, 'x') + "\ny"},
        {"a prompt keeps the cursor behind it", "\r\n  Enter: ", "\n  Enter:"},
    };
    for (const TeletypeCase& c : cases)
        EXPECT_EQ(through_teletype(c.bytes), c.text) << c.name;
}

TEST(TextScreen, ScrollsAtTheBottomAndKeepsWhatScrolledOff) {
    web::TextScreen screen;
    for (int line = 0; line < 30; ++line)
        screen.terminal_text("line " + std::to_string(line) + "\n");
    EXPECT_EQ(screen.lines_above(), 6u); // 30 lines and the cursor's on 25 rows
    // 31 rows less 25 leaves six above, so row r shows line r + 6.
    EXPECT_EQ(screen.row_bytes(0), "line 6");
    EXPECT_EQ(screen.row_bytes(23), "line 29");
    EXPECT_EQ(screen.cursor_row(), 24);
    const std::string text = screen.text();
    EXPECT_EQ(text.substr(0, 14), "line 0\nline 1\n");
    EXPECT_EQ(text.substr(text.size() - 9), "\nline 29\n");
}

TEST(TextScreen, TerminalTextReturnsTheCarriageAndExpandsTabs) {
    web::TextScreen screen;
    // Tab stops are eight columns apart: "adapter" ends at 7 and gets one space, "mode" ends at 12
    // and gets four. Unlike teletype, a bare \n here also returns to column 0.
    screen.terminal_text("adapter\tmode\tnumber\nCGA\tCGAC0\t0\n");
    EXPECT_EQ(screen.text(), "adapter mode    number\nCGA     CGAC0   0\n");
    EXPECT_TRUE(screen.line_ended());
}

TEST(TextScreen, ShowsCodePage437) {
    EXPECT_EQ(through_teletype("\x01\xB0\xDB\xE1\x7F"), "☺░█ß⌂");
    EXPECT_EQ(web::cp437_glyph('A'), "A");
    EXPECT_EQ(web::cp437_glyph(0), " ");
}

TEST(TextScreen, CountsChanges) {
    web::TextScreen screen;
    const uint64_t before = screen.changes();
    screen.teletype('a');
    // Only growth is checked, so one byte may count as several changes.
    EXPECT_GT(screen.changes(), before);
}

} // namespace
