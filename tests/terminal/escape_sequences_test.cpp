/*
 * Pins down how match_escape_sequence() sorts bytes that begin with ESC: a known key, a complete
 * but unknown sequence, a prefix that needs more bytes, or an ESC that stands alone. The status
 * says which case holds, and the length how many leading bytes it covers, so that whatever follows
 * can be read as further input. The tests share no state.
 */
#include "platform/terminal/escape_sequences.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using terminal::escape_sequences::match_escape_sequence;
using terminal::escape_sequences::SequenceStatus;

struct SequenceCase {
    std::string bytes;
    // Stays 0 and unchecked in the table of ignored sequences, which compares only status and
    // length.
    uint16_t code;
};

TEST(EscapeSequencesTest, KnownSequencesAreOneKey) {
    // Several spellings give one code: Up is 0x4800 as ESC [ A and as ESC O A. Modifiers are
    // dropped, so ESC [ 1;5A gives 0x4800 as well.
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
        EXPECT_EQ(match.status, SequenceStatus::key) << c.bytes.substr(1);
        EXPECT_EQ(match.code, c.code) << c.bytes.substr(1);
        EXPECT_EQ(match.length, c.bytes.size()) << c.bytes.substr(1);
    }
}

TEST(EscapeSequencesTest, ASequenceEndsAtItsFinalByte) {
    const auto match = match_escape_sequence("\x1b[Bxy");
    EXPECT_EQ(match.status, SequenceStatus::key);
    EXPECT_EQ(match.code, 0x5000);
    EXPECT_EQ(match.length, 3u);
}

// ESC [ 15 could still become ESC [ 15~ (F5), so the answer must not be key or ignored yet.
TEST(EscapeSequencesTest, PrefixesOfSequencesAskForMore) {
    for (const std::string bytes :
         {"\x1b", "\x1b[", "\x1bO", "\x1b[1", "\x1b[1;5", "\x1b[[", "\x1b[15", "\x1bO5"})
        EXPECT_EQ(match_escape_sequence(bytes).status, SequenceStatus::incomplete)
            << bytes.substr(1);
}

TEST(EscapeSequencesTest, UnknownCompleteSequencesAreIgnoredWhole) {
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

// Three bytes, ESC [ 1, are dropped; the CR is not counted, so an Enter after a broken sequence is
// not lost.
TEST(EscapeSequencesTest, AControlByteCutsASequenceShortAndIsLeftAsAKey) {
    const auto match = match_escape_sequence("\x1b[1\r");
    EXPECT_EQ(match.status, SequenceStatus::ignored);
    EXPECT_EQ(match.length, 3u);
}

// No final byte ends these 42 bytes (2 + 40), yet the status is not incomplete: a bound on length
// keeps endless parameters from asking for more forever.
TEST(EscapeSequencesTest, AnOverlongSequenceIsIgnoredAsFarAsItCame) {
    const std::string bytes = "\x1b[" + std::string(40, '1');
    const auto match = match_escape_sequence(bytes);
    EXPECT_EQ(match.status, SequenceStatus::ignored);
    EXPECT_EQ(match.length, bytes.size());
}

// Only the ESC is consumed, so in ESC ESC [ A the remaining three bytes can still match as Up.
TEST(EscapeSequencesTest, EscBeforeAnythingElseIsAKeyOfItsOwn) {
    for (const std::string bytes : {"\x1bx", "\x1b\x1b[A", "\x1b\r", "\x1b "}) {
        const auto match = match_escape_sequence(bytes);
        EXPECT_EQ(match.status, SequenceStatus::not_a_sequence) << bytes.substr(1);
        EXPECT_EQ(match.length, 1u);
    }
}

} // namespace
