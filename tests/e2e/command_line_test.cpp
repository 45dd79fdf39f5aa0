// The crtcard binary's own edges, as a Linux user meets them: the short options, the listing of
// what it can draw, standard output and other targets that are not regular files, messages that
// quote what was typed, the picture file's chunks, and the reasons given when graphics cannot
// start. Sections:
//   command lines - what each command line prints, where, and with which status; binary output at a
//                   terminal
//   pipes         - the picture and the recording through a pipe, a FIFO and /dev/stdout
//   chunks        - the picture file's chunks and the palettes of --mono
//   after the run - a message that starts a line of its own
//   listing       - --list, as printed, in the README and as drawn
//   start-up      - why graphics cannot start, and a window without a sound device
#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "select/tables.h"
#include "support/case_names.h"
#include "support/crtcard_run.h"
#include "support/process.h"
#include "support/scratch.h"
#include "support/xvfb.h"
#include "tools/png_reader.h"

namespace {

using test_support::PrintTo;

namespace fs = std::filesystem;

using test_support::Scratch;

// Reads to the end of the file in binary, so no byte is translated. A file that cannot be opened
// gives an empty string, which the callers' later checks then fail on. On a FIFO the open waits
// for a writer and the read goes on until the writer has closed its end.
std::string contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Lets the decoder read the string's bytes in place, without a copy. The result is empty when the
// bytes do not decode, so callers assert on it before they look at the picture.
std::optional<png_reader::DecodedPng> decode(const std::string& bytes) {
    return png_reader::decode(
        std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}

// The base of the runs in these tests. SDL_VIDEODRIVER is removed so that the caller's environment
// cannot choose SDL's video driver, and standard error gets a pipe of its own, which keeps
// messages apart from what the terminal shows. Tests that care about the order of the two send
// standard error back to the terminal.
process::Options crtcard(std::vector<std::string> args) {
    process::Options options = test_support::crtcard_at_terminal(std::move(args));
    options.unset_env.push_back("SDL_VIDEODRIVER");
    options.standard_error = process::Output::pipe;
    return options;
}

// The binary run by the shell with its standard output sent to a file or device.
process::Options crtcard_with_output(const std::string& target, std::vector<std::string> args) {
    process::Options options = crtcard({});
    options.program = "/bin/sh";
    // The shell takes the word after the script as $0, here the binary, and the rest as $@, so
    // each argument arrives whole whatever characters it holds. The target is pasted in unquoted
    // and must be shell syntax: /dev/full becomes >/dev/full, and &- becomes >&-, which closes the
    // descriptor. Because of exec the binary replaces the shell, so the status is its own.
    options.args = {"-c", "exec \"$0\" \"$@\" >" + target, CRTCARD_BINARY};
    options.args.insert(options.args.end(), args.begin(), args.end());
    return options;
}

// The program names itself as it was started, so the expected text is built from the binary's path
// and not from the bare word crtcard. It follows the message of each usage error in the table.
const std::string usage_tail = std::string("usage: ") + CRTCARD_BINARY +
                               " [OPTIONS] [ADAPTER [MODE] | ASK [MODE]]\nTry '" + CRTCARD_BINARY +
                               " --help' for more.\n";

// ---- command lines ----

struct LineCase {
    const char* name;
    std::vector<std::string> args;
    std::string output_target; // empty: a pipe read by the test
    // In this table 0 is success, 1 a file or stream that could not be read or written, 2 a
    // command line that was refused, and 255 an adapter or mode name that the selection does not
    // know.
    int status;
    // Compared in full, so an extra line from any library would fail the case. Lines end in a
    // plain newline here because this stream is a pipe.
    std::string standard_error;
    // Also compared in full. The terminal turns each newline into a carriage return and a newline,
    // hence the \r\n in the expected text.
    std::string terminal;
    // Only the beginning is compared, since the help is long; when this is empty, standard output
    // must be empty too.
    std::string standard_output_start; // what standard output begins with
};

class CommandLines : public testing::TestWithParam<LineCase> {};

TEST_P(CommandLines, PrintTheirTextWhereItBelongsAndEndWithTheirStatus) {
    const LineCase& c = GetParam();
    // With a target the shell redirects the binary's standard output away from the test's pipe, so
    // those cases expect nothing on it and judge by the status and the error message.
    const process::Options options =
        c.output_target.empty() ? crtcard(c.args) : crtcard_with_output(c.output_target, c.args);
    const process::Result result = process::run(options);
    EXPECT_TRUE(result.exited_with(c.status)) << result.summary();
    // Both sides get the same escaping, which changes nothing in the comparison but keeps control
    // bytes from the cases below out of the test's own output.
    EXPECT_EQ(process::escaped(result.standard_error), process::escaped(c.standard_error));
    EXPECT_EQ(process::escaped(result.terminal), process::escaped(c.terminal));
    EXPECT_EQ(result.standard_output.substr(0, c.standard_output_start.size()),
              c.standard_output_start);
    // An empty beginning would match any output, because a prefix of length zero compares equal,
    // so silence needs a check of its own.
    if (c.standard_output_start.empty()) {
        EXPECT_EQ(result.standard_output, "");
    }
    // The terminal must be left with the settings it had before, also after runs that ended in an
    // error or went through the menus.
    EXPECT_EQ(result.termios_after_text, result.termios_before_text);
}

// The middle of the message for window options given with --png; a case puts the option's name
// before it and what the option does after it.
const std::string png_refusal_tail = ", which draws no window: it ";
// Follows a bad name that does not look like an option. Words such as VGX get it, and so do a lone
// dash, -1, and -h once -- has ended the options.
const std::string list_hint = "crtcard: crtcard --list shows the adapters and modes\n";
// Follows a bad name made of a dash and letters, such as -x or -vv, where the user probably meant
// an option. The word is quoted as typed, so -x gives '-x' is not an option.
std::string option_hint(const std::string& word) {
    return "crtcard: '" + word + "' is not an option; crtcard --help lists them\n";
}

// Two targets provoke write errors without a real fault: Linux's /dev/full fails each write with
// No space left on device, and a closed descriptor fails with Bad file descriptor. The hint cases
// also fix the order on standard error: the message about the unwritten picture, or the
// measurement's Bad mode name, comes first and the hint last.
INSTANTIATE_TEST_SUITE_P(
    Table, CommandLines,
    testing::Values(
        LineCase{"ShortHelp", {"-h"}, "", 0, "", "", "usage: "},
        LineCase{"ShortVersion", {"-V"}, "", 0, "", "", "crtcard " CRTCARD_VERSION "\n"},
        LineCase{"ShortHelpAfterWords", {"VGA", "-h"}, "", 0, "", "", "usage: "},
        // Any other word with one dash is the selection's, which names no adapter so; the
        // start-up then says where the options are, and for any other bad name where the
        // names are. The status stays the selection's.
        LineCase{
            "OtherDashWordIsAWord", {"-x"}, "", 255, option_hint("-x"), "Bad driver name\r\n", ""},
        LineCase{"DashWordForAMode",
                 {"VGA", "-vv"},
                 "",
                 255,
                 option_hint("-vv"),
                 "Bad mode name\r\n",
                 ""},
        LineCase{"DashWordAfterTheMenus",
                 {"--keys", "<Enter><Enter>", "ASK", "-q"},
                 "",
                 255,
                 option_hint("-q"),
                 std::string(drivermenu) + "DETECT\r\n" + modemenu + "DEFAULT\r\nBad mode name\r\n",
                 ""},
        LineCase{"DashAfterDashDashIsAWord",
                 {"--", "-h"},
                 "",
                 255,
                 list_hint,
                 "Bad driver name\r\n",
                 ""},
        LineCase{"DashAlone", {"-"}, "", 255, list_hint, "Bad driver name\r\n", ""},
        LineCase{"DashAndDigits", {"-1"}, "", 255, list_hint, "Bad driver name\r\n", ""},
        LineCase{"BadAdapterName", {"VGX"}, "", 255, list_hint, "Bad driver name\r\n", ""},
        LineCase{"BadModeName", {"vga", "vgahigh"}, "", 255, list_hint, "Bad mode name\r\n", ""},
        LineCase{"HintAfterThePicturesMessage",
                 {"--png", "/dev/null", "-v"},
                 "",
                 255,
                 "crtcard: no card was drawn, so /dev/null was not written\n" + option_hint("-v"),
                 "Bad driver name\r\n",
                 ""},
        LineCase{"HintAfterAMeasurement",
                 {"--measure", "/dev/null", "EGA", "-v"},
                 "",
                 255,
                 "Bad mode name\n" + option_hint("-v"),
                 "",
                 ""},
        LineCase{"HelpOnAFullDisk",
                 {"--help"},
                 "/dev/full",
                 1,
                 "crtcard: write error: No space left on device\n",
                 "",
                 ""},
        LineCase{"VersionOnAFullDisk",
                 {"-V"},
                 "/dev/full",
                 1,
                 "crtcard: write error: No space left on device\n",
                 "",
                 ""},
        LineCase{"ListOnAFullDisk",
                 {"--list"},
                 "/dev/full",
                 1,
                 "crtcard: write error: No space left on device\n",
                 "",
                 ""},
        // Standard output closed by the caller: what was meant for it is not lost silently.
        LineCase{"HelpToAClosedOutput",
                 {"--help"},
                 "&-",
                 1,
                 "crtcard: write error: Bad file descriptor\n",
                 "",
                 ""},
        LineCase{"VersionToAClosedOutput",
                 {"-V"},
                 "&-",
                 1,
                 "crtcard: write error: Bad file descriptor\n",
                 "",
                 ""},
        LineCase{"ListToAClosedOutput",
                 {"--list"},
                 "&-",
                 1,
                 "crtcard: write error: Bad file descriptor\n",
                 "",
                 ""},
        LineCase{"PictureToAClosedOutput",
                 {"--png", "-", "--keys", "x", "VGA"},
                 "&-",
                 1,
                 "crtcard: write error: Bad file descriptor\n",
                 "",
                 ""},
        LineCase{"RecordingToAClosedOutput",
                 {"--wav", "-", "--png", "/dev/null", "--keys", "x"},
                 "&-",
                 1,
                 "crtcard: write error: Bad file descriptor\n",
                 "",
                 ""},
        // Its other names reach the same closed descriptor; /dev/null itself is still a file.
        LineCase{"PictureToAClosedOutputByName",
                 {"--png", "/dev/stdout", "--keys", "x", "VGA"},
                 "&-",
                 1,
                 "crtcard: write error: Bad file descriptor\n",
                 "",
                 ""},
        LineCase{"RecordingToAClosedOutputThroughProc",
                 {"--wav", "/proc/self/fd/1", "--png", "/dev/null", "--keys", "x"},
                 "&-",
                 1,
                 "crtcard: write error: Bad file descriptor\n",
                 "",
                 ""},
        LineCase{"PictureToTheNullDeviceWithOutputClosed",
                 {"--png", "/dev/null", "--keys", "x", "VGA"},
                 "&-",
                 0,
                 "",
                 "",
                 ""},
        LineCase{"BothOutputsOnStandardOutput",
                 {"--png", "-", "--wav", "-", "VGA"},
                 "",
                 2,
                 "crtcard: --png - and --wav - cannot both write to standard output\n" + usage_tail,
                 "",
                 ""},
        LineCase{"PictureOnAFullDevice",
                 {"--png", "/dev/full", "--keys", "x", "VGA"},
                 "",
                 1,
                 "crtcard: cannot write /dev/full: No space left on device\n",
                 "",
                 ""},
        LineCase{"RecordingOnAFullDevice",
                 {"--wav", "/dev/full", "--png", "/dev/null", "--keys", "x"},
                 "",
                 1,
                 "crtcard: cannot write /dev/full: No space left on device\n",
                 "",
                 ""},
        LineCase{"ScaleWithPng",
                 {"--png", "/dev/null", "--scale", "2"},
                 "",
                 2,
                 "crtcard: --scale does nothing with --png" + png_refusal_tail +
                     "sets the window's size; the picture has one pixel per pixel of the mode\n" +
                     usage_tail,
                 "",
                 ""},
        LineCase{"FullscreenWithPng",
                 {"--fullscreen", "--png", "/dev/null"},
                 "",
                 2,
                 "crtcard: --fullscreen does nothing with --png" + png_refusal_tail +
                     "shows the window full screen; the picture is only written to the file\n" +
                     usage_tail,
                 "",
                 ""},
        LineCase{"DisplayWithPng",
                 {"--png", "/dev/null", "--display", "1"},
                 "",
                 2,
                 "crtcard: --display does nothing with --png" + png_refusal_tail +
                     "chooses the display the window is shown on; the picture is only written "
                     "to the file\n" +
                     usage_tail,
                 "",
                 ""},
        // The ranged numbers: out of range, below it, not a number, not all of the word.
        LineCase{"ScaleBeyondItsRange",
                 {"--scale", "17"},
                 "",
                 2,
                 "crtcard: --scale wants a whole number from 1 to 16, not '17'\n" + usage_tail,
                 "",
                 ""},
        LineCase{"ScaleOfNone",
                 {"--scale=0"},
                 "",
                 2,
                 "crtcard: --scale wants a whole number from 1 to 16, not '0'\n" + usage_tail,
                 "",
                 ""},
        LineCase{"DisplayBelowItsRange",
                 {"--display", "-1"},
                 "",
                 2,
                 "crtcard: --display wants a display number from 0 to 63, not '-1'\n" + usage_tail,
                 "",
                 ""},
        LineCase{"DisplayWithMoreThanDigits",
                 {"--display=1x"},
                 "",
                 2,
                 "crtcard: --display wants a display number from 0 to 63, not '1x'\n" + usage_tail,
                 "",
                 ""},
        LineCase{"DisplayEmpty",
                 {"--display="},
                 "",
                 2,
                 "crtcard: --display wants a display number from 0 to 63, not ''\n" + usage_tail,
                 "",
                 ""},
        LineCase{"AspectWithPng",
                 {"--png", "/dev/null", "--aspect", "off"},
                 "",
                 2,
                 "crtcard: --aspect does nothing with --png" + png_refusal_tail +
                     "shapes the window's picture; the file keeps the mode's own pixels, with "
                     "their aspect in its pHYs chunk, unless --screen makes it a picture of a "
                     "whole screen\n" +
                     usage_tail,
                 "",
                 ""},
        // Typed bytes that would steer the terminal come out as escapes.
        LineCase{"ControlBytesInAPath",
                 {"--png", "no\x1b]0;owned\x07such\\dir/card.png"},
                 "",
                 1,
                 "crtcard: cannot write no\\033]0;owned\\007such\\\\dir/card.png: No such file or "
                 "directory\n",
                 "",
                 ""},
        LineCase{"ControlBytesInAValue",
                 {"--clock", "12\x1b[2J\x7f"},
                 "",
                 2,
                 "crtcard: --clock wants a time of day as HH:MM:SS, not '12\\033[2J\\177'\n" +
                     usage_tail,
                 "",
                 ""},
        LineCase{"ControlBytesInACapturesPath",
                 {"--measure", "/no\x1b[2Jsuch.png"},
                 "",
                 1,
                 "crtcard: cannot open /no\\033[2Jsuch.png: No such file or directory\n",
                 "",
                 ""},
        LineCase{"ControlBytesInAnOptionName",
                 {"--\x1b[31m"},
                 "",
                 2,
                 "crtcard: unknown option '--\\033[31m'\n" + usage_tail,
                 "",
                 ""}),
    test_support::case_name);

// A picture, a recording or an annotated copy for a terminal is refused, by whatever name the
// terminal is given: it would be raw bytes there.
TEST(StandardOutput, AtATerminalIsRefusedForEveryBinaryOutput) {
    struct Case {
        const char* option;
        const char* path;
        // False for the /dev/tty cases: standard output is then a pipe, yet the path opens the
        // controlling terminal, so a check of standard output alone would miss it.
        bool output_at_terminal; // standard output is the terminal, not a pipe
        // The option's own path is repeated here, except that a dash is spelled out as standard
        // output.
        const char* what;        // as the message names it
        std::vector<std::string> more;
    };
    // With the key supplied on the command line, a run that is not refused does not sit waiting
    // for someone to type.
    const std::vector<std::string> run = {"--keys", "x"};
    // Refused before the capture is read, so it need not be there.
    const std::vector<std::string> measure = {"--measure", "/nonexistent/capture.png"};
    // clang-format off
    const Case cases[] = {
        {"--png",      "-",           true,  "standard output", run},
        {"--wav",      "-",           true,  "standard output", run},
        {"--png",      "/dev/stdout", true,  "/dev/stdout",     run},
        {"--wav",      "/dev/fd/1",   true,  "/dev/fd/1",       run},
        {"--png",      "/dev/tty",    false, "/dev/tty",        run},
        {"--wav",      "/dev/tty",    false, "/dev/tty",        run},
        {"--annotate", "-",           true,  "standard output", measure},
        {"--annotate", "/dev/tty",    false, "/dev/tty",        measure},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.option) + " " + c.path);
        // The option under test comes first and its companions after it: --keys for the picture
        // and the recording, --measure for the annotated copy.
        std::vector<std::string> args = {c.option, c.path};
        args.insert(args.end(), c.more.begin(), c.more.end());
        process::Options options = crtcard(args);
        if (c.output_at_terminal)
            options.standard_output = process::Output::terminal;
        const process::Result result = process::run(options);
        // Refusal counts as a usage error, status 2, but the message stands without the usage
        // lines that other such errors carry.
        EXPECT_TRUE(result.exited_with(2)) << result.summary();
        EXPECT_EQ(result.standard_error, std::string("crtcard: ") + c.option + " " + c.path + ": " +
                                             c.what +
                                             " is a terminal; send it to a file or a pipe\n");
        // Where standard output is the terminal, a single byte of the picture or recording would
        // show up here, so this proves that the refusal came before any output.
        EXPECT_EQ(result.terminal, "");
        EXPECT_EQ(result.standard_output, "");
        EXPECT_EQ(result.termios_after_text, result.termios_before_text);
    }
}

