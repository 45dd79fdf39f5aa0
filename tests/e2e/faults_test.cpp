// The crtcard binary under faults: output paths that cannot be written, a kill while the picture
// is being written, standard input that is closed, ends or hangs up, and signals in every phase
// of the run. However a run ends, it ends promptly, leaves no stray file and gives the terminal
// back with the settings it had. Sections:
//   unwritable    - output paths that cannot be written, two outputs in one file, links, a file
//                   size limit
//   killed        - a kill while the picture is written, and a signal at each step of its commit
//   input         - standard input that is closed, ends or hangs up, and closed outputs
//   menu signals  - every ending signal while the mode menu waits
//   job control   - a run in the background, and one stopped at the menu and continued
//   later signals - the signals while the clock runs and while the melody plays
#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/files/output_file.h"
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

const std::string driver_menu = drivermenu;
const std::string mode_menu = modemenu;

using test_support::Scratch;

void put(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

process::Options crtcard(std::vector<std::string> args) {
    process::Options options = test_support::crtcard_at_terminal(std::move(args));
    options.standard_error = process::Output::pipe;
    return options;
}

// The run ended by itself, not by the harness's timeout, and put the terminal back.
void expect_ended_cleanly(const process::Result& result) {
    EXPECT_FALSE(result.timed_out) << result.summary();
    EXPECT_EQ(result.failure, "") << result.summary();
    EXPECT_EQ(result.termios_after_text, result.termios_before_text);
    EXPECT_EQ(result.standard_output, "");
}

// ---- unwritable ----

struct UnwritableCase {
    const char* name;
    std::string (*path)(const Scratch& scratch);
    const char* reason;
};

const UnwritableCase unwritable_cases[] = {
    {"MissingFolder", [](const Scratch& s) { return s.path("missing/card.out"); },
     "No such file or directory"},
    {"AFolder", [](const Scratch& s) { return s.dir().string(); }, "Is a directory"},
};

struct OutputCase {
    UnwritableCase where;
    const char* option; // the option whose path cannot be written
};

void PrintTo(const OutputCase& c, std::ostream* out) {
    *out << c.option << " to " << c.where.name;
}

class UnwritableOutput : public testing::TestWithParam<OutputCase> {};

// Refused before anything is shown: the menus that ASK would print never appear, and the other
// output, which could have been written, is not left behind either.
TEST_P(UnwritableOutput, IsRefusedAtOnceWithItsReasonAndLeavesNoFile) {
    const OutputCase& c = GetParam();
    Scratch scratch;
    const std::string bad = c.where.path(scratch);
    const bool bad_png = std::string(c.option) == "--png";
    const std::string good = scratch.path(bad_png ? "sound.wav" : "card.png");
    process::Options options = crtcard({c.option, bad, bad_png ? "--wav" : "--png", good, "ASK"});
    const process::Result result = process::run(options);
    expect_ended_cleanly(result);
    EXPECT_TRUE(result.exited_with(1)) << result.summary();
    EXPECT_EQ(result.standard_error,
              "crtcard: cannot write " + bad + ": " + std::string(c.where.reason) + "\n");
    EXPECT_EQ(result.terminal, "");
    EXPECT_EQ(scratch.entries(), std::set<std::string>{});
}

std::vector<OutputCase> output_cases() {
    std::vector<OutputCase> cases;
    for (const UnwritableCase& where : unwritable_cases) {
        cases.push_back({where, "--png"});
        cases.push_back({where, "--wav"});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Table, UnwritableOutput, testing::ValuesIn(output_cases()),
                         [](const testing::TestParamInfo<OutputCase>& info) {
                             return std::string(info.param.where.name) +
                                    (std::string(info.param.option) == "--png" ? "Png" : "Wav");
                         });

// The picture and the recording sent to one file: refused before anything is shown, however
// the two paths spell it, and nothing is written. One pipe or FIFO is one file too: the two
// would run together in its stream.
TEST(OutputsInOneFile, AreRefusedBeforeAnythingIsShown) {
    Scratch scratch;
    put(scratch.path("kept"), "earlier");
    fs::create_symlink("kept", scratch.path("link"));
    // A dangling link names the file that writing through it would make.
    fs::create_symlink("o2", scratch.path("dangling"));
    ASSERT_EQ(mkfifo(scratch.path("fifo").c_str(), 0600), 0);
    fs::create_symlink("fifo", scratch.path("to-fifo"));
    struct Case {
        std::string png;
        std::string wav;
    };
    const Case cases[] = {
        {scratch.path("o"), scratch.path("o")},
        {scratch.path("o"), (scratch.dir() / "." / "o").string()},
        {scratch.path("kept"), scratch.path("link")},
        {scratch.path("o2"), scratch.path("dangling")},
        {scratch.path("dangling"), scratch.path("o2")},
        {"-", "/dev/stdout"}, // standard output is a pipe
        {"/dev/stdout", "/proc/self/fd/1"},
        {scratch.path("fifo"), scratch.path("to-fifo")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.png + " " + c.wav);
        const process::Result result =
            process::run(crtcard({"--png", c.png, "--wav", c.wav, "ASK"}));
        expect_ended_cleanly(result);
        EXPECT_TRUE(result.exited_with(2)) << result.summary();
        EXPECT_EQ(result.standard_error,
                  "crtcard: --png " + c.png + " and --wav " + c.wav + " name the same file\n");
        EXPECT_EQ(result.terminal, "");
        EXPECT_EQ(result.standard_output.size(), 0u);
    }
    EXPECT_EQ(contents(scratch.path("kept")), "earlier");
    EXPECT_EQ(scratch.entries(),
              (std::set<std::string>{"dangling", "fifo", "kept", "link", "to-fifo"}));
}

// A dangling link is written through, as a shell's redirection would write it: the file it
// names is made and the link stays.
TEST(OutputThroughADanglingLink, MakesTheFileItNames) {
    Scratch scratch;
    fs::create_directory(scratch.path("pictures"));
    fs::create_symlink("pictures/card.png", scratch.path("card.png"));
    fs::create_symlink("pictures/sound.wav", scratch.path("sound.wav"));
    const process::Result result =
        process::run(crtcard({"--png", scratch.path("card.png"), "--wav", scratch.path("sound.wav"),
                              "--keys", "x", "CGA"}));
    expect_ended_cleanly(result);
    EXPECT_TRUE(result.exited_with(0)) << result.summary();
    EXPECT_EQ(result.standard_error, "");
    const auto decoded = png_reader::decode_file(scratch.path("pictures/card.png"));
    EXPECT_TRUE(decoded && decoded->width == 320 && decoded->height == 200);
    EXPECT_EQ(contents(scratch.path("pictures/sound.wav")).substr(0, 4), "RIFF");
    EXPECT_TRUE(fs::is_symlink(scratch.path("card.png")));
    EXPECT_TRUE(fs::is_symlink(scratch.path("sound.wav")));
}

// Standard output redirected to the file that the other output names is that file.
TEST(OutputsInOneFile, StandardOutputRedirectedToTheOtherFileIsRefused) {
    Scratch scratch;
    const std::string sound = scratch.path("sound.wav");
    process::Options options = crtcard({});
    options.program = "/bin/sh";
    options.args = {"-c", "exec \"$0\" --png - --wav \"$1\" CGA >\"$1\"", CRTCARD_BINARY, sound};
    const process::Result result = process::run(options);
    expect_ended_cleanly(result);
    EXPECT_TRUE(result.exited_with(2)) << result.summary();
    EXPECT_EQ(result.standard_error,
              "crtcard: --png - and --wav " + sound + " name the same file\n");
    EXPECT_EQ(contents(sound), "");
}

// Two outputs that are no regular files, such as /dev/null twice, are not one file to replace.
TEST(OutputsInOneFile, TwoDevicesAreNotRefusedAsTheSameFile) {
    const process::Result result =
        process::run(crtcard({"--png", "/dev/null", "--wav", "/dev/null", "CGA"}));
    expect_ended_cleanly(result);
    EXPECT_TRUE(result.exited_with(0)) << result.summary();
    EXPECT_EQ(result.standard_error, "");
}

// A link that another user planted in a sticky world-writable directory is not followed, even
// where the kernel's fs.protected_symlinks is off, wherever it stands on the path: as the
// picture's own name, as a folder on the way (D/evildir -> victimdir), or at the end of a link
// of our own. The files it points to stay as they were.
TEST(OutputThroughAPlantedLink, IsRefusedAndTheFileItPointsToIsKept) {
    if (geteuid() != 0)
        GTEST_SKIP() << "planting another user's link needs root";
    Scratch scratch;
    put(scratch.path("root-only"), "secret");
    fs::permissions(scratch.path("root-only"), fs::perms::owner_read | fs::perms::owner_write);
    fs::create_directory(scratch.path("victimdir"));
    put(scratch.path("victimdir/card.png"), "secret");
    fs::create_directory(scratch.path("shared"));
    fs::permissions(scratch.path("shared"), fs::perms::all | fs::perms::sticky_bit);
    fs::create_symlink("../root-only", scratch.path("shared/card.png"));
    fs::create_symlink("../victimdir", scratch.path("shared/evildir"));
    for (const char* planted : {"shared/card.png", "shared/evildir"})
        ASSERT_EQ(lchown(scratch.path(planted).c_str(), 12345, 12345), 0);
    fs::create_symlink("shared/card.png", scratch.path("mine.png"));
    for (const char* name : {"shared/card.png", "shared/evildir/card.png", "mine.png"}) {
        const std::string path = scratch.path(name);
        SCOPED_TRACE(path);
        const process::Result result = process::run(crtcard({"--png", path, "CGA"}));
        expect_ended_cleanly(result);
        EXPECT_TRUE(result.exited_with(1)) << result.summary();
        EXPECT_EQ(
            result.standard_error,
            "crtcard: cannot write " + path +
                ": a symbolic link in a sticky world-writable directory is followed only when it "
                "belongs to you or to the directory's owner (the rule of fs.protected_symlinks)\n");
        EXPECT_EQ(result.terminal, "");
    }
    EXPECT_EQ(contents(scratch.path("root-only")), "secret");
    EXPECT_EQ(contents(scratch.path("victimdir/card.png")), "secret");
}

// Permissions do not bind root, so as root the binary runs as the user nobody.
TEST(UnwritableOutputAsAnOrdinaryUser, IsRefusedForWantOfPermission) {
    Scratch scratch;
    fs::create_directory(scratch.path("locked"));
    put(scratch.path("read-only.png"), "earlier");
    fs::permissions(scratch.path("read-only.png"),
                    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    // A file anyone may write, in the folder that nobody but its owner may change: the folder
    // is what refuses, so the message names it.
    put(scratch.path("locked/open.png"), "earlier");
    fs::permissions(scratch.path("locked/open.png"), fs::perms::all);
    fs::permissions(scratch.path("locked"), fs::perms::owner_read | fs::perms::owner_exec |
                                                fs::perms::group_read | fs::perms::group_exec |
                                                fs::perms::others_read | fs::perms::others_exec);
    std::vector<std::string> prefix;
    if (geteuid() == 0) {
        if (access("/usr/bin/setpriv", X_OK) != 0)
            GTEST_SKIP() << "running as root without setpriv to become an ordinary user";
        prefix = {"--reuid=65534", "--regid=65534", "--clear-groups", CRTCARD_BINARY};
    }
    const std::string folder_refuses =
        "cannot create files in " + scratch.path("locked") + ": Permission denied";
    const std::pair<std::string, std::string> cases[] = {
        {scratch.path("locked/card.png"), folder_refuses},
        {scratch.path("locked/open.png"), folder_refuses},
        {scratch.path("read-only.png"), "Permission denied"},
    };
    for (const auto& [bad, reason] : cases) {
        for (const char* option : {"--png", "--wav"}) {
            SCOPED_TRACE(std::string(option) + " " + bad);
            process::Options options = crtcard({});
            if (!prefix.empty())
                options.program = "/usr/bin/setpriv";
            options.args = prefix;
            for (const std::string& arg : {std::string(option), bad, std::string("ASK")})
                options.args.push_back(arg);
            const process::Result result = process::run(options);
            expect_ended_cleanly(result);
            EXPECT_TRUE(result.exited_with(1)) << result.summary();
            EXPECT_EQ(result.standard_error, "crtcard: cannot write " + bad + ": " + reason + "\n");
            EXPECT_EQ(result.terminal, "");
        }
    }
    EXPECT_EQ(contents(scratch.path("read-only.png")), "earlier");
    EXPECT_EQ(contents(scratch.path("locked/open.png")), "earlier");
    EXPECT_EQ(scratch.entries(), (std::set<std::string>{"locked", "read-only.png"}));
    EXPECT_EQ(
        std::distance(fs::directory_iterator(scratch.path("locked")), fs::directory_iterator()), 1);
}

// A file system that runs out of room while the file is written, as a file size limit makes it:
// the run fails with the system's reason, and the earlier file of that name is intact.
struct FullCase {
    const char* name;
    const char* file;              // the file that does not fit
    std::vector<const char*> args; // FILE stands for its path, PICTURE for a picture that fits
};

class OutputBeyondTheFileSizeLimit : public testing::TestWithParam<FullCase> {};

TEST_P(OutputBeyondTheFileSizeLimit, FailsAndKeepsTheEarlierFile) {
    const FullCase& c = GetParam();
    Scratch scratch;
    const std::string path = scratch.path(c.file);
    put(path, "earlier");
    process::Options options = crtcard({});
    options.program = "/bin/sh";
    // A limit of 8 blocks of 512 bytes: far less than the largest picture or any recording.
    // SIGXFSZ ignored makes the write fail with EFBIG instead of ending the process.
    options.args = {"-c", "ulimit -f 8 && trap '' XFSZ && exec \"$0\" \"$@\"", CRTCARD_BINARY};
    std::set<std::string> expected_entries{c.file};
    for (const std::string arg : c.args) {
        if (arg == "PICTURE")
            expected_entries.insert("fits.png");
        options.args.push_back(arg == "FILE"      ? path
                               : arg == "PICTURE" ? scratch.path("fits.png")
                                                  : arg);
    }
    const process::Result result = process::run(options);
    expect_ended_cleanly(result);
    EXPECT_TRUE(result.exited_with(1)) << result.summary();
    EXPECT_EQ(result.standard_error, "crtcard: cannot write " + path + ": File too large\n");
    EXPECT_EQ(contents(path), "earlier");
    EXPECT_EQ(scratch.entries(), expected_entries);
}

INSTANTIATE_TEST_SUITE_P(
    Table, OutputBeyondTheFileSizeLimit,
    testing::Values(FullCase{"Picture", "card.png", {"--png", "FILE", "IBM8514", "IBM8514HI"}},
                    // Large enough for its blocks to be deflated by several threads.
                    FullCase{"LargePicture", "card.png", {"--png", "FILE", "--size", "1920x1080"}},
                    // The melody's recording is far larger than the limit;
                    // the small picture beside it fits and is written.
                    FullCase{
                        "Recording", "sound.wav", {"--wav", "FILE", "--png", "PICTURE", "CGA"}}),
    test_support::case_name);

// ---- killed ----

// Kills runs of the largest mode at moments spread over their whole length, the last ones while
// the picture is encoded and written, and reports what each left in the folder: whether the
// earlier file was intact or replaced by the whole new picture, and the other names there.
class KilledWhileWriting : public testing::Test {
  protected:
    struct Outcome {
        int killed = 0;       // runs that SIGKILL ended (the others had finished)
        int kept_earlier = 0; // runs after which the earlier file was still there
        int torn = 0;         // runs after which the file was neither the earlier nor the new one
        std::set<std::string> visible_leftovers; // other names in the folder
        std::set<std::string> hidden_leftovers;  // other names that begin with a dot
    };

    void SetUp() override {
        std::string error;
        auto probe = files::OutputFile::prepare(scratch.path("probe"), error);
        ASSERT_TRUE(probe.has_value()) << error;
        if (!probe->is_anonymous())
            GTEST_SKIP() << "no anonymous files here, so a killed run must leave its temporary";
    }

    Outcome kill_runs(int attempts) {
        const std::string card = scratch.path("card.png");
        // A fixed time of day, so that every whole picture is the same.
        const std::vector<std::string> args = {"--png",    card,      "--clock",
                                               "12:00:00", "IBM8514", "IBM8514HI"};
        const auto start = std::chrono::steady_clock::now();
        const process::Result whole = process::run(crtcard(args));
        const double run_ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
        EXPECT_TRUE(whole.exited_with(0)) << whole.summary();
        const std::string new_picture = contents(card);
        const auto decoded = png_reader::decode_file(card);
        EXPECT_TRUE(decoded && decoded->width == 1024 && decoded->height == 768);

        Outcome outcome;
        for (int i = 0; i < attempts; ++i) {
            put(card, "earlier");
            process::Options options = crtcard(args);
            process::Step kill = process::expect_then_signal("", SIGKILL);
            kill.delay_ms = static_cast<int>(run_ms * 1.2 * i / attempts);
            options.steps = {kill};
            const process::Result result = process::run(options);
            const std::string now = contents(card);
            outcome.killed += result.signaled && result.signal_number == SIGKILL;
            outcome.kept_earlier += now == "earlier";
            outcome.torn += now != "earlier" && now != new_picture;
            for (const std::string& name : scratch.entries()) {
                if (name == "card.png")
                    continue;
                (name[0] == '.' ? outcome.hidden_leftovers : outcome.visible_leftovers)
                    .insert(name);
                fs::remove(scratch.path(name));
            }
        }
        return outcome;
    }

    Scratch scratch;
};

TEST_F(KilledWhileWriting, LeavesTheEarlierFileOrTheWholeNewOneAndNoVisibleTemporary) {
    const Outcome outcome = kill_runs(40);
    EXPECT_GT(outcome.killed, 0);
    EXPECT_GT(outcome.kept_earlier, 0);
    EXPECT_EQ(outcome.torn, 0);
    EXPECT_EQ(outcome.visible_leftovers, std::set<std::string>{});
}

// A signal at one step of writing the picture, made exact by strace, which sends it as the run
// enters that system call for the first time.
process::Result run_signalled_at(const std::string& call, const std::string& signal_name,
                                 const std::string& card) {
    process::Options options = crtcard({});
    options.program = "/usr/bin/strace";
    options.args = {"-f",
                    "-o",
                    "/dev/null",
                    "-e",
                    "trace=" + call,
                    "-e",
                    "inject=" + call + ":signal=" + signal_name + ":when=1",
                    CRTCARD_BINARY,
                    "--png",
                    card,
                    "--clock",
                    "12:00:00",
                    "IBM8514",
                    "IBM8514HI"};
    // LeakSanitizer cannot work under a tracer; the run is ended before its end anyway.
    options.env = {{"ASAN_OPTIONS", "detect_leaks=0"}};
    return process::run(options);
}

// Ended by the signal itself, or by strace passing on the status it gave.
bool ended_by(const process::Result& result, int signal_number) {
    return (result.signaled && result.signal_number == signal_number) ||
           result.exited_with(128 + signal_number);
}

struct CommitStep {
    const char* call;
    int signal_number;
    const char* signal_name;
    // Whether the whole new picture may stand in the earlier one's place afterwards.
    bool may_be_replaced;
};

void PrintTo(const CommitStep& step, std::ostream* out) {
    *out << step.signal_name << " at " << step.call;
}

std::string step_name(const testing::TestParamInfo<CommitStep>& info) {
    return std::string(info.param.call) + "_" + (info.param.signal_name + 3);
}

// A signal at one step of writing the picture: the earlier file is intact, or (after the
// rename) the whole new picture is there, and nothing else is in the folder.
class StoppedAtAStepOfTheCommit : public testing::TestWithParam<CommitStep> {};

TEST_P(StoppedAtAStepOfTheCommit, LeavesOneWholeFileAndNothingElse) {
    const CommitStep& step = GetParam();
    if (access("/usr/bin/strace", X_OK) != 0)
        GTEST_SKIP() << "no strace to stop the run at one system call";
    Scratch scratch;
    const std::string card = scratch.path("card.png");
    put(card, "earlier");
    const process::Result result = run_signalled_at(step.call, step.signal_name, card);
    EXPECT_FALSE(result.timed_out) << result.summary();
    EXPECT_TRUE(ended_by(result, step.signal_number)) << result.summary();
    if (step.may_be_replaced && contents(card) != "earlier") {
        const auto decoded = png_reader::decode_file(card);
        EXPECT_TRUE(decoded && decoded->width == 1024 && decoded->height == 768);
    } else {
        EXPECT_EQ(contents(card), "earlier");
    }
    EXPECT_EQ(scratch.entries(), std::set<std::string>{"card.png"});
}

// A kill at each step of writing the picture: writing the bytes, setting the mode, syncing
// them, giving the finished file its hidden name. Before the rename, the earlier file must be
// intact and nothing else in the folder.
INSTANTIATE_TEST_SUITE_P(Killed, StoppedAtAStepOfTheCommit,
                         testing::Values(CommitStep{"write", SIGKILL, "SIGKILL", false},
                                         CommitStep{"fchmod", SIGKILL, "SIGKILL", false},
                                         CommitStep{"fsync", SIGKILL, "SIGKILL", false},
                                         CommitStep{"linkat", SIGKILL, "SIGKILL", false}),
                         step_name);

// Killed between the hidden name and the rename, the finished picture stays behind under its
// hidden name for good. It cannot be otherwise while a file is replaced: no system call puts
// an anonymous file in place of another, so the rename needs a name to move, and nothing runs
// after SIGKILL to remove it. Every signal that can be caught is handled (below).
INSTANTIATE_TEST_SUITE_P(DISABLED_KilledBeforeTheRename, StoppedAtAStepOfTheCommit,
                         testing::Values(CommitStep{"renameat", SIGKILL, "SIGKILL", false}),
                         step_name);

// A signal that ends the run as it enters linkat or renameat is handled as the call returns,
// as when a debugger stops the run after linkat and sends SIGTERM. The hidden name that linkat
// makes was entered for cleanup before the call, so the handler removes it: the earlier file
// stays, or after the rename the whole new picture is there, and nothing else.
INSTANTIATE_TEST_SUITE_P(Signalled, StoppedAtAStepOfTheCommit,
                         testing::Values(CommitStep{"linkat", SIGTERM, "SIGTERM", false},
                                         CommitStep{"linkat", SIGHUP, "SIGHUP", false},
                                         CommitStep{"renameat", SIGTERM, "SIGTERM", true}),
                         step_name);

// ---- input ----

// Standard input closed altogether (not even /dev/null): the menu finds no keys and ends as
// after ESC. Were descriptor 0 left free, the console's /dev/tty would take it, and the menu
// would wait for keys from the terminal.
TEST(StandardInput, ClosedEndsTheMenuAsEsc) {
    process::Options options = crtcard({});
    options.program = "/bin/sh";
    options.args = {"-c", "exec \"$0\" \"$@\" <&-", CRTCARD_BINARY, "ASK"};
    options.timeout_ms = 5000;
    const process::Result result = process::run(options);
    expect_ended_cleanly(result);
    EXPECT_TRUE(result.exited_with(0)) << result.summary();
    EXPECT_EQ(process::escaped(result.terminal), process::escaped(driver_menu));
}

// Standard output and error closed and no controlling terminal: the console has nowhere to go,
// and its text must not end up in an output file that happens to get one of the freed
// descriptors: the picture's file opened as descriptor 2, where the console writes, would
// get the menus.
TEST(StandardDescriptors, ClosedOutputAndErrorKeepConsoleTextOutOfThePicture) {
    Scratch scratch;
    const std::string card = scratch.path("card.png");
    process::Options options = crtcard({});
    options.program = "/bin/sh";
    options.args = {
        "-c", "exec \"$0\" \"$@\" >&- 2>&-", CRTCARD_BINARY, "--png", card, "--keys", "8p", "ASK"};
    options.controlling_terminal = false;
    options.timeout_ms = 5000;
    const process::Result result = process::run(options);
    EXPECT_TRUE(result.exited_with(0)) << result.summary();
    const std::string picture = contents(card);
    EXPECT_EQ(picture.find("Select graph driver"), std::string::npos);
    const auto decoded = png_reader::decode_file(card);
    EXPECT_TRUE(decoded && decoded->width == 640 && decoded->height == 480);
}

struct InputEndCase {
    const char* name;
    std::string piped_input;
    std::vector<process::Step> steps; // with the pipe kept open until a step closes it
    bool keep_open;
    int status;
    std::string console;
    bool picture; // the run went on to draw the card
};

class InputEnds : public testing::TestWithParam<InputEndCase> {};

TEST_P(InputEnds, TheRunEndsAsAfterEsc) {
    const InputEndCase& c = GetParam();
    Scratch scratch;
    const std::string card = scratch.path("card.png");
    process::Options options = crtcard({"--png", card, "ASK"});
    options.input = process::Input::pipe;
    options.piped_input = c.piped_input;
    options.keep_input_open = c.keep_open;
    options.steps = c.steps;
    options.timeout_ms = 10000;
    const process::Result result = process::run(options);
    expect_ended_cleanly(result);
    EXPECT_TRUE(result.exited_with(c.status)) << result.summary();
    EXPECT_EQ(result.steps_done, c.steps.size()) << result.summary();
    EXPECT_EQ(process::escaped(result.terminal), process::escaped(c.console));
    EXPECT_EQ(fs::exists(card), c.picture);
    EXPECT_EQ(scratch.entries().size(), c.picture ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Table, InputEnds,
    testing::Values(InputEndCase{"EmptyInDriverMenu", "", {}, false, 0, driver_menu, false},
                    InputEndCase{"AfterTheAdapterInModeMenu",
                                 "8",
                                 {},
                                 false,
                                 0,
                                 driver_menu + "VGA\r\n" + mode_menu + "DEFAULT\r\n",
                                 true},
                    InputEndCase{"WhileTheDriverMenuWaits",
                                 "",
                                 {process::expect("detect: "), process::close_input()},
                                 true,
                                 0,
                                 driver_menu,
                                 false},
                    InputEndCase{"WhileTheClockRuns",
                                 "8p",
                                 {process::expect("VGAHI\r\n"), process::send_after_ms(500, ""),
                                  process::close_input()},
                                 true,
                                 0,
                                 driver_menu + "VGA\r\n" + mode_menu + "VGAHI\r\n",
                                 true}),
    test_support::case_name);

// ---- menu signals ----

struct Ending {
    const char* name;
    int signal_number;
    int status;
};

const Ending endings[] = {
    {"Interrupt", SIGINT, 130}, {"Terminate", SIGTERM, 143}, {"HangUp", SIGHUP, 129}};

// Every other signal whose default action would end the run leaves the terminal as found too.
const Ending other_endings[] = {
    {"Quit", SIGQUIT, 131},     {"User1", SIGUSR1, 138},          {"User2", SIGUSR2, 140},
    {"Alarm", SIGALRM, 142},    {"VirtualAlarm", SIGVTALRM, 154}, {"Profile", SIGPROF, 155},
    {"CpuLimit", SIGXCPU, 152}, {"FileSizeLimit", SIGXFSZ, 153},  {"PowerFailure", SIGPWR, 158},
};

class SignalInModeMenu : public testing::TestWithParam<Ending> {};

// Keys typed at the terminal put it in raw mode; the signal comes while the mode menu waits.
TEST_P(SignalInModeMenu, EndsTheRunAndRestoresTheTerminal) {
    const Ending& e = GetParam();
    process::Options options = crtcard({"ASK"});
    options.steps = {process::expect_then_send("detect: ", "8"), process::expect("default: "),
                     process::snapshot_termios(), process::expect_then_signal("", e.signal_number)};
    const process::Result result = process::run(options);
    expect_ended_cleanly(result);
    EXPECT_TRUE(result.exited_with(e.status)) << result.summary();
    ASSERT_EQ(result.termios_snapshots.size(), 1u);
    EXPECT_NE(process::termios_string(result.termios_snapshots[0]), result.termios_before_text)
        << "the menu should have had the terminal in raw mode";
    EXPECT_EQ(process::escaped(result.terminal),
              process::escaped(driver_menu + "VGA\r\n" + mode_menu));
}

INSTANTIATE_TEST_SUITE_P(Table, SignalInModeMenu, testing::ValuesIn(endings),
                         test_support::case_name);
INSTANTIATE_TEST_SUITE_P(Others, SignalInModeMenu, testing::ValuesIn(other_endings),
                         test_support::case_name);

// ---- job control ----

// The last line of the driver menu, the prompt that waits for a key.
const std::string driver_prompt = driver_menu.substr(driver_menu.rfind('\n') + 1);

// An interactive shell with job control (dash, which leaves the terminal's settings to its
// jobs) on the pseudo-terminal runs the script, with $0 the crtcard binary. The shell's own
// output and errors go to pipes.
const char* const job_control_shell = "/bin/dash";
process::Options job_shell(const std::string& script) {
    process::Options options = crtcard({});
    options.program = job_control_shell;
    options.args = {"-i", "-c", script, CRTCARD_BINARY};
    options.env = {{"PS1", ""}, {"ENV", "/dev/null"}};
    return options;
}

// "go", typed for the shell's read, which takes it from the terminal in canonical mode.
process::Step go_to_the_shell() {
    process::Step go = process::send("go\n");
    go.wait_for_raw_mode = false;
    return go;
}

// The shell ran the whole script to fg's status 0, the run's own, which gave the terminal back
// as found; and at the snapshot, while the run was in the background or stopped, the terminal
// was as found too.
void expect_every_step_and_the_terminal_as_found(const process::Result& result, size_t steps) {
    EXPECT_FALSE(result.timed_out) << result.summary();
    ASSERT_EQ(result.steps_done, steps) << result.summary();
    EXPECT_TRUE(result.exited_with(0)) << result.summary();
    ASSERT_EQ(result.termios_snapshots.size(), 1u);
    EXPECT_EQ(process::termios_string(result.termios_snapshots[0]), result.termios_before_text)
        << "the terminal's settings changed while the run was not in the foreground";
    EXPECT_EQ(result.termios_after_text, result.termios_before_text);
}

// Started in the background, the run leaves the terminal's settings alone and stops when it
// wants its first key, as a background read would; brought to the foreground it takes the
// terminal, shows its prompt again, reads its keys, and gives the terminal back as found.
// The shell's status is that of fg, the run's own.
TEST(JobControl, ARunInTheBackgroundLeavesTheTerminalAloneUntilItIsInTheForeground) {
    if (access(job_control_shell, X_OK) != 0)
        GTEST_SKIP() << "no " << job_control_shell << " for a job-control shell";
    process::Options options = job_shell("\"$0\" ASK &\n"
                                         "sleep 1\n"
                                         "jobs\n"
                                         "echo waiting\n"
                                         "read answer\n"
                                         "fg %1\n");
    options.steps = {process::expect("waiting\n", process::Where::standard_output),
                     process::snapshot_termios(), go_to_the_shell(),
                     process::expect_then_send("\r" + driver_prompt, "\x1b")};
    const process::Result result = process::run(options);
    expect_every_step_and_the_terminal_as_found(result, options.steps.size());
    EXPECT_NE(result.standard_output.find("Stopped"), std::string::npos)
        << "the run should have stopped for its key: " << result.standard_output;
}

// Ctrl-Z at the menu gives the terminal back while the run is stopped; after fg the run has
// it raw again (the harness types ESC only then) and shows its prompt once more, after a
// carriage return, exactly as first printed.
TEST(JobControl, StoppedAtTheMenuAndContinuedItShowsThePromptAgain) {
    if (access(job_control_shell, X_OK) != 0)
        GTEST_SKIP() << "no " << job_control_shell << " for a job-control shell";
    process::Options options = job_shell("\"$0\" ASK\n"
                                         "echo stopped\n"
                                         "read answer\n"
                                         "fg %1\n");
    options.steps = {process::expect_then_send(driver_prompt, "\x1a"),
                     process::expect("stopped\n", process::Where::standard_output),
                     process::snapshot_termios(), go_to_the_shell(),
                     process::expect_then_send("\r" + driver_prompt, "\x1b")};
    const process::Result result = process::run(options);
    expect_every_step_and_the_terminal_as_found(result, options.steps.size());
    // The menu, the shell's echo of the line typed at it, then the prompt again.
    EXPECT_EQ(process::escaped(result.terminal),
              process::escaped(driver_menu + "go\r\n\r" + driver_prompt));
}

// ---- later signals ----

class SignalInTheClock : public testing::TestWithParam<Ending> {};

// A headless run whose keys come from a pipe that stays open keeps polling in the clock. The
// menus have changed the terminal's output settings by then; the signal ends the run, the
// picture that was never finished is not written, and the terminal is as it was.
TEST_P(SignalInTheClock, EndsTheRunWithoutAPictureAndRestoresTheTerminal) {
    const Ending& e = GetParam();
    Scratch scratch;
    const std::string card = scratch.path("card.png");
    put(card, "earlier");
    process::Options options = crtcard({"--png", card, "ASK"});
    options.input = process::Input::pipe;
    options.piped_input = "8p";
    options.keep_input_open = true;
    process::Step signal = process::expect_then_signal("", e.signal_number);
    signal.delay_ms = 500;
    options.steps = {process::expect("VGAHI\r\n"), process::snapshot_termios(), signal};
    const process::Result result = process::run(options);
    expect_ended_cleanly(result);
    EXPECT_TRUE(result.exited_with(e.status)) << result.summary();
    ASSERT_EQ(result.steps_done, 3u) << "the run ended before the signal: " << result.summary();
    ASSERT_EQ(result.termios_snapshots.size(), 1u);
    EXPECT_NE(process::termios_string(result.termios_snapshots[0]), result.termios_before_text)
        << "the menus should have had the terminal's output raw";
    EXPECT_EQ(contents(card), "earlier");
    EXPECT_EQ(scratch.entries(), std::set<std::string>{"card.png"});
}

INSTANTIATE_TEST_SUITE_P(Table, SignalInTheClock, testing::ValuesIn(endings),
                         test_support::case_name);

class SignalInTheMelody : public testing::TestWithParam<Ending> {};

// The menus are answered at the terminal, the window opens and the melody plays for seconds;
// the signal comes during the melody.
TEST_P(SignalInTheMelody, EndsTheRunAndRestoresTheTerminal) {
    const Ending& e = GetParam();
    if (access((fs::path(CRTCARD_BINARY).parent_path() / "crtcard_sdl.so").c_str(), F_OK) != 0)
        GTEST_SKIP() << "the window module is not built";
    if (!process::installed("Xvfb"))
        GTEST_SKIP() << "no Xvfb to open a window on";
    // An X server of its own: the melody plays in real time only with a display.
    test_support::Xvfb display;
    ASSERT_FALSE(display.display().empty()) << "Xvfb did not start";
    process::Options options = crtcard({"ASK"});
    options.unset_env = {"WAYLAND_DISPLAY"};
    options.env = {{"DISPLAY", display.display()}};
    process::Step signal = process::expect_then_signal("", e.signal_number);
    signal.delay_ms = 2000; // past the menu's pause and the window's opening; the melody is longer
    options.steps = {process::expect_then_send("detect: ", "8"),
                     process::expect_then_send("default: ", "p"), process::expect("VGAHI\r\n"),
                     signal};
    const auto start = std::chrono::steady_clock::now();
    const process::Result result = process::run(options);
    EXPECT_FALSE(result.timed_out) << result.summary();
    EXPECT_TRUE(result.exited_with(e.status)) << result.summary();
    EXPECT_EQ(result.steps_done, 4u) << result.summary();
    EXPECT_EQ(result.termios_after_text, result.termios_before_text);
    EXPECT_EQ(result.standard_output, "");
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(took).count(), 8000)
        << "the melody should still have been playing";
}

INSTANTIATE_TEST_SUITE_P(Table, SignalInTheMelody, testing::ValuesIn(endings),
                         test_support::case_name);

} // namespace
