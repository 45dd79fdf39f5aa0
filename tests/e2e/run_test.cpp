// The crtcard binary at a terminal: every way a run can end, the menus byte for byte, and the
// terminal left as it was found.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "select/tables.h"
#include "support/case_names.h"
#include "support/crtcard_run.h"
#include "support/process.h"
#include "support/scratch.h"

namespace {

using test_support::PrintTo;

namespace fs = std::filesystem;

// The expected menus come from select/tables.h rather than a copy here, so a change of wording
// there changes the expectation with it. As std::string they can be joined with + to the echoed
// names.
const std::string driver_menu = drivermenu;
const std::string mode_menu = modemenu;
// After the library's message the start-up says, on standard error, why there is no window.
const std::string no_display_reason =
    "crtcard: no display is named: neither DISPLAY nor WAYLAND_DISPLAY is set\r\n";
// After a bad name it says where the names are.
const std::string list_hint = "crtcard: crtcard --list shows the adapters and modes\r\n";

using test_support::Scratch;

process::Options crtcard(std::vector<std::string> args) {
    return test_support::crtcard_at_terminal(std::move(args));
}

// The checks shared by the runs that end at the terminal. Standard error isn't piped in those
// runs, so its lines are expected within the console text. All four checks are EXPECTs: a wrong
// status still lets the text and the terminal settings be reported.
void expect_clean_end(const process::Result& result, int status, const std::string& console) {
    EXPECT_TRUE(result.exited_with(status)) << result.summary();
    // Both sides are escaped, so a failure shows them in the same form, control bytes included.
    EXPECT_EQ(process::escaped(result.terminal), process::escaped(console));
    EXPECT_EQ(result.standard_output, "");
    EXPECT_EQ(result.termios_after_text, result.termios_before_text);
}

// One run and its expected end. Steps stay empty for a run that needs no typing, and console is
// the whole terminal text, not a part to look for.
struct EndingCase {
    const char* name;
    std::vector<std::string> args; // CARD stands for a picture's path in the test's folder
    std::vector<process::Step> steps;
    int status;
    std::string console;
};

class RunEndings : public testing::TestWithParam<EndingCase> {};

TEST_P(RunEndings, PrintExactlyTheirTextAndEndWithTheirStatus) {
    const EndingCase& c = GetParam();
    Scratch scratch;
    std::vector<std::string> args = c.args;
    // Only an argument that is exactly CARD is replaced, in a copy because the case is const:
    // {"--png", "CARD"} becomes --png and the path of card.png in this test's own folder.
    for (std::string& arg : args)
        if (arg == "CARD")
            arg = scratch.path("card.png");
    process::Options options = crtcard(args);
    options.steps = c.steps;
    expect_clean_end(process::run(options), c.status, c.console);
}

// The generator at the end supplies the test names, which GoogleTest requires to be unique and
// free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Table, RunEndings,
    testing::Values(
        EndingCase{"KeyEndsTheClock", {"--png", "CARD", "--keys", "x"}, {}, 0, ""},
        EndingCase{"EscInTheDriverMenu",
                   {"ASK"},
                   {process::expect_then_send(": ", "\x1b")},
                   0,
                   driver_menu},
        EndingCase{"BadDriverName", {"DETECT"}, {}, 255, "Bad driver name\r\n" + list_hint},
        EndingCase{"BadModeName", {"vga", "VGAXX"}, {}, 255, "Bad mode name\r\n" + list_hint},
        EndingCase{"ModeTheDriverLacks",
                   {"VGA", "CGAHI"},
                   {},
                   246,
                   " Graphics System Error: Invalid graphics mode for selected driver\r\n"},
        EndingCase{"NoDisplayToShowOn",
                   {},
                   {},
                   254,
                   " Graphics System Error: Graphics hardware not detected\r\n" +
                       no_display_reason}),
    test_support::case_name);

TEST(Menus, AskAtTheTerminalIgnoringOtherKeysThenDrawTheCard) {
    Scratch scratch;
    const std::string png = scratch.path("card.png");
    process::Options options = crtcard({"ASK", "--png", png});
    // Letters, an arrow, a function key and Enter's neighbours do nothing in the driver menu;
    // in the mode menu t and arrows do nothing, and p picks VGAHI.
    options.steps = {process::expect_then_send("detect: ", "x"),
                     process::send("\x1b[A"),
                     process::send("\x1bOP"),
                     process::send("\x1b[15~"),
                     process::send("8"),
                     process::expect_then_send("default: ", "t"),
                     process::send("\x1b[D"),
                     process::send("p")};
    const process::Result result = process::run(options);
    // The comparison is exact, so it also proves that the ignored keys echo nothing: after the
    // driver menu comes VGA for the 8, after the mode menu VGAHI for the p.
    expect_clean_end(result, 0, driver_menu + "VGA\r\n" + mode_menu + "VGAHI\r\n");
    EXPECT_TRUE(fs::exists(png));
}

TEST(Menus, PauseThreeHundredMillisecondsAfterTheModeMenu) {
    process::Options options = crtcard({"ASK"});
    options.steps = {process::expect_then_send("detect: ", "8"),
                     process::expect_then_send("default: ", "\r")};
    const process::Result result = process::run(options);
    const std::string error = " Graphics System Error: Graphics hardware not detected\r\n";
    // Enter in the mode menu is echoed as DEFAULT. No --png is given and no display is named, so
    // the run goes on to fail with 254, and that message marks the end of the pause.
    expect_clean_end(result, 254,
                     driver_menu + "VGA\r\n" + mode_menu + "DEFAULT\r\n" + error +
                         no_display_reason);
    const auto echoed = result.time_of("DEFAULT\r\n");
    const auto failed = result.time_of(error);
    // Both texts must have been seen before their times are dereferenced below.
    ASSERT_TRUE(echoed && failed) << result.summary();
    // The lower bound allows 10 ms of measuring slack under the 300; the upper one leaves room for
    // a slow machine but still catches a pause of a second.
    EXPECT_GE(*failed - *echoed, 290.0);
    EXPECT_LT(*failed - *echoed, 1000.0);
}

