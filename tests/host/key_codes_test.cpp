/*
 * Checks how terminal input and key scripts become 16-bit key codes, whose high byte is a scan
 * code and whose low byte is a character, either of which may be zero. Plain bytes go through
 * code_for_byte. Bytes that start with ESC go through match_escape_sequence, whose status and
 * length tell the caller what was found and how much input it used up. Scripts go through
 * parse_key_script, which yields a list of codes or an error text. The tests share no state, and
 * their tables hold the expected codes.
 */
#include "platform/host/key_codes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using host::key_codes::code_for_byte;
using host::key_codes::match_escape_sequence;
using host::key_codes::parse_key_script;
using host::key_codes::SequenceStatus;

// The byte is held as an int so that a failure message prints it as a number; a uint8_t would be
// streamed as a character.
struct ByteCase {
    int byte;
    uint16_t code;
};

// Shift changes the low byte and leaves the scan code alone: 'a' is 0x1E61 and 'A' is 0x1E41.
// Control bytes such as 1 take the scan code of their letter, giving 0x1E01. Both 13 and 10 are
// Enter, 0x1C0D, and both 8 and 127 are Backspace, 0x0E08. Bytes without a key, such as 28 or
// 0xE9, keep their value under a zero scan code.
TEST(KeyCodesTest, BytesGiveTheCodesOfAUsKeyboard) {
    // clang-format off
    const ByteCase cases[] = {
        {'a', 0x1E61}, {'A', 0x1E41}, {'z', 0x2C7A}, {'Z', 0x2C5A}, {'q', 0x1071},
        {'m', 0x326D}, {'p', 0x1970}, {'l', 0x266C},
        {'1', 0x0231}, {'9', 0x0A39}, {'0', 0x0B30}, {'!', 0x0221}, {')', 0x0B29},
        {'@', 0x0340}, {'-', 0x0C2D}, {'_', 0x0C5F}, {'=', 0x0D3D}, {'+', 0x0D2B},
        {'[', 0x1A5B}, {'}', 0x1B7D}, {';', 0x273B}, {':', 0x273A}, {'\'', 0x2827},
        {'"', 0x2822}, {'`', 0x2960}, {'~', 0x297E}, {'\\', 0x2B5C}, {'|', 0x2B7C},
        {',', 0x332C}, {'<', 0x333C}, {'.', 0x342E}, {'>', 0x343E}, {'/', 0x352F},
        {'?', 0x353F}, {' ', 0x3920},
        {13, 0x1C0D}, {10, 0x1C0D}, {27, 0x011B}, {8, 0x0E08}, {127, 0x0E08}, {9, 0x0F09},
        {1, 0x1E01}, {3, 0x2E03}, {26, 0x2C1A}, {17, 0x1011}, {4, 0x2004},
        {0, 0x0000}, {28, 0x001C}, {31, 0x001F}, {128, 0x0080}, {0xE9, 0x00E9}, {255, 0x00FF},
    };
    // clang-format on
    for (const ByteCase& c : cases)
        EXPECT_EQ(code_for_byte(static_cast<uint8_t>(c.byte)), c.code) << "byte " << c.byte;
}

// Covers the characters that the table above leaves out. The loop stops before 0x7F because that
// byte becomes Backspace and does not keep its own value.
TEST(KeyCodesTest, EveryPrintableCharacterHasAScanCodeAndItself) {
    for (int byte = 0x20; byte < 0x7F; ++byte) {
        const uint16_t code = code_for_byte(static_cast<uint8_t>(byte));
        EXPECT_EQ(code & 0xFF, byte);
        EXPECT_NE(code >> 8, 0) << "byte " << byte;
    }
}

// Serves both the known and the ignored sequences; the ignored ones carry a code of 0 that their
// test does not compare.
struct SequenceCase {
    std::string bytes;
    uint16_t code;
};

