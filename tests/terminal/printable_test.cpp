#include "platform/terminal/printable.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Printable, WritesControlBytesInOctalAndDoublesBackslashes) {
    struct Case {
        std::string text;
        std::string shown;
    };
    const Case cases[] = {
        {"card.png", "card.png"},
        {"a\x1b[2Jb", "a\\033[2Jb"},
        {"\x01", "\\001"},
        {"\x1f\x7f", "\\037\\177"},
        {"tab\there\nnext\r", "tab\\011here\\012next\\015"},
        {"back\\slash", "back\\\\slash"},
        {"\\033", "\\\\033"}, // typed as text, told apart from a real ESC
        {" ~", " ~"},
        {"caf\xc3\xa9", "caf\xc3\xa9"}, // UTF-8 stays as it is
    };
    for (const Case& c : cases)
        EXPECT_EQ(terminal::printable(c.text), c.shown) << c.shown;
}

} // namespace
