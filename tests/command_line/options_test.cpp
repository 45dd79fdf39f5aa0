// The options that exclude others, as the table's columns say, the values no option takes, and
// the usage line.
#include "platform/command_line/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One command line with the exact message it must bring. The words must not be empty, since the
// first of them labels a failed check.
struct Refusal {
    std::vector<const char*> words; // after the program's name
    const char* error;              // empty: the run goes ahead
};

// Each case parsed by this start-up: run where no error is expected, else `refused` with it.
template <size_t count>
void expect_refusals(const Refusal (&cases)[count], command_line::StartUp start_up,
                     command_line::OptionsOutcome refused) {
    for (const Refusal& c : cases) {
        // The parser takes argv as main does, so the literals lose their const here; writing
        // through these pointers would be undefined behaviour. No null pointer follows the last
        // word, so the count alone marks the end.
        std::vector<char*> argv{const_cast<char*>("crtcard")};
        for (const char* word : c.words)
            argv.push_back(const_cast<char*>(word));
        // Options and error are fresh for each case, so an earlier case's values or message cannot
        // make a later one pass.
        command_line::Options options;
        std::string error;
        const command_line::OptionsOutcome outcome = command_line::parse_options(
            static_cast<int>(argv.size()), argv.data(), options, error, start_up);
        const std::string expected = c.error;
        // The same table form serves both start-ups: a case with a message must end in the
        // caller's refused outcome, usage_error for the process and unavailable for the page, and
        // a case without one must end in run and leave the error empty.
        EXPECT_EQ(outcome, expected.empty() ? command_line::OptionsOutcome::run : refused)
            << c.words.front();
        EXPECT_EQ(error, expected) << c.words.front();
    }
}

TEST(OptionsTest, OptionsThatExcludeOthersNameTheFirstOfThem) {
    // Each refusal gives one message even where several words offend: --annotate and --levels both
    // stand without --measure, and only --annotate is named. The two --screen sizes test separate
    // limits: 16385x10 is only 163850 pixels but one side is a pixel too long, while 16384x16384
    // keeps both sides in range and has 268435456 pixels, four times the total allowed.
    const Refusal cases[] = {
        {{"--json"}, "--json goes with --measure CAPTURE"},
        {{"VGA", "--annotate", "out.png", "--levels"}, "--annotate goes with --measure CAPTURE"},
        // The command line's order: --wav comes before --png.
        {{"--measure", "c.png", "--wav", "a.wav", "--png", "b.png"},
         "--measure reads a capture and takes no --wav"},
        {{"--mute", "--measure=c.png"}, "--measure reads a capture and takes no --mute"},
        {{"--measure", "c.png", "--size", "800x600", "--json", "--levels", "--annotate", "a.png"},
         ""},
        // The table's order: --scale comes before --display and --aspect.
        {{"--png", "x.png", "--aspect", "off", "--display", "1", "--scale", "2"},
         "--scale does nothing with --png, which draws no window: it sets the window's size; "
         "the picture has one pixel per pixel of the mode"},
        {{"--aspect", "off", "--size", "800x600", "--native"},
         "--native takes its size from the display, not from --size"},
        {{"--png", "-", "--wav", "-"}, "--png - and --wav - cannot both write to standard output"},
        {{"--png", "x.png", "--mono", "green", "--wav", "x.wav", "EGA"}, ""},
        // No file has an empty name.
        {{"--png="}, "--png needs a file name (- for standard output)"},
        {{"--wav", "", "VGA"}, "--wav needs a file name (- for standard output)"},
        {{"--measure", ""}, "--measure needs a file name (- for standard input)"},
        {{"--measure", "c.png", "--annotate="},
         "--annotate needs a file name (- for standard output)"},
        // --screen makes the picture a whole screen's, which --aspect shapes.
        {{"--png", "x.png", "--screen", "1920x1080", "--aspect", "off", "EGA"}, ""},
        {{"--png", "x.png", "--aspect", "off", "EGA"},
         "--aspect does nothing with --png, which draws no window: it shapes the window's "
         "picture; the file keeps the mode's own pixels, with their aspect in its pHYs chunk, "
         "unless --screen makes it a picture of a whole screen"},
        {{"--screen", "1920x1080", "EGA"}, "--screen goes with --png FILE"},
        {{"--png", "x.png", "--screen", "16385x10"},
         "--screen wants WIDTHxHEIGHT in pixels, such as 1920x1080, each side at most 16384 and "
         "67108864 pixels in all, not '16385x10'"},
        {{"--png", "x.png", "--screen", "16384x16384"},
         "--screen wants WIDTHxHEIGHT in pixels, such as 1920x1080, each side at most 16384 and "
         "67108864 pixels in all, not '16384x16384'"},
    };
    expect_refusals(cases, command_line::StartUp::process,
                    command_line::OptionsOutcome::usage_error);
}