TEST(Menus, NoPauseWhenTheCommandLineNamesTheAdapter) {
    process::Options options = crtcard({"VGA"});
    const process::Result result = process::run(options);
    expect_clean_end(result, 254,
                     " Graphics System Error: Graphics hardware not detected\r\n" +
                         no_display_reason);
    // The whole run, start-up included, must end sooner than the shortest pause the test above
    // accepts, so no such pause can fit in it.
    EXPECT_LT(result.end_time_ms, 290.0);
}

// The same three keys in two notations: 2 picks EGA, the up arrow (<Up> in the script, ESC [ A in
// the pipe) is ignored, and c picks EGAHI. ASK stands last in one command and first in the other,
// so its place among the options must not matter.
TEST(Menus, AnsweredByTheKeyScriptOrByAPipeGiveTheSameBytes) {
    Scratch scratch;
    const std::string expected = driver_menu + "EGA\r\n" + mode_menu + "EGAHI\r\n";

    process::Options scripted =
        crtcard({"--keys", "2<Up>c", "--png", scratch.path("a.png"), "ASK"});
    expect_clean_end(process::run(scripted), 0, expected);

    process::Options piped = crtcard({"ASK", "--png", scratch.path("b.png")});
    piped.input = process::Input::pipe;
    piped.piped_input = "2\x1b[Ac";
    expect_clean_end(process::run(piped), 0, expected);
}

TEST(Menus, EndedInputGivesEscapeSoNothingWaitsForever) {
    process::Options options = crtcard({"ASK"});
    // The null device reports end of input at the first read. The expected end is that of Esc in
    // the driver menu: status 0 and nothing after the menu.
    options.input = process::Input::null_device;
    expect_clean_end(process::run(options), 0, driver_menu);
}

// The expected status is 128 plus the signal's number, as shells report it: SIGINT is 2, giving
// 130, SIGTERM 15, giving 143, and SIGHUP 1, giving 129.
struct SignalCase {
    const char* name;
    int signal_number;
    int status;
};

class SignalsInAMenu : public testing::TestWithParam<SignalCase> {};

TEST_P(SignalsInAMenu, EndTheRunAndRestoreTheTerminal) {
    const SignalCase& c = GetParam();
    process::Options options = crtcard({"ASK"});
    // Ctrl-C goes in through the terminal as byte 3, the way a user types it; the other signals
    // have no such key and are sent by number.
    if (c.signal_number == SIGINT) {
        options.steps = {process::expect_then_send("detect: ", "\x03")}; // Ctrl-C
    } else {
        // The prompt is awaited first, so that the signal arrives while the menu is waiting for a
        // key and not during start-up.
        options.steps = {process::expect("detect: "), process::snapshot_termios(),
                         process::expect_then_signal("", c.signal_number)};
    }
    const process::Result result = process::run(options);
    EXPECT_TRUE(result.exited_with(c.status)) << result.summary();
    EXPECT_EQ(result.termios_after_text, result.termios_before_text);
    EXPECT_EQ(result.standard_output, "");
}

INSTANTIATE_TEST_SUITE_P(Table, SignalsInAMenu,
                         testing::Values(SignalCase{"Interrupt", SIGINT, 130},
                                         SignalCase{"Terminate", SIGTERM, 143},
                                         SignalCase{"HangUp", SIGHUP, 129}),
                         test_support::case_name);

TEST(Options, HelpAndVersionGoToStandardOutput) {
    for (const char* option : {"--help", "--version"}) {
        const process::Result result = process::run(crtcard({option}));
        EXPECT_TRUE(result.exited_with(0)) << result.summary();
        EXPECT_NE(result.standard_output.find("crtcard"), std::string::npos) << option;
        // An empty terminal also shows that nothing went to standard error, which isn't piped
        // here.
        EXPECT_EQ(result.terminal, "");
    }
}

// The GNU form: name and version, then the copyright and the licence.
TEST(Options, VersionNamesTheVersionCopyrightAndLicence) {
    const process::Result result = process::run(crtcard({"--version"}));
    EXPECT_TRUE(result.exited_with(0)) << result.summary();
    const std::string& out = result.standard_output;
    // The first line must match in full. CRTCARD_VERSION is a string literal that the compiler
    // joins to the one before it; the searches below begin with a newline so that their text must
    // start a line.
    EXPECT_EQ(out.substr(0, out.find('\n')), "crtcard " CRTCARD_VERSION);
    EXPECT_NE(out.find("\nCopyright (C) "), std::string::npos) << out;
    EXPECT_NE(out.find("\nLicense MIT"), std::string::npos) << out;
}

TEST(Options, UnknownOptionIsAUsageErrorOnStandardError) {
    process::Options options = crtcard({"--bogus", "VGA"});
    // With a pipe of its own, standard error can be searched apart from the terminal's text.
    options.standard_error = process::Output::pipe;
    const process::Result result = process::run(options);
    // A usage error ends with 2, unlike the 255 of a bad driver or mode name, even though a valid
    // driver name follows the option.
    EXPECT_TRUE(result.exited_with(2)) << result.summary();
    EXPECT_NE(result.standard_error.find("--bogus"), std::string::npos);
    EXPECT_NE(result.standard_error.find("usage:"), std::string::npos);
    EXPECT_EQ(result.standard_output, "");
}

} // namespace
