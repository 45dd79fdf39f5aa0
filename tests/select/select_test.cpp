/*
 * Checks how command line words and menu keys turn into a graphics driver and mode. A table
 * exercises namecmp, the word comparison, by itself; the Selection fixture then runs selectgraph
 * with scripted keys, virtual time and captured output. An outcome shows in three places: the
 * return value, the globals graphdriver and graphmode, and the console text. The globals and the
 * captured text outlive a call, so a test that makes several calls clears them wherever a leftover
 * would spoil the next check.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "main/entry.h"
#include "platform/run/console.h"
#include "platform/run/keyboard.h"
#include "platform/run/time.h"
#include "select/select.h"
#include "select/tables.h"

namespace {

TEST(Namecmp, MatchesWhateverTheCaseAndThroughTheNamesTerminator) {
    struct Case {
        const char* arg;
        const char* name;
        int16_t result;
    };
    // Zero is a match and 1 is none, whichever side ends first. If "EGA64" matched "EGA", the word
    // for driver 4 could be taken for driver 3.
    for (const Case& c : {
             Case{"VGA", "VGA", 0},
             Case{"vga", "VGA", 0},
             Case{"vGa", "VGA", 0},
             Case{"ask", "ASK", 0},
             Case{"ASK anything", "ASK", 0}, // a space may stand where the name ends
             Case{"EGA64", "EGA", 1},        // the word goes on where the name has ended
             Case{"EGA", "EGA64", 1},        // the word ends first
             Case{"CG", "CGA", 1},
             Case{"CGAX", "CGA", 1},
             Case{"", "CGA", 1},
             Case{"DETECT", "CGA", 1},
         }) {
        EXPECT_EQ(namecmp(c.arg, c.name), c.result) << c.arg << " / " << c.name;
    }
}

// Runs the selection on the words with the keys waiting, and reports what it printed.
class Selection : public testing::Test {
  protected:
    // The globals start at zero because selectgraph leaves its answer in them, and the test
    // without words expects to find 0 and 0.
    void SetUp() override {
        run::time::use_virtual_time();
        run::keyboard::reset_for_tests();
        run::console::capture_for_tests(&console);
        graphdriver = 0;
        graphmode = 0;
    }
    // The capture holds a pointer to this fixture's string, so it has to be dropped before the
    // string is destroyed.
    void TearDown() override {
        run::console::capture_for_tests(nullptr);
        run::keyboard::reset_for_tests();
    }
    int16_t select(std::vector<const char*> words, std::vector<uint16_t> keys = {}) {
        // The keys have to be waiting before the call, since selectgraph runs through its menus
        // and returns within it.
        run::keyboard::push_scripted(keys);
        words.insert(words.begin(), "crtcard");
        std::vector<char*> argv;
        for (const char* w : words)
            argv.push_back(const_cast<char*>(w));
        // The array ends in a null pointer as main's does, but the count leaves it out: for
        // {"VGA"} the count is 2 and the array holds three pointers.
        argv.push_back(nullptr);
        return selectgraph(static_cast<int16_t>(words.size()), argv.data());
    }
    std::string console;
};

// The low byte is the character and the high byte the scan code, so enter carries 0x0D, while up
// and f1 have no character and a low byte of 0.
constexpr uint16_t enter = 0x1C0D, esc = 0x011B, up = 0x4800, f1 = 0x3B00;
constexpr uint16_t key(char c) {
    return static_cast<uint16_t>(static_cast<unsigned char>(c));
}

TEST_F(Selection, NoWordsMeansDetectionAndPrintsNothing) {
    EXPECT_EQ(select({}), SELECTED);
    EXPECT_EQ(graphdriver, 0);
    EXPECT_EQ(graphmode, 0);
    EXPECT_EQ(console, "");
}

TEST_F(Selection, AdapterWordSetsItsDriverAndDefaultMode) {
    struct Case {
        const char* word;
        int16_t driver, mode;
    };
    // The globals are not cleared between these cases, so egamono's mode 0 after EGA's 1 shows
    // that a default of 0 is written too.
    for (const Case& c : {Case{"cga", 1, 1}, Case{"EGA64", 4, 1}, Case{"EGA", 3, 1},
                          Case{"egamono", 5, 0}, Case{"VGA", 9, 2}, Case{"PC3270", 10, 0}}) {
        EXPECT_EQ(select({c.word}), SELECTED) << c.word;
        EXPECT_EQ(graphdriver, c.driver) << c.word;
        EXPECT_EQ(graphmode, c.mode) << c.word;
    }
    EXPECT_EQ(console, "");
}

TEST_F(Selection, ModeWordReplacesTheDefaultWithoutCheckingThePair) {
    // VGA alone gives mode 2; the second word turns it into 4 and leaves driver 9 alone.
    EXPECT_EQ(select({"VGA", "CGAHI"}), SELECTED);
    EXPECT_EQ(graphdriver, 9);
    EXPECT_EQ(graphmode, 4);
    EXPECT_EQ(console, "");
}

TEST_F(Selection, BadNamesEndTheRunWithMinusOne) {
    EXPECT_EQ(select({"DETECT", "XYZ"}), -1);
    EXPECT_EQ(console, "Bad driver name\r\n"); // the mode word is not looked at
    console.clear();
    EXPECT_EQ(select({"VGA", "XYZ"}), -1);
    EXPECT_EQ(console, "Bad mode name\r\n");
}

// The word that badnameword names is the one whose message the selection printed.
TEST_F(Selection, TheBadNamesWordIsTheOneItsMessageIsAbout) {
    struct Case {
        std::vector<const char*> words;
        std::vector<uint16_t> keys;
        int16_t word;
    };
    // In the last case two enters answer both menus before the mode word is refused.
    for (const Case& c : {Case{{"DETECT", "XYZ"}, {}, driverword}, Case{{"-v"}, {}, driverword},
                          Case{{"VGA", "XYZ"}, {}, modeword}, Case{{"ega64", "-v"}, {}, modeword},
                          Case{{"ask", "XYZ"}, {enter, enter}, modeword}}) {
        console.clear();
        ASSERT_EQ(select(c.words, c.keys), BADNAME) << c.words.front();
        const std::string message =
            c.word == driverword ? "Bad driver name\r\n" : "Bad mode name\r\n";
        // Only the end is compared, because with "ask" the menus and their echoes come before the
        // message.
        EXPECT_EQ(console.substr(console.size() - message.size()), message) << c.words.front();
        std::vector<char*> argv{const_cast<char*>("crtcard")};
        for (const char* w : c.words)
            argv.push_back(const_cast<char*>(w));
        EXPECT_EQ(badnameword(static_cast<int16_t>(argv.size()), argv.data()), c.word)
            << c.words.front();
    }
}

TEST_F(Selection, MenusEchoAfterThePromptsAndIgnoreOtherKeys) {
    struct Case {
        std::vector<const char*> words;
        std::vector<uint16_t> keys;
        int16_t result, driver, mode;
        std::string echoes; // what follows each menu, joined
    };
    const std::string dm = drivermenu, mm = modemenu;
    // A mode word still overrides the menu's answer: with "VGAHI", key 4 echoes CGAHI, which is
    // mode 4, yet the mode ends as 2. With "XYZ" the menu's 4 stays. Esc at the driver menu
    // returns 0 before the mode menu appears, while at the mode menu it keeps the driver's
    // default.
    const std::vector<Case> cases = {
        {{"ASK"},
         {key('x'), up, f1, key('7'), key('t'), key('c')},
         SELECTED,
         8,
         1,
         dm + "ATT400\r\n" + mm + "EGAHI\r\n"},
        {{"ask"}, {key('8'), key('C')}, SELECTED, 9, 1, dm + "VGA\r\n" + mm + "EGAHI\r\n"},
        {{"ASK"}, {enter, key('s')}, SELECTED, 0, 1, dm + "DETECT\r\n" + mm + "IBM8514HI\r\n"},
        {{"ASK"}, {key('0'), esc}, SELECTED, 1, 1, dm + "CGA\r\n" + mm + "DEFAULT\r\n"},
        {{"ASK"}, {key('4'), enter}, SELECTED, 5, 0, dm + "EGAMONO\r\n" + mm + "DEFAULT\r\n"},
        {{"ASK"}, {key('Q'), esc}, 0, 0, 0, dm},
        {{"ASK", "VGAHI"}, {key('0'), key('4')}, SELECTED, 1, 2, dm + "CGA\r\n" + mm + "CGAHI\r\n"},
        {{"ASK", "XYZ"},
         {key('0'), key('4')},
         -1,
         1,
         4,
         dm + "CGA\r\n" + mm + "CGAHI\r\nBad mode name\r\n"},
    };
    for (const Case& c : cases) {
        console.clear();
        graphdriver = 0;
        graphmode = 0;
        const int64_t start_ms = run::time::now_ms();
        EXPECT_EQ(select(c.words, c.keys), c.result) << c.echoes;
        EXPECT_EQ(graphdriver, c.driver) << c.echoes;
        EXPECT_EQ(graphmode, c.mode) << c.echoes;
        EXPECT_EQ(console, c.echoes);
        // The mode menu's answer, whatever it is, is followed by a pause of 300 ms.
        const bool asked_mode = c.echoes.find(mm) != std::string::npos;
        // The exact comparison depends on virtual time; a real clock would add the time the code
        // itself takes.
        EXPECT_EQ(run::time::now_ms() - start_ms, asked_mode ? 300 : 0) << c.echoes;
        // Keys that a case left unread would otherwise answer the next case's menus.
        run::keyboard::reset_for_tests();
    }
}

TEST(Menus, AreLaidOutInColumnsOfThirteen) {
    // Every item but a line's last fills 13 characters; titles and prompts are indented 8.
    const std::string text = modemenu;
    // "F. EGAMONOHI" is 12 characters and gets one space, "G. HGCHI" is 8 and gets five; the
    // line's last item has no padding before the line break.
    EXPECT_NE(text.find("\r\nF. EGAMONOHI G. HGCHI     H. ATT400C0  I. ATT400C1  J. ATT400C2\r\n"),
              std::string::npos);
    EXPECT_EQ(text.substr(text.size() - 2), ": ");
    EXPECT_EQ(std::string(drivermenu).substr(0, 2), "\r\n");
}

} // namespace