// --measure - reads the capture from standard input, which a terminal cannot give; the card
// drawn to measure against reads no key from it either, so nothing waits for one.
TEST(StandardInput, AtATerminalIsNoCaptureToMeasure) {
    const process::Result result = process::run(crtcard({"--measure", "-"}));
    // An unusable input ends with 1, as an unreadable capture file does, and not with the 2 that a
    // terminal as output gets.
    EXPECT_TRUE(result.exited_with(1)) << result.summary();
    EXPECT_EQ(result.standard_error, "crtcard: --measure -: standard input is a terminal; send "
                                     "the capture through a pipe or name its file\n");
    EXPECT_EQ(result.standard_output, "");
    EXPECT_EQ(result.termios_after_text, result.termios_before_text);
}

// ---- pipes ----

struct PipeCase {
    const char* name;
    std::vector<std::string> args;
};

// The cases reach the same card by different routes, a dash, a device name and the menus, so one
// set of expectations serves them all.
class PictureThroughAPipe : public testing::TestWithParam<PipeCase> {};

TEST_P(PictureThroughAPipe, IsAWholePngWithNothingElse) {
    const PipeCase& c = GetParam();
    process::Options options = crtcard(c.args);
    // The test types nothing at the terminal; the keys in --keys have to carry the run through the
    // menus and past the card.
    options.steps = {};
    const process::Result result = process::run(options);
    ASSERT_TRUE(result.exited_with(0)) << result.summary() << result.standard_error;
    EXPECT_EQ(result.standard_error, "");
    // The menus went to the terminal, none of it to the pipe.
    const auto picture = decode(result.standard_output);
    // A failure prints only the first 64 bytes, escaped, which is enough to show text that strayed
    // in ahead of the PNG signature.
    ASSERT_TRUE(picture) << process::escaped(result.standard_output.substr(0, 64));
    // EGA without a mode name means EGAHI, 640 by 350. The menu case must arrive at the same
    // adapter and mode to pass.
    EXPECT_EQ(picture->width, 640);
    EXPECT_EQ(picture->height, 350);
    EXPECT_EQ(picture->text("Title").value_or(""), "Test card, EGA EGAHI");
    EXPECT_EQ(result.termios_after_text, result.termios_before_text);
}

