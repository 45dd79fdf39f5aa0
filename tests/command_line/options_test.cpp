// The options that exclude others, as the table's columns say, the values no option takes, and
// the usage line.
#include "platform/command_line/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Refusal {
    std::vector<const char*> words; // after the program's name
    const char* error;              // empty: the run goes ahead
};

TEST(OptionsTest, OptionsThatExcludeOthersNameTheFirstOfThem) {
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
    };
    for (const Refusal& c : cases) {
        std::vector<char*> argv{const_cast<char*>("crtcard")};
        for (const char* word : c.words)
            argv.push_back(const_cast<char*>(word));
        command_line::Options options;
        std::string error;
        const command_line::OptionsOutcome outcome =
            command_line::parse_options(static_cast<int>(argv.size()), argv.data(), options, error);
        const std::string expected = c.error;
        EXPECT_EQ(outcome, expected.empty() ? command_line::OptionsOutcome::run
                                            : command_line::OptionsOutcome::usage_error)
            << c.words.front();
        EXPECT_EQ(error, expected) << c.words.front();
    }
}

TEST(OptionsTest, TheHelpAndAUsageErrorBeginWithTheSameUsageLine) {
    const std::string usage = "usage: crtcard [OPTIONS] [ADAPTER [MODE] | ASK [MODE]]\n";
    EXPECT_EQ(command_line::usage_line("crtcard"), usage + "Try 'crtcard --help' for more.\n");
    EXPECT_EQ(command_line::help_text("crtcard").substr(0, usage.size()), usage);
}

} // namespace