TEST(OptionsTest, ThePageRefusesTheOptionsThatNeedTheSystemsFilesWindowOrDisplay) {
    // The page's refusal comes before the rules on which options go together: --json alone is
    // unavailable here, where the process would ask for --measure. In the --keys case the word
    // --png is the value of --keys, so it must not be taken for the option.
    const Refusal cases[] = {
        {{"--png", "x.png"}, "--png is not available in the page"},
        {{"--wav=x.wav"}, "--wav is not available in the page"},
        {{"VGA", "--measure", "c.png"}, "--measure is not available in the page"},
        {{"--scale", "2"}, "--scale is not available in the page"},
        {{"--display", "1"}, "--display is not available in the page"},
        {{"--fullscreen"}, "--fullscreen is not available in the page"},
        {{"--screen", "800x600"}, "--screen is not available in the page"},
        {{"--json"}, "--json is not available in the page"},
        // A value is no option, and after "--" every word is the program's.
        {{"--keys", "--png", "EGA"}, ""},
        {{"--", "--png"}, ""},
        {{"--clock", "12:00:00", "--mono", "green", "--aspect", "off", "--mute", "HGC"}, ""},
        {{"--native", "--keys", "x"}, ""},
    };
    expect_refusals(cases, command_line::StartUp::page, command_line::OptionsOutcome::unavailable);
}

TEST(OptionsTest, ThePagesControlsAreTheOptionsItTakesWithAValueOrAsAFlag) {
    std::vector<std::string> names;
    for (const command_line::Control& control : command_line::page_controls())
        names.push_back(control.name);
    // The order counts as well as the names, because the checks below pick controls by position.
    // --native is not among them, although the page accepts it on a command line.
    EXPECT_EQ(names, (std::vector<std::string>{"--clock", "--keys", "--size", "--mono", "--aspect",
                                               "--mute"}));
    // Position 3 is --mono, whose argument text lists its choices; --mute at position 5 is a flag,
    // which a null argument marks.
    const command_line::Control mono = command_line::page_controls()[3];
    EXPECT_STREQ(mono.argument, "white|green|amber");
    EXPECT_STREQ(mono.help, "the phosphor of two-colour modes, also in the PNG");
    EXPECT_EQ(command_line::page_controls()[5].argument, nullptr);
}

TEST(OptionsTest, TheHelpAndAUsageErrorBeginWithTheSameUsageLine) {
    const std::string usage = "usage: crtcard [OPTIONS] [ADAPTER [MODE] | ASK [MODE]]\n";
    EXPECT_EQ(command_line::usage_line("crtcard"), usage + "Try 'crtcard --help' for more.\n");
    // Only as many characters as the usage line has are compared, so the rest of the help can
    // change freely. The Try line belongs to the usage error and does not follow the usage line in
    // the comparison.
    EXPECT_EQ(command_line::help_text("crtcard").substr(0, usage.size()), usage);
}

} // namespace