INSTANTIATE_TEST_SUITE_P(
    Table, PictureThroughAPipe,
    testing::Values(PipeCase{"Dash", {"--png", "-", "--keys", "x", "EGA"}},
                    PipeCase{"DevStdout", {"--png", "/dev/stdout", "--keys", "x", "EGA"}},
                    PipeCase{"AfterTheMenus", {"ASK", "--keys", "2<Enter>x", "--png", "-"}}),
    test_support::case_name);

TEST(RecordingThroughAPipe, IsAWholeWaveFile) {
    // The recording is wanted without a window, so the picture is sent to /dev/null; --png is what
    // makes the run draw no window.
    const process::Result result =
        process::run(crtcard({"--wav", "-", "--png", "/dev/null", "--keys", "x"}));
    ASSERT_TRUE(result.exited_with(0)) << result.summary() << result.standard_error;
    const std::string& wav = result.standard_output;
    // A plain WAVE file has 44 bytes ahead of its samples: 12 for the RIFF header, 24 for the
    // format chunk and 8 for the data chunk's header. Anything longer holds sound.
    ASSERT_GT(wav.size(), 44u);
    EXPECT_EQ(wav.substr(0, 4), "RIFF");
    // Bytes 4 to 7 are left out here because they hold the size, checked below; the form type WAVE
    // is followed at once by the format chunk.
    EXPECT_EQ(wav.substr(8, 8), "WAVEfmt ");
    // The RIFF size counts every byte after its own field.
    const auto byte = [&wav](size_t at) { return static_cast<uint32_t>(uint8_t(wav[at])); };
    // The size is stored with its lowest byte first. For a file of 1044 bytes it would be 1036,
    // stored as 0C 04 00 00. The cast through uint8_t matters: where char is signed, a byte of
    // 0x80 or more would otherwise set all the higher bits. A size left at a placeholder because a
    // pipe cannot be rewound would fail here.
    EXPECT_EQ(byte(4) | byte(5) << 8 | byte(6) << 16 | byte(7) << 24, wav.size() - 8);
}