// Terminals spell one key in several ways: Home comes as ESC [ H, ESC O H, ESC [ 1 ~ or ESC [ 7 ~,
// and all four give 0x4700. Modifier parameters are dropped, so ESC [ 1 ; 5 A is plain Up, 0x4800.
// The low byte is zero because these keys have no character.
TEST(KeyCodesTest, KnownSequencesAreOneKey) {
    const SequenceCase cases[] = {
        {"\x1b[A", 0x4800},    {"\x1b[B", 0x5000},    {"\x1b[C", 0x4D00},    {"\x1b[D", 0x4B00},
        {"\x1bOA", 0x4800},    {"\x1bOB", 0x5000},    {"\x1bOC", 0x4D00},    {"\x1bOD", 0x4B00},
        {"\x1b[H", 0x4700},    {"\x1b[F", 0x4F00},    {"\x1bOH", 0x4700},    {"\x1bOF", 0x4F00},
        {"\x1b[1~", 0x4700},   {"\x1b[2~", 0x5200},   {"\x1b[3~", 0x5300},   {"\x1b[4~", 0x4F00},
        {"\x1b[5~", 0x4900},   {"\x1b[6~", 0x5100},   {"\x1b[7~", 0x4700},   {"\x1b[8~", 0x4F00},
        {"\x1bOP", 0x3B00},    {"\x1bOQ", 0x3C00},    {"\x1bOR", 0x3D00},    {"\x1bOS", 0x3E00},
        {"\x1b[11~", 0x3B00},  {"\x1b[12~", 0x3C00},  {"\x1b[13~", 0x3D00},  {"\x1b[14~", 0x3E00},
        {"\x1b[[A", 0x3B00},   {"\x1b[[B", 0x3C00},   {"\x1b[[C", 0x3D00},   {"\x1b[[D", 0x3E00},
        {"\x1b[[E", 0x3F00},   {"\x1b[15~", 0x3F00},  {"\x1b[17~", 0x4000},  {"\x1b[18~", 0x4100},
        {"\x1b[19~", 0x4200},  {"\x1b[20~", 0x4300},  {"\x1b[21~", 0x4400},  {"\x1b[23~", 0x8500},
        {"\x1b[24~", 0x8600},  {"\x1b[1;5A", 0x4800}, {"\x1b[1;2D", 0x4B00}, {"\x1b[5;5~", 0x4900},
        {"\x1b[3;2~", 0x5300}, {"\x1b[1;2P", 0x3B00}, {"\x1bO5C", 0x4D00},   {"\x1b[15;3~", 0x3F00},
    };
    for (const SequenceCase& c : cases) {
        const auto match = match_escape_sequence(c.bytes);
        // Dropping the first byte keeps a raw ESC out of the failure message, where a terminal
        // would act on it.
        EXPECT_EQ(match.status, SequenceStatus::key) << c.bytes.substr(1);
        EXPECT_EQ(match.code, c.code) << c.bytes.substr(1);
        // A shorter length would leave the tail of the sequence to be read as typed characters.
        EXPECT_EQ(match.length, c.bytes.size()) << c.bytes.substr(1);
    }
}

// ESC [ B is Down. The x and y after it are further input, so the length is 3 although five bytes
// were passed.
TEST(KeyCodesTest, ASequenceEndsAtItsFinalByte) {
    const auto match = match_escape_sequence("\x1b[Bxy");
    EXPECT_EQ(match.status, SequenceStatus::key);
    EXPECT_EQ(match.code, 0x5000);
    EXPECT_EQ(match.length, 3u);
}

// More bytes could still turn these into a key, as ESC [ 1 5 becomes F5 once ~ arrives. A lone ESC
// counts as incomplete too, so the matcher leaves it to its caller to decide when no more will
// come.
TEST(KeyCodesTest, PrefixesOfSequencesAskForMore) {
    for (const std::string bytes :
         {"\x1b", "\x1b[", "\x1bO", "\x1b[1", "\x1b[1;5", "\x1b[[", "\x1b[15", "\x1bO5"})
        EXPECT_EQ(match_escape_sequence(bytes).status, SequenceStatus::incomplete)
            << bytes.substr(1);
}

// The length must still cover the whole sequence, or a reply such as ESC [ 12 ; 40 R would leave
// digits behind as keystrokes. ESC [ [ F ends one byte later than ESC [ F would, because of its
// second bracket.
TEST(KeyCodesTest, UnknownCompleteSequencesAreIgnoredWhole) {
    const SequenceCase cases[] = {
        {"\x1b[99~", 0},   {"\x1b[16~", 0},     {"\x1b[E", 0}, {"\x1b[[F", 0}, {"\x1b[12;40R", 0},
        {"\x1b[?1;2c", 0}, {"\x1b[<0;5;9M", 0}, {"\x1b[I", 0}, {"\x1bOM", 0},  {"\x1b[2 q", 0},
    };
    for (const SequenceCase& c : cases) {
        const auto match = match_escape_sequence(c.bytes);
        EXPECT_EQ(match.status, SequenceStatus::ignored) << c.bytes.substr(1);
        EXPECT_EQ(match.length, c.bytes.size()) << c.bytes.substr(1);
    }
}

