/*
 * Feeds key scripts to parse_key_script and checks the 16-bit codes or the error text that come
 * back. In a code the high byte is the keyboard's scan code and the low byte the character, so 2
 * becomes 0x0332, while a key without a character, such as Up at 0x4800, has a zero low byte. A
 * failure is an empty result with its reason in the error string, and the help text is held
 * against the same parser.
 */
#include "platform/command_line/key_script.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using command_line::parse_key_script;

struct ScriptCase {
    std::string script;
    std::vector<uint16_t> codes;
};

TEST(KeyScriptTest, CharactersAndNamesBecomeKeystrokes) {
    // Names match in any letter case, and a newline gives the same 0x1C0D as <Enter>. A bare > is
    // typed as itself, so <lt>Esc> comes out as five plain characters and not as the Esc key.
    const ScriptCase cases[] = {
        {"", {}},
        {"2a", {0x0332, 0x1E61}},
        {"<Enter>", {0x1C0D}},
        {"<enter><ENTER><eNtEr>", {0x1C0D, 0x1C0D, 0x1C0D}},
        {"<Esc><Tab><Backspace><Space>", {0x011B, 0x0F09, 0x0E08, 0x3920}},
        {"<Up><Down><Left><Right>", {0x4800, 0x5000, 0x4B00, 0x4D00}},
        {"<Home><End><PgUp><PgDn><Ins><Del>", {0x4700, 0x4F00, 0x4900, 0x5100, 0x5200, 0x5300}},
        {"<F1><F5><F10><F11><F12>", {0x3B00, 0x3F00, 0x4400, 0x8500, 0x8600}},
        {"<lt>", {0x333C}},
        {"<lt>Esc>", {0x333C, 0x1245, 0x1F73, 0x2E63, 0x343E}},
        {">", {0x343E}},
        {"1\n2", {0x0231, 0x1C0D, 0x0332}},
        {"3<Enter><Down><Esc>", {0x0433, 0x1C0D, 0x5000, 0x011B}},
    };
    for (const ScriptCase& c : cases) {
        std::string error;
        const auto codes = parse_key_script(c.script, error);
        ASSERT_TRUE(codes.has_value()) << c.script << ": " << error;
        EXPECT_EQ(*codes, c.codes) << c.script;
        EXPECT_EQ(error, "");
    }
}

struct ScriptErrorCase {
    std::string script;
    std::string named; // what the message must quote
};

TEST(KeyScriptTest, UnknownAndUnterminatedNamesAreErrorsThatNameThem) {
    const ScriptErrorCase cases[] = {
        {"ab<Foo>", "<Foo>"},     {"<F13>", "<F13>"},   {"<>", "<>"}, {"<F0>", "<F0>"},
        {"<enter >", "<enter >"}, {"<Enter", "<Enter"}, {"12<", "<"}, {"<Esc><Up", "<Up"},
    };
    for (const ScriptErrorCase& c : cases) {
        std::string error;
        EXPECT_FALSE(parse_key_script(c.script, error).has_value()) << c.script;
        EXPECT_NE(error.find(c.named), std::string::npos) << c.script << ": " << error;
    }
}

TEST(KeyScriptTest, ErrorsSayWhereAndWhetherTheNameIsUnknownOrUnterminated) {
    std::string error;
    parse_key_script("ab<Foo>", error);
    EXPECT_NE(error.find("unknown"), std::string::npos) << error;
    // Positions count from 1 and point at the opening bracket: in ab<Foo> two characters precede
    // it, hence 3.
    EXPECT_NE(error.find("character 3"), std::string::npos) << error;
    parse_key_script("x<Enter", error);
    EXPECT_NE(error.find("unterminated"), std::string::npos) << error;
    EXPECT_NE(error.find("character 2"), std::string::npos) << error;
}

TEST(KeyScriptTest, HelpNamesEveryKeyTheParserKnows) {
    const std::string help = command_line::key_script_help();
    for (const char* name : {"<Enter>", "<Esc>", "<Tab>", "<Backspace>", "<Space>", "<Up>",
                             "<Down>", "<Left>", "<Right>", "<Home>", "<End>", "<PgUp>", "<PgDn>",
                             "<Ins>", "<Del>", "<F1>", "<F12>", "<lt>"}) {
        EXPECT_NE(help.find(name), std::string::npos) << name;
        std::string error;
        EXPECT_TRUE(parse_key_script(name, error).has_value()) << name;
    }
}

} // namespace