TEST(PictureThroughAFifo, ReachesItsReaderWhole) {
    Scratch scratch;
    const std::string fifo = scratch.path("card.fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::string read_back;
    // The reader needs a thread of its own and must be started before the run: opening a FIFO for
    // reading waits for a writer, and opening it for writing waits for a reader, so doing both in
    // turn on one thread would hang.
    std::thread reader([&] { read_back = contents(fifo); });
    const process::Result result = process::run(crtcard({"--png", fifo, "--keys", "x", "HGC"}));
    // The join comes before the assertion because a failed one leaves the test, and destroying a
    // thread that is still joinable ends the whole test program. It also makes read_back safe to
    // read, as the thread writes it until then.
    reader.join();
    ASSERT_TRUE(result.exited_with(0)) << result.summary() << result.standard_error;
    const auto picture = decode(read_back);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->width, 720);
    EXPECT_EQ(picture->height, 348);
    // Still a FIFO: nothing was put in its place.
    struct stat status {};
    // A program that wrote a temporary file and renamed it over the target would leave a regular
    // file here, while its reader got nothing.
    ASSERT_EQ(stat(fifo.c_str(), &status), 0);
    EXPECT_TRUE(S_ISFIFO(status.st_mode));
}

// ---- chunks ----

TEST(PictureFile, IsTheSameBytesForTheSameCommandAndNamesVersionAndMode) {
    // The clock is fixed because the time of day could otherwise differ between the two runs and
    // change the picture.
    const std::vector<std::string> args = {"--png",  "-", "--clock", "12:34:56",
                                           "--keys", "x", "VGA",     "VGAMED"};
    const process::Result first = process::run(crtcard(args));
    ASSERT_TRUE(first.exited_with(0)) << first.summary();
    std::this_thread::sleep_for(std::chrono::milliseconds(1100)); // another second of the day
    const process::Result second = process::run(crtcard(args));
    ASSERT_TRUE(second.exited_with(0)) << second.summary();
    // Equality over all bytes covers the text chunks and the compression as well as the pixels.
    EXPECT_EQ(first.standard_output, second.standard_output);
    // PNG's tIME chunk holds a modification time, which would make the file depend on when it was
    // written.
    EXPECT_EQ(first.standard_output.find("tIME"), std::string::npos);
    EXPECT_NE(first.standard_output.find("sRGB"), std::string::npos);
    const auto picture = decode(first.standard_output);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->text("Software").value_or(""), "crtcard " CRTCARD_VERSION);
    EXPECT_EQ(picture->text("Title").value_or(""), "Test card, VGA VGAMED");
}

