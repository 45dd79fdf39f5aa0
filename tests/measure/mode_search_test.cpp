// Which card a capture holds: found by trying every mode when nothing names it, taken from a
// crtcard PNG's own texts, and the words refused when another mode matches clearly better.
#include <deque>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/measure/capture.h"
#include "support/capture_fixtures.h"
#include "support/case_names.h"
#include "support/mode_search_fixtures.h"

namespace {

using test_support::PrintTo;

// A capture made from the card of the words by a command that keeps none of its texts.
measure::Capture capture_of(const char* name, const char* words, const char* command) {
    const test_support::CaptureCase c{name, words, command, "png", 0, 0, 0, 0, false, true, true};
    std::string reason;
    std::optional<measure::Capture> capture =
        measure::read_capture(test_support::make_capture(c), reason);
    EXPECT_TRUE(capture) << reason;
    if (capture) {
        EXPECT_TRUE(capture->texts.empty()) << command;
    }
    return capture ? *capture : measure::Capture{};
}

bool names(const measure::Report& report, const std::string& mode) {
    if (report.mode == mode)
        return true;
    for (const std::string& equal : report.equal_modes)
        if (equal == mode)
            return true;
    return false;
}

struct SearchCase {
    const char* name;
    const char* words;
    const char* command;
    const char* equal; // a mode that draws the same picture and is listed as equal, or nullptr
};

// clang-format off
const SearchCase search_cases[] = {
    {"vgahi_1080",     "VGA VGAHI",         "ffmpeg -y -i {in} -vf scale=1920:1080:flags=bilinear {out}", nullptr},
    {"egahi_xga",      "EGA EGAHI",         "ffmpeg -y -i {in} -vf scale=1024:768:flags=lanczos {out}",   "VGAMED"},
    {"cgac1_own",      "CGA CGAC1",         "convert {in} -strip {out}",                                  "MCGAC1"},
    {"hgchi_scaled",   "HGC HGCHI",         "ffmpeg -y -i {in} -vf scale=1440:1080:flags=bicubic {out}",  nullptr},
    {"ibm8514hi_half", "IBM8514 IBM8514HI", "ffmpeg -y -i {in} -vf scale=800:600:flags=lanczos {out}",    nullptr},
    {"att400hi",       "ATT400 ATT400HI",   "ffmpeg -y -i {in} -vf scale=1280:960:flags=lanczos {out}",   nullptr},
};
// clang-format on

class ModeSearch : public testing::TestWithParam<SearchCase> {};

// The mode is found, with the modes of its picture listed as equal and a runner-up that
// matches worse.
TEST_P(ModeSearch, FindsTheModeWithoutWords) {
    const SearchCase& c = GetParam();
    const measure::Capture capture = capture_of(c.name, c.words, c.command);
    const measure::Report report = test_support::measure_as_command(capture, "").report;
    ASSERT_TRUE(report.found) << report.reason;
    const std::string mode = std::string(c.words).substr(std::string(c.words).find(' ') + 1);
    // Or, where another card is nearly as like the capture, that one with the doubt said.
    const bool close = report.match - report.runner_up_match < 0.02;
    EXPECT_TRUE(names(report, mode) || (close && report.runner_up_mode == mode)) << report.mode;
    if (close) {
        EXPECT_FALSE(report.notes.empty());
    }
    EXPECT_EQ(report.mode_from, "search");
    if (c.equal != nullptr) {
        EXPECT_TRUE(names(report, c.equal) && report.mode != c.equal) << report.mode;
    }
    ASSERT_TRUE(report.has_runner_up);
    EXPECT_FALSE(names(report, report.runner_up_mode));
    // The runner-up matches worse, or nearly as well and worse in colour.
    EXPECT_LE(report.runner_up_match - report.match, 0.02);
    EXPECT_GT(report.match, 0.8);
}

INSTANTIATE_TEST_SUITE_P(Captures, ModeSearch, testing::ValuesIn(search_cases),
                         test_support::case_name);

// Every mode of the table, at its own size with its texts taken out and scaled to 1280x960 by
// ffmpeg (the slow sweep).
std::vector<SearchCase> every_mode() {
    static std::deque<std::string> texts;
    std::vector<SearchCase> cases;
    for (const measure::CardName& mode : test_support::table_modes())
        for (const bool scaled : {false, true}) {
            const char* words = texts.emplace_back(mode.adapter + " " + mode.mode).c_str();
            const char* name =
                texts.emplace_back(mode.mode + (scaled ? "_scaled" : "_own")).c_str();
            cases.push_back({name, words,
                             scaled ? "ffmpeg -y -i {in} -vf scale=1280:960:flags=lanczos {out}"
                                    : "convert {in} -strip {out}",
                             nullptr});
        }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(SweepModes, ModeSearch, testing::ValuesIn(every_mode()),
                         test_support::case_name);

struct WrongWordsCase {
    const char* name;
    const char* card;    // the card in the capture
    const char* command; // how the capture was made
    const char* words;   // the words it is measured with
    bool refused;        // whether another mode matches better by more than the margin
};

// clang-format off
const WrongWordsCase wrong_words_cases[] = {
    {"ega_as_vga",      "EGA EGAHI", "convert {in} -strip {out}",                                "VGA VGAHI",  true},
    {"vga_as_ega",      "VGA VGAHI", "ffmpeg -y -i {in} -vf scale=1280:960:flags=lanczos {out}", "EGA EGAHI",  true},
    {"cga_as_vga",      "CGA CGAC1", "ffmpeg -y -i {in} -vf scale=960:600:flags=lanczos {out}",  "VGA VGAHI",  true},
    {"hgc_as_vga",      "HGC HGCHI", "convert {in} -strip {out}",                                "VGA VGAHI",  true},
    // Modes that draw the same picture are one: either name is right.
    {"ega_as_vgamed",   "EGA EGAHI", "convert {in} -strip {out}",                                "VGA VGAMED", false},
    // The right words, on a capture blurred enough that the search is made, stand.
    {"vga_blurred",     "VGA VGAHI", "convert {in} -filter Lanczos -resize 1280x960! -blur 0x2.5 {out}", "VGA VGAHI", false},
};
// clang-format on

class WrongWords : public testing::TestWithParam<WrongWordsCase> {};

TEST_P(WrongWords, AreRefusedWithTheBetterModeAndBothFigures) {
    const WrongWordsCase& c = GetParam();
    const measure::Capture capture = capture_of(c.name, c.card, c.command);
    const measure::Report report = test_support::measure_as_command(capture, c.words).report;
    if (!c.refused) {
        EXPECT_TRUE(report.found) << report.reason;
        return;
    }
    EXPECT_FALSE(report.found);
    EXPECT_TRUE(report.other_card);
    const std::string card = std::string(c.card).substr(std::string(c.card).find(' ') + 1);
    const std::string named = std::string(c.words).substr(std::string(c.words).find(' ') + 1);
    EXPECT_NE(report.reason.find("the card of " + card + " (match "), std::string::npos)
        << report.reason;
    EXPECT_NE(report.reason.find("not of " + named + " (match "), std::string::npos)
        << report.reason;
    // Both figures, the words' the lower by more than the margin.
    const size_t first = report.reason.find("(match ") + 7;
    const size_t second = report.reason.find("(match ", first) + 7;
    const double best = std::atof(report.reason.c_str() + first);
    const double own = std::atof(report.reason.c_str() + second);
    EXPECT_GT(best - own, measure::wrong_words_margin) << report.reason;
}

INSTANTIATE_TEST_SUITE_P(Captures, WrongWords, testing::ValuesIn(wrong_words_cases),
                         test_support::case_name);

// A crtcard PNG names its card in its texts: no search, no runner-up.
TEST(ModeFromTexts, TheFileNamesItsCard) {
    std::string reason;
    const std::optional<measure::Capture> capture =
        measure::read_capture(test_support::card_picture("EGA64 EGA64HI"), reason);
    ASSERT_TRUE(capture) << reason;
    const measure::Report report = test_support::measure_as_command(*capture, "").report;
    ASSERT_TRUE(report.found) << report.reason;
    EXPECT_EQ(report.mode, "EGA64HI");
    EXPECT_EQ(report.mode_from, "file");
    EXPECT_FALSE(report.has_runner_up);
}

// A card of the user's size is named by its texts, or with --size; without either no listed
// mode is said to fit, and --size is suggested.
TEST(ModeFromTexts, ACardOfItsOwnSize) {
    const std::string card = test_support::card_picture("--size 1280x720");
    std::string reason;
    const std::optional<measure::Capture> capture = measure::read_capture(card, reason);
    ASSERT_TRUE(capture) << reason;
    const measure::Report named = test_support::measure_as_command(*capture, "").report;
    ASSERT_TRUE(named.found) << named.reason;
    EXPECT_EQ(named.mode, "VGA 1280x720");
    EXPECT_EQ(named.mode_from, "file");

    const measure::Capture stripped = capture_of("size_stripped", "--size 1280x720",
                                                 "ffmpeg -y -i {in} -vf scale=1920:1080 {out}");
    const measure::Report searched = test_support::measure_as_command(stripped, "").report;
    EXPECT_FALSE(searched.found);
    EXPECT_NE(searched.reason.find("no listed mode's card fits"), std::string::npos)
        << searched.reason;
    EXPECT_NE(searched.reason.find("--size 1920x1080"), std::string::npos) << searched.reason;
}

} // namespace
