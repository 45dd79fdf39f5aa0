// The terminal back end as a program sees it: terminal_probe runs on a pseudo-terminal of its
// own and reports the keys it read on standard output. Sections:
//   keys        - keys typed at the terminal: raw input, control keys, escape sequences, timeouts
//   piped input - keys from a pipe and from /dev/null, and input that ends
//   console     - where the console's bytes go
//   signals     - Ctrl-C and the ending signals give the terminal back as it was found
#include "platform/terminal/terminal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <string>
#include <vector>

#include "support/case_names.h"
#include "support/process.h"

namespace {

using test_support::PrintTo;

using process::Input;
using process::Options;
using process::Result;
using process::Step;

Options probe(std::vector<std::string> args) {
    Options options = process::at_terminal(TERMINAL_PROBE_BINARY, std::move(args));
    options.timeout_ms = 20000;
    return options;
}

Options read_keys(int count, int timeout_ms) {
    return probe({"keys", std::to_string(count), std::to_string(timeout_ms)});
}

// ---- keys ----

TEST(TerminalTest, KeysComeOneAtATimeWithoutEchoOrEnter) {
    Options options = read_keys(3, -1);
    options.steps = {process::expect_then_send("ready\r\n", "a"),
                     process::snapshot_termios(),
                     process::expect("1e61\n", process::Where::standard_output),
                     process::send("Z"),
                     process::expect("2c5a\n", process::Where::standard_output),
                     process::send("\r")};
    const Result result = process::run(options);
    ASSERT_TRUE(result.exited_with(0)) << result.summary();
    EXPECT_EQ(result.standard_output, "1e61\n2c5a\n1c0d\n");
    // Nothing typed was echoed.
    EXPECT_EQ(result.terminal, "ready\r\n");
    ASSERT_EQ(result.termios_snapshots.size(), 1u);
    const termios& raw = result.termios_snapshots[0];
    EXPECT_EQ(raw.c_lflag & (ICANON | ECHO), 0u);
    EXPECT_NE(raw.c_lflag & ISIG, 0u);
    EXPECT_EQ(raw.c_iflag & (ICRNL | IXON), 0u);
    EXPECT_EQ(raw.c_oflag & OPOST, 0u);
    EXPECT_EQ(result.termios_after_text, result.termios_before_text);
}

TEST(TerminalTest, ControlKeysThatTheTerminalWouldInterpretArriveAsKeys) {
    // Ctrl-S and Ctrl-Q would stop and start output with XON/XOFF; Ctrl-D ends a line's
    // input in canonical mode; CR would become LF.
    Options options = read_keys(4, -1);
    options.steps = {process::expect_then_send("ready", "\x13"), process::send_after_ms(50, "\x11"),
                     process::send_after_ms(50, "\x04"), process::send_after_ms(50, "\x7f")};
    const Result result = process::run(options);
    ASSERT_TRUE(result.exited_with(0)) << result.summary();
    EXPECT_EQ(result.standard_output, "1f13\n1011\n2004\n0e08\n");
}

struct SequenceCase {
    std::string bytes;
    std::string codes; // the probe's lines
};

TEST(TerminalTest, EscapeSequencesAreOneKeyAndALoneEscIsEsc) {
    const SequenceCase cases[] = {
        {"\x1b", "011b\n"},
        {"\x1b[A", "4800\n"},
        {"\x1bOB", "5000\n"},
        {"\x1b[1;5C", "4d00\n"},
        {"\x1bOP", "3b00\n"},
        {"\x1b[[A", "3b00\n"},
        {"\x1b[15~", "3f00\n"},
        {"\x1b[24~", "8600\n"},
        {"\x1b[6~", "5100\n"},
        {"\x1bx", "011b\n2d78\n"},      // Alt-x: Esc, then x
        {"\x1b[99~q", "1071\n"},        // an unknown sequence is dropped
        {"\x1b\x1b[D", "011b\n4b00\n"}, // Esc, then Left
    };
    for (const SequenceCase& c : cases) {
        const int keys = static_cast<int>(std::count(c.codes.begin(), c.codes.end(), '\n'));
        Options options = read_keys(keys, -1);
        options.steps = {process::expect_then_send("ready", c.bytes)};
        const Result result = process::run(options);
        ASSERT_TRUE(result.exited_with(0)) << process::escaped(c.bytes) << ": " << result.summary();
        EXPECT_EQ(result.standard_output, c.codes) << process::escaped(c.bytes);
    }
}

TEST(TerminalTest, ALoneEscWaitsOnlyBrieflyForMore) {
    Options options = read_keys(2, -1);
    options.steps = {process::expect_then_send("ready", "\x1b"),
                     process::expect("011b\n", process::Where::standard_output),
                     process::send_after_ms(300, "[A")};
    const Result result = process::run(options);
    ASSERT_TRUE(result.exited_with(0)) << result.summary();
    // An ESC, then '[' typed later, are two keys of their own: the next read takes '['.
    EXPECT_EQ(result.standard_output, "011b\n1a5b\n");
    ASSERT_GE(result.step_times_ms.size(), 1u);
    const auto esc_read = result.time_of("011b\n", 1, process::Where::standard_output);
    ASSERT_TRUE(esc_read.has_value());
    const double waited_ms = *esc_read - result.step_times_ms[0];
    EXPECT_GE(waited_ms, 40.0);
    EXPECT_LT(waited_ms, 250.0);
}

TEST(TerminalTest, AReadTimesOutWithNoKey) {
    Options options = read_keys(2, 300);
    options.steps = {process::expect("none\n", process::Where::standard_output),
                     process::send("k")};
    const Result result = process::run(options);
    ASSERT_TRUE(result.exited_with(0)) << result.summary();
    EXPECT_EQ(result.standard_output, "none\n256b\n");
    const auto timed_out = result.time_of("none\n", 1, process::Where::standard_output);
    const auto ready = result.time_of("ready");
    ASSERT_TRUE(timed_out && ready);
    EXPECT_GE(*timed_out - *ready, 250.0);
}

// ---- piped input ----

TEST(TerminalTest, PipedBytesAreKeysAndTheEndOfInputIsEscForever) {
    Options options = read_keys(7, -1);
    options.input = Input::pipe;
    options.piped_input = "ab\n\r\x1b[B\x1b";
    const Result result = process::run(options);
    ASSERT_TRUE(result.exited_with(0)) << result.summary();
    EXPECT_EQ(result.standard_output, "1e61\n3062\n1c0d\n1c0d\n5000\n011b\n011b ended\n");
    EXPECT_LT(result.end_time_ms, 5000.0);
}

TEST(TerminalTest, AnInputThatEndsWhileWaitingEndsTheWait) {
    Options options = read_keys(3, -1);
    options.input = Input::pipe;
    options.piped_input = "x";
    options.keep_input_open = true;
    options.steps = {process::expect("2d78\n", process::Where::standard_output),
                     process::send_after_ms(100, "y"),
                     process::expect("1579\n", process::Where::standard_output),
                     process::close_input()};
    const Result result = process::run(options);
    ASSERT_TRUE(result.exited_with(0)) << result.summary();
    EXPECT_EQ(result.standard_output, "2d78\n1579\n011b ended\n");
}

TEST(TerminalTest, NoStandardInputGivesEscAtOnce) {
    for (int timeout_ms : {-1, 0, 1000}) {
        Options options = read_keys(3, timeout_ms);
        options.input = Input::null_device;
        const Result result = process::run(options);
        ASSERT_TRUE(result.exited_with(0)) << result.summary();
        EXPECT_EQ(result.standard_output, "011b ended\n011b ended\n011b ended\n");
        EXPECT_LT(result.end_time_ms, 900.0);
        // The terminal was only written to, and is left as it was.
        EXPECT_EQ(result.termios_after_text, result.termios_before_text);
    }
}

// ---- console ----

// Where the console's bytes go: to the terminal, unchanged, whether or not standard error is
// elsewhere; to standard error when there is no controlling terminal.
struct ConsoleCase {
    const char* name;
    std::string bytes;
    bool controlling_terminal;
    Input input;
    process::Output standard_error;
    std::string terminal; // what arrives there
    std::string error;    // what arrives on standard error (a pipe)
};

const ConsoleCase console_cases[] = {
    {"AtTheTerminalUnchanged", "a\r\nb\nc\td\x1b[0m\x80\xff", true, Input::terminal,
     process::Output::terminal, "a\r\nb\nc\td\x1b[0m\x80\xff", ""},
    {"AtTheTerminalWhenStandardErrorIsElsewhere", "x\n", true, Input::null_device,
     process::Output::pipe, "x\n", ""},
    {"OnStandardErrorWithoutAControllingTerminal", "x\r\ny", false, Input::null_device,
     process::Output::pipe, "", "x\r\ny"},
};

class ConsoleBytes : public testing::TestWithParam<ConsoleCase> {};

TEST_P(ConsoleBytes, GoWhereTheTerminalIs) {
    const ConsoleCase& c = GetParam();
    Options options = probe({"write", c.bytes});
    options.controlling_terminal = c.controlling_terminal;
    options.input = c.input;
    options.standard_error = c.standard_error;
    const Result result = process::run(options);
    ASSERT_TRUE(result.exited_with(0)) << result.summary();
    EXPECT_EQ(process::escaped(result.terminal), process::escaped(c.terminal));
    EXPECT_EQ(process::escaped(result.standard_error), process::escaped(c.error));
    EXPECT_EQ(result.standard_output, "");
    EXPECT_EQ(result.termios_after_text, result.termios_before_text);
}

INSTANTIATE_TEST_SUITE_P(Table, ConsoleBytes, testing::ValuesIn(console_cases),
                         test_support::case_name);

// ---- signals ----

TEST(TerminalTest, ControlCEndsWithStatus130AndTheTerminalAsItWas) {
    Options options = read_keys(-1, -1);
    options.steps = {process::expect_then_send("ready", "q"),
                     process::expect("1071\n", process::Where::standard_output),
                     process::send("\x03")};
    const Result result = process::run(options);
    ASSERT_TRUE(result.exited_with(130)) << result.summary();
    EXPECT_EQ(result.standard_output, "1071\ncleanup\n");
    EXPECT_EQ(result.termios_after_text, result.termios_before_text);
}

struct SignalCase {
    int signal_number;
    int status;
};

TEST(TerminalTest, EndingSignalsCleanUpRestoreAndGiveTheirStatus) {
    const SignalCase cases[] = {{SIGINT, 130},  {SIGTERM, 143}, {SIGHUP, 129},  {SIGQUIT, 131},
                                {SIGUSR1, 138}, {SIGUSR2, 140}, {SIGALRM, 142}, {SIGVTALRM, 154},
                                {SIGPROF, 155}, {SIGXCPU, 152}, {SIGXFSZ, 153}, {SIGPWR, 158}};
    for (const SignalCase& c : cases) {
        Options options = read_keys(-1, -1);
        // The terminal has been taken once the probe waits for its first key.
        Step wait_for_raw_mode = process::send("");
        options.steps = {process::expect("ready"), wait_for_raw_mode,
                         process::expect_then_signal("", c.signal_number)};
        const Result result = process::run(options);
        ASSERT_TRUE(result.exited_with(c.status))
            << strsignal(c.signal_number) << ": " << result.summary();
        EXPECT_EQ(result.standard_output, "cleanup\n");
        EXPECT_EQ(result.termios_after_text, result.termios_before_text)
            << strsignal(c.signal_number);
    }
}

TEST(TerminalTest, TheTerminalIsRestoredToTheSettingsFoundNotToDefaults) {
    // A terminal already set up unusually (no echo, no ONLCR) gets exactly that back.
    Options options = read_keys(1, -1);
    termios unusual{};
    {
        // Start from a pseudo-terminal's defaults as the harness reports them.
        const Result plain = process::run(probe({"write", ""}));
        unusual = plain.termios_before;
    }
    unusual.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    unusual.c_oflag &= ~static_cast<tcflag_t>(ONLCR);
    unusual.c_cc[VINTR] = 0x18;
    options.initial_termios = unusual;
    options.steps = {process::expect_then_send("ready", "z")};
    const Result result = process::run(options);
    ASSERT_TRUE(result.exited_with(0)) << result.summary();
    EXPECT_EQ(result.termios_before_text, process::termios_string(unusual));
    EXPECT_EQ(result.termios_after_text, result.termios_before_text);
}

} // namespace