struct MonoCase {
    const char* name;
    std::vector<std::string> args;
    // For the two-colour modes this is the phosphor's colour at full brightness; entry 0 must be
    // black in all the cases.
    raster::Rgb lit; // palette entry 1
};

class MonoPalette : public testing::TestWithParam<MonoCase> {};

TEST_P(MonoPalette, IsThePicturesPaletteOfTwoColourModes) {
    const MonoCase& c = GetParam();
    // The case's own words go last, so the adapter and mode follow the options they share.
    std::vector<std::string> args = {"--png", "-", "--keys", "x"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const process::Result result = process::run(crtcard(args));
    ASSERT_TRUE(result.exited_with(0)) << result.summary() << result.standard_error;
    const auto picture = decode(result.standard_output);
    ASSERT_TRUE(picture);
    // Asserted and not just expected, because entries 0 and 1 are read next and a shorter palette
    // would be read past its end.
    ASSERT_GE(picture->palette.size(), 2u);
    EXPECT_EQ(picture->palette[0], (raster::Rgb{0, 0, 0}));
    EXPECT_EQ(picture->palette[1], c.lit);
}

INSTANTIATE_TEST_SUITE_P(
    Table, MonoPalette,
    testing::Values(MonoCase{"AmberHercules", {"--mono", "amber", "HGC"}, {255, 176, 0}},
                    MonoCase{"GreenCgaHigh", {"--mono", "green", "CGA", "CGAHI"}, {51, 255, 51}},
                    MonoCase{"WhiteByDefault", {"PC3270"}, {255, 255, 255}},
                    // Sixteen colours keep their own colour 1, blue.
                    MonoCase{"NotForColourModes", {"--mono", "amber", "VGA"}, {0, 0, 170}}),
    test_support::case_name);

// ---- after the run ----

// ESC in the first menu leaves the cursor behind the prompt; the message that no picture was
// written starts a line of its own, in the terminal's own settings.
TEST(AfterTheRun, AMessageStartsALineOfItsOwn) {
    Scratch scratch;
    const std::string png = scratch.path("card.png");
    process::Options options = crtcard({"ASK", "--png", png});
    // Menu and message now share one stream, so the comparison below can tell which came first and
    // whether a line break lies between them.
    options.standard_error = process::Output::terminal;
    // ESC is sent only once the prompt has appeared, so the cursor is known to stand behind it
    // when the menu is left.
    options.steps = {process::expect_then_send("detect: ", "\x1b")};
    const process::Result result = process::run(options);
    // Leaving by ESC is a choice and not a failure, hence status 0 even though the requested
    // picture was not written.
    EXPECT_TRUE(result.exited_with(0)) << result.summary();
    // The first \r\n ends the prompt's line. The one after the message shows that the terminal was
    // already back in its own settings, since with output processing off a newline would arrive
    // without its carriage return.
    EXPECT_EQ(process::escaped(result.terminal),
              process::escaped(std::string(drivermenu) + "\r\ncrtcard: no card was drawn, so " +
                               png + " was not written\r\n"));
    EXPECT_EQ(result.termios_after_text, result.termios_before_text);
    // Not even an empty file may remain at the path.
    EXPECT_FALSE(fs::exists(png));
}

// ---- listing ----

std::vector<std::vector<std::string>> tab_separated(const std::string& text) {
    // Splits as std::getline does: the newline at the end of the text adds no extra line, an empty
    // line gives a row without fields, and a tab at the very end of a line adds no empty field.
    // Two fields and a trailing tab therefore count as 2, not 3.
    std::vector<std::vector<std::string>> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        std::vector<std::string> fields;
        std::istringstream fields_in(line);
        for (std::string field; std::getline(fields_in, field, '\t');)
            fields.push_back(field);
        lines.push_back(fields);
    }
    return lines;
}

