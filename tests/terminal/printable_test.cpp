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
        {"\xe2\x82\xac \xf0\x9f\x96\xa5 \xc2\xa0", "\xe2\x82\xac \xf0\x9f\x96\xa5 \xc2\xa0"},
        // C1 controls, as raw bytes (an 8-bit CSI) and as the characters U+0080 to U+009F.
        {"a\x9b[2Jb", "a\\233[2Jb"},
        {"\x80\x9f", "\\200\\237"},
        {"\xc2\x9b[2J", "\\302\\233[2J"},
        {"\xc2\x80\xc2\x85", "\\302\\200\\302\\205"},
        // Bytes that are not well-formed UTF-8: alone, overlong, a surrogate, past U+10FFFF,
        // cut short.
        {"\xff.png", "\\377.png"},
        {"\xc0\xaf", "\\300\\257"},
        {"\xed\xa0\x80", "\\355\\240\\200"},
        {"\xf4\x90\x80\x80", "\\364\\220\\200\\200"},
        {"caf\xc3", "caf\\303"},
        {"\xe2\x82x", "\\342\\202x"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(terminal::printable(c.text), c.shown) << c.shown;
}

} // namespace