// The length of 3 covers ESC [ 1 and leaves the carriage return in the input, so an Enter typed
// after a broken sequence is not lost.
TEST(KeyCodesTest, AControlByteCutsASequenceShortAndIsLeftAsAKey) {
    const auto match = match_escape_sequence("\x1b[1\r");
    EXPECT_EQ(match.status, SequenceStatus::ignored);
    EXPECT_EQ(match.length, 3u);
}

// The 42 bytes have no final byte, yet the answer is not incomplete: a caller would otherwise go
// on waiting and buffering without end.
TEST(KeyCodesTest, AnOverlongSequenceIsIgnoredAsFarAsItCame) {
    const std::string bytes = "\x1b[" + std::string(40, '1');
    const auto match = match_escape_sequence(bytes);
    EXPECT_EQ(match.status, SequenceStatus::ignored);
    EXPECT_EQ(match.length, bytes.size());
}

// Just the ESC is used up, hence the length of 1. In ESC ESC [ A the first ESC stands alone and
// the remaining three bytes can then be matched as Up.
TEST(KeyCodesTest, EscBeforeAnythingElseIsAKeyOfItsOwn) {
    for (const std::string bytes : {"\x1bx", "\x1b\x1b[A", "\x1b\r", "\x1b "}) {
        const auto match = match_escape_sequence(bytes);
        EXPECT_EQ(match.status, SequenceStatus::not_a_sequence) << bytes.substr(1);
        EXPECT_EQ(match.length, 1u);
    }
}

// The codes are not one run: F10 is 0x4400 but F11 jumps to 0x8500. Numbers outside 1 to 12 give
// 0, which is no function key's code.
TEST(KeyCodesTest, FunctionKeysByNumber) {
    EXPECT_EQ(host::key_codes::function_key(1), 0x3B00);
    EXPECT_EQ(host::key_codes::function_key(10), 0x4400);
    EXPECT_EQ(host::key_codes::function_key(11), 0x8500);
    EXPECT_EQ(host::key_codes::function_key(12), 0x8600);
    EXPECT_EQ(host::key_codes::function_key(0), 0);
    EXPECT_EQ(host::key_codes::function_key(13), 0);
}

// An empty list is a valid result, as for the empty script, and differs from the missing value
// that signals an error.
struct ScriptCase {
    std::string script;
    std::vector<uint16_t> codes;
};

// Names match in any letter case. A literal < has to be written <lt>, and what follows is then
// plain text: <lt>Esc> gives five keystrokes, not the Esc key. A > outside a name stands for
// itself, and a newline is Enter.
TEST(KeyScriptTest, CharactersAndNamesBecomeKeystrokes) {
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

// Spaces inside the brackets are not trimmed, so <enter > is unknown. In <Esc><Up the message must
// quote <Up, the name that is not closed, although <Esc> before it was valid.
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

// Positions count from 1 and point at the opening bracket: in ab<Foo> it is the third character.
// The same string serves both calls, so the second must put its own message there.
TEST(KeyScriptTest, ErrorsSayWhereAndWhetherTheNameIsUnknownOrUnterminated) {
    std::string error;
    parse_key_script("ab<Foo>", error);
    EXPECT_NE(error.find("unknown"), std::string::npos) << error;
    EXPECT_NE(error.find("character 3"), std::string::npos) << error;
    parse_key_script("x<Enter", error);
    EXPECT_NE(error.find("unterminated"), std::string::npos) << error;
    EXPECT_NE(error.find("character 2"), std::string::npos) << error;
}

// Ties the help text to the parser in both directions for the names listed: the help must mention
// each one, and the parser must accept it exactly as spelled there.
TEST(KeyScriptTest, HelpNamesEveryKeyTheParserKnows) {
    const std::string help = host::key_codes::key_script_help();
    for (const char* name : {"<Enter>", "<Esc>", "<Tab>", "<Backspace>", "<Space>", "<Up>",
                             "<Down>", "<Left>", "<Right>", "<Home>", "<End>", "<PgUp>", "<PgDn>",
                             "<Ins>", "<Del>", "<F1>", "<F12>", "<lt>"}) {
        EXPECT_NE(help.find(name), std::string::npos) << name;
        std::string error;
        EXPECT_TRUE(parse_key_script(name, error).has_value()) << name;
    }
}

} // namespace