TEST(Listing, HasTheHeaderAndEveryModeInTheModeTablesOrder) {
    const process::Result result = process::run(crtcard({"--list"}));
    ASSERT_TRUE(result.exited_with(0)) << result.summary();
    EXPECT_EQ(result.terminal, "");
    EXPECT_EQ(result.standard_error, "");
    // Takes the first line with its newline. Without any newline find returns npos, adding 1 wraps
    // to 0, and the empty string that results fails the comparison.
    ASSERT_EQ(result.standard_output.substr(0, result.standard_output.find('\n') + 1),
              "adapter\tmode\tnumber\twidth\theight\tcolours\txasp\tyasp\n");
    const auto lines = tab_separated(result.standard_output);
    // One header line and one line for each entry of the mode table; the loop below indexes by
    // that count, so a mismatch has to stop the test here.
    ASSERT_EQ(lines.size(), 1u + modecount);
    for (int row = 0; row < modecount; ++row) {
        const auto& fields = lines[1 + row];
        ASSERT_EQ(fields.size(), 8u) << row;
        EXPECT_EQ(fields[1], modetable[row].name);
        EXPECT_EQ(fields[2], std::to_string(modetable[row].mode));
        // The vertical aspect is 10000 in all the modes, so the horizontal one alone tells a
        // pixel's shape: 8333 for CGAC1 means a pixel 0.8333 times as wide as it is high.
        EXPECT_EQ(fields[7], "10000");
    }
    // A few rows in full, as a reader of the table would check them.
    for (const char* line :
         {"CGA\tCGAC1\t1\t320\t200\t4\t8333\t10000", "HGC\tHGCHI\t0\t720\t348\t2\t6444\t10000",
          "EGA64\tEGA64HI\t1\t640\t350\t4\t7292\t10000",
          "VGA\tVGAHI\t2\t640\t480\t16\t10000\t10000",
          "IBM8514\tIBM8514HI\t1\t1024\t768\t256\t10000\t10000"})
        EXPECT_NE(result.standard_output.find("\n" + std::string(line) + "\n"), std::string::npos)
            << line;
}

// The README shows the listing as the program prints it.
TEST(Listing, IsShownInTheReadmeAsPrinted) {
    const process::Result result = process::run(crtcard({"--list"}));
    ASSERT_TRUE(result.exited_with(0)) << result.summary();
    // If the README cannot be read this is an empty string, and the search below fails as it
    // should.
    const std::string readme = contents(std::string(CRTCARD_SOURCE_DIR) + "/README.md");
    // The block is searched for byte by byte, tabs and code fence included. Whoever adds or
    // changes a mode has to paste the new listing into the README under the command line shown
    // here.
    const std::string block = "```\n$ crtcard --list\n" + result.standard_output + "```\n";
    EXPECT_NE(readme.find(block), std::string::npos) << "README.md should hold, as printed:\n"
                                                     << block;
}

// Each listed line names a pair that the program draws, at the listed size, colours and aspect.
TEST(Listing, EveryLineIsWhatTheProgramDraws) {
    const process::Result listed = process::run(crtcard({"--list"}));
    ASSERT_TRUE(listed.exited_with(0)) << listed.summary();
    auto lines = tab_separated(listed.standard_output);
    // The header names columns and not a mode, so it must go before each line is run as a command.
    lines.erase(lines.begin());
    for (const auto& fields : lines) {
        ASSERT_EQ(fields.size(), 8u);
        // The first two fields are passed back as typed words, which also proves that the listed
        // names are ones the selection accepts. This starts the program once for each mode.
        const process::Result result =
            process::run(crtcard({"--png", "-", "--keys", "x", fields[0], fields[1]}));
        ASSERT_TRUE(result.exited_with(0)) << fields[1] << result.summary();
        const auto picture = decode(result.standard_output);
        ASSERT_TRUE(picture) << fields[1];
        EXPECT_EQ(std::to_string(picture->width), fields[3]) << fields[1];
        EXPECT_EQ(std::to_string(picture->height), fields[4]) << fields[1];
        // The palette has one entry for each colour the mode can show, so its length is the
        // listing's colours column: 2 for HGCHI, 256 for IBM8514HI.
        EXPECT_EQ(std::to_string(picture->palette.size()), fields[5]) << fields[1];
        // pHYs holds yasp pixels per unit across and xasp down.
        EXPECT_EQ(std::to_string(picture->y_pixels_per_unit), fields[6]) << fields[1];
        // For CGAC1 the file thus says 10000 pixels per unit across and 8333 down; swapping the
        // two would make the pixels wide instead of tall.
        EXPECT_EQ(std::to_string(picture->x_pixels_per_unit), fields[7]) << fields[1];
        // The text joins the name and the number, as in CGAC1 (1), so it ties the mode column and
        // the number column to the mode that was really drawn.
        EXPECT_EQ(picture->text("Mode").value_or(""), fields[1] + " (" + fields[2] + ")");
    }
}

// ---- start-up ----

const std::string not_detected = " Graphics System Error: Graphics hardware not detected\r\n";

// A run that tries to open a window, with only the given variables added to its environment.
// Standard error goes to the terminal so that the graphics error and the reason after it are seen
// in their order. The list is taken by value because the variables common to these runs are
// appended to it.
process::Options window_run(std::vector<std::pair<std::string, std::string>> env) {
    process::Options options = crtcard({"VGA"});
    options.standard_error = process::Output::terminal;
    // SDL's own libraries leave allocations at exit that are not ours to free.
    env.emplace_back("ASAN_OPTIONS", "detect_leaks=0");
    // SDL's dummy audio driver needs no sound hardware, so the outcome depends on the display
    // alone.
    env.emplace_back("SDL_AUDIODRIVER", "dummy");
    options.env = env;
    return options;
}

void expect_reason(const process::Result& result, const std::string& reason) {
    // Graphics that cannot start end with 254, which sets them apart from the 255 of an unknown
    // adapter or mode.
    EXPECT_TRUE(result.exited_with(254)) << result.summary();
    // The whole terminal text is compared: the error line, one line with the reason, and nothing
    // from SDL or the X libraries in between.
    EXPECT_EQ(process::escaped(result.terminal),
              process::escaped(not_detected + "crtcard: " + reason + "\r\n"));
    EXPECT_EQ(result.termios_after_text, result.termios_before_text);
}

TEST(GraphicsStartUp, WithoutADisplaySaysThatNoneIsNamed) {
    // No display variable is added here, so the test depends on the run not inheriting DISPLAY or
    // WAYLAND_DISPLAY from whoever starts it.
    expect_reason(process::run(window_run({})),
                  "no display is named: neither DISPLAY nor WAYLAND_DISPLAY is set");
}

TEST(GraphicsStartUp, WithoutTheWindowModuleSaysWhereItLooked) {
    Scratch scratch;
    const std::string binary = scratch.path("crtcard");
    // The binary is copied alone into a fresh folder, so the window module is in neither of the
    // places worked out from the binary's own path.
    fs::copy_file(CRTCARD_BINARY, binary);
    fs::permissions(binary, fs::perms::owner_all);
    // A display is named so that a missing one cannot be the reason given. Nothing has to listen
    // at it, because the run must fail for want of the module.
    process::Options options = window_run({{"DISPLAY", ":0"}});
    options.program = binary;
    // Both places it looks in: the installed module folder beside the binary's, and its own.
    const fs::path installed =
        (fs::path(scratch.path("")).parent_path() / CRTCARD_MODULE_FROM_BINARY / "crtcard_sdl.so")
            .lexically_normal();
    // The installed path was normalised as text only, as neither path exists on disk. The message
    // must show it in the same form, without any .. steps.
    expect_reason(process::run(options), "the window module cannot be found: neither " +
                                             installed.string() + " nor " +
                                             scratch.path("crtcard_sdl.so") + " exists");
}

TEST(GraphicsStartUp, WithABogusVideoDriverGivesSdlsWords) {
    // The helper removes the caller's SDL_VIDEODRIVER and this adds another, so the test relies on
    // added variables being applied after the removals.
    expect_reason(process::run(window_run({{"SDL_VIDEODRIVER", "bogus"}})),
                  "no window can be shown: bogus not available");
}

// A listening socket that never accepts: the X server's port of a display that takes the
// connection and then says nothing.
class SilentDisplay {
  public:
    // Tries display numbers 90 to 199 and keeps the first whose port is free. X over TCP listens
    // at 6000 plus the display number, so display 90 is port 6090. A failed bind leaves the socket
    // unbound, which is why one socket serves for all the attempts.
    SilentDisplay() {
        // Closed on exec, so that the program under test does not inherit the listening socket.
        fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        for (int number = 90; fd_ >= 0 && number < 200; ++number) {
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_port = htons(static_cast<uint16_t>(6000 + number));
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            // Listening is enough to look alive: the kernel completes connections on its own and
            // queues them, here about 8, while no one calls accept. The client connects, sends its
            // greeting and waits for a reply that does not come.
            if (bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
                listen(fd_, 8) == 0) {
                // The address is spelled out because a display name without a host, such as :90,
                // would be looked for at a local socket and not at this TCP port.
                name_ = "127.0.0.1:" + std::to_string(number);
                return;
            }
        }
    }
    ~SilentDisplay() {
        if (fd_ >= 0)
            close(fd_);
    }
    const std::string& name() const { return name_; }

  private:
    // Stays at -1 when no socket could be made; the loop is then skipped and nothing is closed.
    int fd_ = -1;
    // Empty until a port has been bound and is listening, so an empty name tells the test that
    // there is no display to use.
    std::string name_;
};

// Also with --native, which asks the display for its size before the window opens.
TEST(GraphicsStartUp, ADisplayThatNeverAnswersIsGivenUpWithinFiveSeconds) {
    SilentDisplay display;
    ASSERT_FALSE(display.name().empty()) << "no free port for a display";
    // Both runs share one silent display. Their connections are not accepted, but the queue has
    // room for the two.
    for (const char* word : {"VGA", "--native"}) {
        process::Options options = window_run({{"DISPLAY", display.name()}});
        // Replaces the VGA that window_run put there, so --native stands alone in its run.
        options.args = {word};
        const process::Result result = process::run(options);
        expect_reason(result, "no window can be shown: display '" + display.name() +
                                  "' did not answer within 4 seconds");
        // The program's own limit is 4 seconds, which leaves one for starting and ending; a second
        // wait of the same length, one for the size and one for the window, would go past it.
        EXPECT_LT(result.end_time_ms, 5000.0) << word;
    }
}

// Where there is no sound device the card is silent, and the audio library says nothing.
TEST(Window, WithoutASoundDeviceNothingIsPrinted) {
    if (!process::installed("Xvfb"))
        GTEST_SKIP() << "Xvfb is not installed";
    test_support::Xvfb xvfb;
    ASSERT_FALSE(xvfb.display().empty()) << "Xvfb did not start";
    // Built without window_run on purpose: that would select the dummy audio driver, and here SDL
    // has to look for a real sound device and find none.
    process::Options options = crtcard({"VGA"});
    options.env = {{"DISPLAY", xvfb.display()}, {"ASAN_OPTIONS", "detect_leaks=0"}};
    // The melody has begun, so the sound output has been opened, when the run is ended.
    options.steps = {process::expect_then_signal("", SIGTERM)};
    // Nothing is printed that could be waited for, so the signal goes by time, 2.5 seconds on.
    options.steps[0].delay_ms = 2500;
    const process::Result result = process::run(options);
    // 143 is 128 plus 15, the number of SIGTERM, the usual status for a run ended by that signal.
    EXPECT_TRUE(result.exited_with(143)) << result.summary();
    // Standard error has its own pipe in this run, so a complaint from the audio library would be
    // caught here and not be mixed with the terminal's text.
    EXPECT_EQ(result.standard_error, "");
    EXPECT_EQ(result.terminal, "");
}

} // namespace
