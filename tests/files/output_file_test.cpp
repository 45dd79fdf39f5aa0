// The output file: written whole or not at all, through every kind of path a user names, its
// temporaries gone however the process ends. Sections:
//   both temporaries - commit, discard and failures with an anonymous and with a named temporary
//   targets          - paths that cannot be written, FIFOs, devices, standard output, permissions,
//                      links and two paths to one file
//   planted          - another user's link, another writer's file, a target swapped under the
//                      writer
//   names            - which names are terminals or the input, a relative path after the working
//                      directory moves
//   cleanup          - a killed process, a signal and exit leave no temporary
#include "platform/files/output_file.h"

#include <gtest/gtest.h>

#include <climits>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "support/scratch.h"

namespace files {
// The temporaries by their names in test failures.
void PrintTo(OutputFile::Temporary temporary, std::ostream* out) {
    *out << (temporary == OutputFile::Temporary::automatic ? "automatic" : "named");
}
} // namespace files

namespace {

using files::OutputFile;
using Temporary = files::OutputFile::Temporary;

std::span<const uint8_t> bytes_of(const std::string& text) {
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// A fresh directory for each test, removed with everything in it afterwards.
class OutputFileTest : public testing::Test {
  protected:
    std::string at(const std::string& name) const { return scratch_.path(name); }

    std::set<std::string> entries() const { return scratch_.entries(); }

    static std::string contents(const std::string& path) {
        std::ifstream file(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    }

    static void put(const std::string& path, const std::string& text) {
        std::ofstream(path, std::ios::binary) << text;
    }

    const test_support::Scratch scratch_;
    const std::string directory_ = scratch_.dir().string();
};

// ---- both temporaries ----

class OutputFileKindTest : public OutputFileTest, public testing::WithParamInterface<Temporary> {};

TEST_P(OutputFileKindTest, CreatesTheFileOnlyOnCommitWithTheUmaskMode) {
    const mode_t saved_umask = umask(027);
    std::string error;
    std::optional<OutputFile> file = OutputFile::prepare(at("card.png"), error, GetParam());
    umask(saved_umask);
    ASSERT_TRUE(file.has_value()) << error;
    EXPECT_TRUE(file->is_pending());
    EXPECT_EQ(entries().count("card.png"), 0u);

    ASSERT_TRUE(file->commit(bytes_of("picture"), error)) << error;
    EXPECT_FALSE(file->is_pending());
    EXPECT_EQ(entries(), std::set<std::string>{"card.png"});
    EXPECT_EQ(contents(at("card.png")), "picture");
    struct stat status {};
    ASSERT_EQ(stat(at("card.png").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0640u);
}

TEST_P(OutputFileKindTest, KeepsTheEarlierFileUntilCommitThenReplacesIt) {
    put(at("card.png"), "earlier");
    std::string error;
    std::optional<OutputFile> file = OutputFile::prepare(at("card.png"), error, GetParam());
    ASSERT_TRUE(file.has_value()) << error;
    EXPECT_EQ(contents(at("card.png")), "earlier");
    ASSERT_TRUE(file->commit(bytes_of("later"), error)) << error;
    EXPECT_EQ(contents(at("card.png")), "later");
    EXPECT_EQ(entries(), std::set<std::string>{"card.png"});
}

TEST_P(OutputFileKindTest, DiscardLeavesTheEarlierFileAndNothingElse) {
    put(at("card.png"), "earlier");
    std::string error;
    {
        std::optional<OutputFile> file = OutputFile::prepare(at("card.png"), error, GetParam());
        ASSERT_TRUE(file.has_value()) << error;
        std::optional<OutputFile> second = OutputFile::prepare(at("card.png"), error, GetParam());
        ASSERT_TRUE(second.has_value()) << error;
        file->discard();
        EXPECT_FALSE(file->is_pending());
        EXPECT_FALSE(file->commit(bytes_of("later"), error));
        // second goes out of scope uncommitted.
    }
    EXPECT_EQ(contents(at("card.png")), "earlier");
    EXPECT_EQ(entries(), std::set<std::string>{"card.png"});
}

TEST_P(OutputFileKindTest, AFailedWriteKeepsTheEarlierFileAndLeavesNoTemporary) {
    put(at("card.png"), "earlier");
    // A child with a small file size limit: the write fails with EFBIG part-way.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{4096, 4096};
        setrlimit(RLIMIT_FSIZE, &limit);
        std::string error;
        std::optional<OutputFile> file = OutputFile::prepare(at("card.png"), error, GetParam());
        if (!file)
            _exit(2);
        const std::vector<uint8_t> big(100000, 'x');
        if (file->commit(big, error))
            _exit(3);
        if (error != "cannot write " + at("card.png") + ": File too large")
            _exit(4);
        if (file->is_pending())
            _exit(5);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(contents(at("card.png")), "earlier");
    EXPECT_EQ(entries(), std::set<std::string>{"card.png"});
}

TEST_P(OutputFileKindTest, AFailedRenameRemovesTheTemporary) {
    std::string error;
    std::optional<OutputFile> file = OutputFile::prepare(at("card.png"), error, GetParam());
    ASSERT_TRUE(file.has_value()) << error;
    // Someone makes the target a directory meanwhile; a file cannot be renamed over it.
    ASSERT_EQ(mkdir(at("card.png").c_str(), 0755), 0);
    EXPECT_FALSE(file->commit(bytes_of("picture"), error));
    EXPECT_EQ(error, "cannot write " + at("card.png") + ": Is a directory");
    EXPECT_EQ(entries(), std::set<std::string>{"card.png"});
}

TEST_P(OutputFileKindTest, AMovedFileIsCommittedByItsNewOwner) {
    std::string error;
    std::optional<OutputFile> file = OutputFile::prepare(at("card.png"), error, GetParam());
    ASSERT_TRUE(file.has_value()) << error;
    OutputFile owner = std::move(*file);
    file.reset();
    ASSERT_TRUE(owner.commit(bytes_of("moved"), error)) << error;
    EXPECT_EQ(contents(at("card.png")), "moved");
    EXPECT_EQ(entries(), std::set<std::string>{"card.png"});
}

// As careful editors do: the replaced file's permission bits, group and owner survive, whatever
// the umask; only a new file takes the umask's mode.
TEST_P(OutputFileKindTest, AReplacedFileKeepsItsPermissionsGroupAndOwner) {
    const bool root = geteuid() == 0;
    // Root may give the file to anyone; an ordinary user keeps its own owner and group.
    const uid_t owner = root ? 12345 : geteuid();
    const gid_t group = root ? 23456 : getegid();
    for (const mode_t mode : {0600, 0640, 0751, 0444}) {
        put(at("card.png"), "earlier");
        ASSERT_EQ(chown(at("card.png").c_str(), owner, group), 0);
        ASSERT_EQ(chmod(at("card.png").c_str(), mode), 0);
        const mode_t saved_umask = umask(022);
        std::string error;
        std::optional<OutputFile> file = OutputFile::prepare(at("card.png"), error, GetParam());
        umask(saved_umask);
        if (!file && !root && (mode & 0200) == 0)
            continue; // an ordinary user may not replace a read-only file
        ASSERT_TRUE(file.has_value()) << error;
        ASSERT_TRUE(file->commit(bytes_of("later"), error)) << error;
        struct stat status {};
        ASSERT_EQ(stat(at("card.png").c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 07777, mode) << std::oct << mode;
        EXPECT_EQ(status.st_uid, owner);
        EXPECT_EQ(status.st_gid, group);
        EXPECT_EQ(contents(at("card.png")), "later");
    }
}

// Replacing gives the name a new file: another hard link to the old one keeps the old bytes.
TEST_P(OutputFileKindTest, AHardLinkToTheReplacedFileKeepsTheEarlierContents) {
    put(at("card.png"), "earlier");
    ASSERT_EQ(link(at("card.png").c_str(), at("other-name.png").c_str()), 0);
    std::string error;
    std::optional<OutputFile> file = OutputFile::prepare(at("card.png"), error, GetParam());
    ASSERT_TRUE(file.has_value()) << error;
    ASSERT_TRUE(file->commit(bytes_of("later"), error)) << error;
    EXPECT_EQ(contents(at("card.png")), "later");
    EXPECT_EQ(contents(at("other-name.png")), "earlier");
}

INSTANTIATE_TEST_SUITE_P(BothTemporaries, OutputFileKindTest,
                         testing::Values(Temporary::automatic, Temporary::named),
                         [](const testing::TestParamInfo<Temporary>& info) {
                             return info.param == Temporary::automatic ? "automatic" : "named";
                         });

// ---- targets ----

TEST_F(OutputFileTest, UsesAnAnonymousFileWhereTheFileSystemHasThem) {
    std::string error;
    std::optional<OutputFile> file = OutputFile::prepare(at("card.png"), error);
    ASSERT_TRUE(file.has_value()) << error;
    if (!file->is_anonymous())
        GTEST_SKIP() << "no O_TMPFILE on this file system";
    EXPECT_TRUE(entries().empty());
    std::optional<OutputFile> named = OutputFile::prepare(at("card.png"), error, Temporary::named);
    ASSERT_TRUE(named.has_value()) << error;
    EXPECT_FALSE(named->is_anonymous());
    ASSERT_EQ(entries().size(), 1u);
    EXPECT_EQ(entries().begin()->rfind(".card.png.", 0), 0u) << *entries().begin();
}

TEST_F(OutputFileTest, RefusesPathsThatCannotBeWritten) {
    put(at("plain"), "x");
    const int listening = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(listening, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socket_path = at("socket");
    ASSERT_LT(socket_path.size(), sizeof address.sun_path);
    socket_path.copy(address.sun_path, socket_path.size());
    ASSERT_EQ(bind(listening, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(symlink("loop-b", at("loop-a").c_str()), 0);
    ASSERT_EQ(symlink("loop-a", at("loop-b").c_str()), 0);
    struct Case {
        std::string path;
        std::string reason;
    };
    const Case cases[] = {
        {at("no/such/folder/card.png"), "No such file or directory"},
        {directory_, "Is a directory"},
        {directory_ + "/", "Is a directory"},
        {at("new-folder/"), "No such file or directory"},
        {at("plain/card.png"), "Not a directory"},
        {at("plain/"), "Not a directory"},
        {socket_path, "Not a regular file"},
        {at("loop-a"), "Too many levels of symbolic links"},
        {at("loop-a/card.png"), "Too many levels of symbolic links"},
        {"", "No such file or directory"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(OutputFile::prepare(c.path, error).has_value()) << c.path;
        EXPECT_EQ(error, "cannot write " + c.path + ": " + c.reason);
    }
    close(listening);
    EXPECT_EQ(entries(), (std::set<std::string>{"loop-a", "loop-b", "plain", "socket"}));
}

// A FIFO has no file to replace: its reader gets the bytes as they are written, and no
// temporary file appears beside it.
TEST_F(OutputFileTest, WritesAFifoStraightThrough) {
    ASSERT_EQ(mkfifo(at("fifo").c_str(), 0644), 0);
    std::string error;
    std::optional<OutputFile> file = OutputFile::prepare(at("fifo"), error);
    ASSERT_TRUE(file.has_value()) << error;
    EXPECT_TRUE(file->is_pending());
    EXPECT_EQ(entries(), std::set<std::string>{"fifo"});
    const pid_t reader = fork();
    ASSERT_GE(reader, 0);
    if (reader == 0) {
        std::ifstream in(at("fifo"), std::ios::binary);
        const std::string got{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        _exit(got == "straight through" ? 0 : 1);
    }
    EXPECT_TRUE(file->commit(bytes_of("straight through"), error)) << error;
    EXPECT_FALSE(file->is_pending());
    int status = 0;
    ASSERT_EQ(waitpid(reader, &status, 0), reader);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(entries(), std::set<std::string>{"fifo"});
}

// A device is written as it stands, so its own errors are the write's errors.
TEST_F(OutputFileTest, ReportsTheWriteErrorOfADevice) {
    std::string error;
    std::optional<OutputFile> full = OutputFile::prepare("/dev/full", error);
    ASSERT_TRUE(full.has_value()) << error;
    EXPECT_FALSE(full->commit(bytes_of("picture"), error));
    EXPECT_EQ(error, "cannot write /dev/full: No space left on device");
    EXPECT_FALSE(full->commit(bytes_of("picture"), error));

    std::optional<OutputFile> null = OutputFile::prepare("/dev/null", error);
    ASSERT_TRUE(null.has_value()) << error;
    EXPECT_TRUE(null->commit(bytes_of("picture"), error)) << error;
}

// "-" is standard output, written when committed and named so in messages.
TEST_F(OutputFileTest, DashIsStandardOutput) {
    int pipe_fds[2];
    ASSERT_EQ(pipe(pipe_fds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        dup2(pipe_fds[1], STDOUT_FILENO);
        close(pipe_fds[0]);
        close(pipe_fds[1]);
        std::string error;
        std::optional<OutputFile> file = OutputFile::prepare("-", error);
        if (!file || file->path() != "standard output")
            _exit(2);
        _exit(file->commit(bytes_of("to the pipe"), error) ? 0 : 1);
    }
    close(pipe_fds[1]);
    std::string got;
    char buffer[64];
    for (ssize_t n; (n = read(pipe_fds[0], buffer, sizeof buffer)) > 0;)
        got.append(buffer, static_cast<size_t>(n));
    close(pipe_fds[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(got, "to the pipe");
    EXPECT_EQ(entries(), std::set<std::string>{});
}

TEST_F(OutputFileTest, RefusesWhatPermissionsForbid) {
    put(at("read-only.png"), "earlier");
    ASSERT_EQ(chmod(at("read-only.png").c_str(), 0444), 0);
    ASSERT_EQ(mkdir(at("locked").c_str(), 0755), 0);
    put(at("locked/open.png"), "earlier");
    ASSERT_EQ(chmod(at("locked/open.png").c_str(), 0666), 0);
    ASSERT_EQ(chmod(at("locked").c_str(), 0555), 0);
    ASSERT_EQ(chmod(directory_.c_str(), 0777), 0);
    // A file that may be written in a folder that may not: the folder is the cause.
    const std::string folder = "cannot create files in " + at("locked") + ": Permission denied";
    const std::pair<std::string, std::string> cases[] = {
        {at("read-only.png"), "Permission denied"},
        {at("locked/card.png"), folder},
        {at("locked/open.png"), folder},
    };
    // Permissions do not bind root, so a child run as root becomes an ordinary user first.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        constexpr uid_t nobody = 65534;
        if (geteuid() == 0 && (setgid(nobody) != 0 || setuid(nobody) != 0))
            _exit(10);
        int i = 0;
        for (const auto& [path, reason] : cases) {
            std::string error;
            if (OutputFile::prepare(path, error).has_value())
                _exit(1 + 2 * i);
            if (error != "cannot write " + path + ": " + reason)
                _exit(2 + 2 * i);
            ++i;
        }
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0)
        << "1, 2: the read-only file; 3, 4: a new file in the locked folder; 5, 6: a writable "
           "file there";
    EXPECT_EQ(contents(at("read-only.png")), "earlier");
    EXPECT_EQ(contents(at("locked/open.png")), "earlier");
    EXPECT_EQ(entries(), (std::set<std::string>{"locked", "read-only.png"}));
}

TEST_F(OutputFileTest, WritesThroughASymbolicLink) {
    put(at("real.png"), "earlier");
    ASSERT_EQ(symlink("real.png", at("link.png").c_str()), 0);
    std::string error;
    std::optional<OutputFile> file = OutputFile::prepare(at("link.png"), error);
    ASSERT_TRUE(file.has_value()) << error;
    ASSERT_TRUE(file->commit(bytes_of("later"), error)) << error;
    struct stat status {};
    ASSERT_EQ(lstat(at("link.png").c_str(), &status), 0);
    EXPECT_TRUE(S_ISLNK(status.st_mode));
    EXPECT_EQ(contents(at("real.png")), "later");
    EXPECT_EQ(entries(), (std::set<std::string>{"link.png", "real.png"}));
}

// A dangling link is written through, creating the file it names, as a shell's redirection
// does; the link stays. Relative links are read from the link's own folder.
TEST_F(OutputFileTest, WritesThroughADanglingLink) {
    ASSERT_EQ(mkdir(at("sub").c_str(), 0755), 0);
    ASSERT_EQ(symlink("new.png", at("relative").c_str()), 0);
    ASSERT_EQ(symlink(at("sub/absolute.png").c_str(), at("absolute").c_str()), 0);
    ASSERT_EQ(symlink("../chained.png", at("sub/second").c_str()), 0);
    ASSERT_EQ(symlink("sub/second", at("chain").c_str()), 0);
    const std::pair<std::string, std::string> cases[] = {
        {"relative", "new.png"},
        {"absolute", "sub/absolute.png"},
        {"chain", "chained.png"},
    };
    for (const auto& [link, target] : cases) {
        for (const Temporary temporary : {Temporary::automatic, Temporary::named}) {
            std::string error;
            std::optional<OutputFile> file = OutputFile::prepare(at(link), error, temporary);
            ASSERT_TRUE(file.has_value()) << link << ": " << error;
            ASSERT_TRUE(file->commit(bytes_of(link), error)) << link << ": " << error;
            EXPECT_EQ(contents(at(target)), link);
            struct stat status {};
            ASSERT_EQ(lstat(at(link).c_str(), &status), 0);
            EXPECT_TRUE(S_ISLNK(status.st_mode)) << link;
            ASSERT_EQ(unlink(at(target).c_str()), 0);
        }
    }
    EXPECT_EQ(entries(), (std::set<std::string>{"absolute", "chain", "relative", "sub"}));
}

TEST_F(OutputFileTest, TellsWhenTwoPathsWriteTheSameFile) {
    put(at("card"), "x");
    ASSERT_EQ(mkfifo(at("fifo").c_str(), 0600), 0);
    ASSERT_EQ(symlink("fifo", at("to-fifo").c_str()), 0);
    put(at("other"), "x");
    ASSERT_EQ(symlink("card", at("link").c_str()), 0);
    ASSERT_EQ(link(at("card").c_str(), at("hard").c_str()), 0);
    ASSERT_EQ(mkdir(at("sub").c_str(), 0755), 0);
    ASSERT_EQ(symlink(".", at("here").c_str()), 0);
    ASSERT_EQ(symlink("new", at("to-new").c_str()), 0);
    ASSERT_EQ(symlink("sub/../to-new", at("to-to-new").c_str()), 0);
    struct Case {
        std::string first;
        std::string second;
        bool same;
    };
    const Case cases[] = {
        {at("card"), at("card"), true},
        {at("card"), directory_ + "/./card", true},
        {at("card"), at("sub/../card"), true},
        {at("card"), at("link"), true},
        {at("card"), at("hard"), true},
        {at("new"), at("new"), true}, // neither exists yet
        {at("new"), at("here/new"), true},
        {at("new"), at("sub/../new"), true},
        {at("new"), at("to-new"), true}, // a dangling link makes the file it names
        {at("new"), at("to-to-new"), true},
        {at("to-new"), at("here/to-to-new"), true},
        {at("card"), at("other"), false},
        {at("new"), at("newer"), false},
        {at("new"), at("sub/new"), false},
        {at("to-new"), at("newer"), false},
        {at("fifo"), at("to-fifo"), true}, // one stream would carry both
        {at("fifo"), at("card"), false},
        {"/dev/null", "/dev/null", false},             // a device: both outputs may go there
        {at("missing/new"), at("missing/new"), false}, // refused later for its own reason
    };
    for (const Case& c : cases) {
        EXPECT_EQ(OutputFile::same_file(c.first, c.second), c.same)
            << c.first << " and " << c.second;
        EXPECT_EQ(OutputFile::same_file(c.second, c.first), c.same)
            << c.second << " and " << c.first;
    }
    char saved[PATH_MAX];
    ASSERT_NE(getcwd(saved, sizeof saved), nullptr);
    ASSERT_EQ(chdir(directory_.c_str()), 0);
    const bool relative_same = OutputFile::same_file("card", "./card") &&
                               OutputFile::same_file("new", "./new") &&
                               OutputFile::same_file("new", at("new"));
    ASSERT_EQ(chdir(saved), 0);
    EXPECT_TRUE(relative_same);
}

// ---- planted ----

// A symbolic link in a sticky world-writable directory, such as /tmp, is followed only when it
// belongs to the runner or to the directory's owner, whatever fs.protected_symlinks says, and
// wherever the link stands on the path: the file's own name, a folder on the way to it, the end
// of a link of our own, or a dangling link that would create a file.
TEST_F(OutputFileTest, RefusesALinkThatAnotherUserPlantedInAStickyOpenDirectory) {
    if (geteuid() != 0)
        GTEST_SKIP() << "giving a link to another user needs root";
    constexpr uid_t stranger = 12345;
    struct Case {
        const char* name;
        mode_t directory_mode;
        uid_t directory_owner;
        uid_t link_owner;
        bool refused;
    };
    const Case cases[] = {
        {"a stranger's link in a sticky open directory", 01777, 0, stranger, true},
        {"our own link there", 01777, 0, 0, false},
        {"the directory owner's link", 01777, stranger, stranger, false},
        {"a stranger's link, directory not sticky", 0777, 0, stranger, false},
        {"a stranger's link, directory sticky but closed", 01755, 0, stranger, false},
    };
    struct Shape {
        const char* name;
        const char* path;    // what is written
        const char* planted; // the link in the shared directory
    };
    const Shape shapes[] = {
        {"the file's own name", "shared/card.png", "shared/card.png"},
        {"a folder on the way", "shared/folder/card.png", "shared/folder"},
        {"the end of our own link", "ours.png", "shared/card.png"},
        {"a dangling link", "shared/dangling.png", "shared/dangling.png"},
    };
    put(at("root-only"), "secret");
    ASSERT_EQ(chmod(at("root-only").c_str(), 0600), 0);
    ASSERT_EQ(mkdir(at("victim").c_str(), 0700), 0);
    put(at("victim/card.png"), "secret");
    ASSERT_EQ(mkdir(at("shared").c_str(), 0755), 0);
    ASSERT_EQ(symlink("../root-only", at("shared/card.png").c_str()), 0);
    ASSERT_EQ(symlink("../victim", at("shared/folder").c_str()), 0);
    ASSERT_EQ(symlink("../made-by-the-link.png", at("shared/dangling.png").c_str()), 0);
    ASSERT_EQ(symlink("shared/card.png", at("ours.png").c_str()), 0);
    for (const Shape& shape : shapes) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(shape.name) + ", " + c.name);
            ASSERT_EQ(chown(at("shared").c_str(), c.directory_owner, 0), 0);
            ASSERT_EQ(chmod(at("shared").c_str(), c.directory_mode), 0);
            ASSERT_EQ(lchown(at(shape.planted).c_str(), c.link_owner, 0), 0);
            std::string error;
            std::optional<OutputFile> file = OutputFile::prepare(at(shape.path), error);
            EXPECT_EQ(!file.has_value(), c.refused) << error;
            if (c.refused) {
                EXPECT_EQ(error, "cannot write " + at(shape.path) +
                                     ": a symbolic link in a sticky world-writable directory is "
                                     "followed only when it belongs to you or to the directory's "
                                     "owner (the rule of fs.protected_symlinks)");
            }
            ASSERT_EQ(lchown(at(shape.planted).c_str(), 0, 0), 0);
        }
    }
    EXPECT_EQ(contents(at("root-only")), "secret");
    EXPECT_EQ(contents(at("victim/card.png")), "secret");
    EXPECT_EQ(entries().count("made-by-the-link.png"), 0u);
}

// The cleanup removes a hidden name only while it holds the file that was made there: a file
// that another writer put under that name since is left alone, by the emergency cleanup and by
// the ordinary one alike.
TEST_F(OutputFileTest, CleanupLeavesAnotherWritersFileUnderTheHiddenName) {
    std::string error;
    std::optional<OutputFile> file = OutputFile::prepare(at("card.png"), error, Temporary::named);
    ASSERT_TRUE(file.has_value()) << error;
    ASSERT_EQ(entries().size(), 1u);
    const std::string hidden = *entries().begin();
    put(at("other"), "another writer's");
    ASSERT_EQ(rename(at("other").c_str(), at(hidden).c_str()), 0);
    OutputFile::emergency_cleanup();
    EXPECT_EQ(contents(at(hidden)), "another writer's");
    file->discard();
    EXPECT_EQ(contents(at(hidden)), "another writer's");
    EXPECT_EQ(entries(), std::set<std::string>{hidden});
}

// A FIFO or a device is opened again by its path when the bytes are there; a regular file put in
// its place meanwhile is not written over.
TEST_F(OutputFileTest, RefusesAStraightTargetThatWasSwappedForAFile) {
    ASSERT_EQ(mkfifo(at("fifo").c_str(), 0644), 0);
    std::string error;
    std::optional<OutputFile> file = OutputFile::prepare(at("fifo"), error);
    ASSERT_TRUE(file.has_value()) << error;
    ASSERT_EQ(unlink(at("fifo").c_str()), 0);
    put(at("fifo"), "someone's file");
    EXPECT_FALSE(file->commit(bytes_of("picture"), error));
    EXPECT_EQ(error, "cannot write " + at("fifo") + ": the file changed after it was checked");
    EXPECT_EQ(contents(at("fifo")), "someone's file");
}

// ---- names ----

// Which names are terminals: standard output when it is one, and a terminal's device by any
// name; files, pipes and other devices are not.
TEST_F(OutputFileTest, TellsWhichNamesAreTerminals) {
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    const std::string terminal = ptsname(master);
    ASSERT_EQ(symlink(terminal.c_str(), at("link-to-terminal").c_str()), 0);
    put(at("plain"), "x");
    ASSERT_EQ(mkfifo(at("fifo").c_str(), 0644), 0);
    EXPECT_TRUE(OutputFile::is_terminal(terminal));
    EXPECT_TRUE(OutputFile::is_terminal(at("link-to-terminal")));
    for (const std::string& path :
         {at("plain"), at("fifo"), at("missing"), std::string("/dev/null")})
        EXPECT_FALSE(OutputFile::is_terminal(path)) << path;
    // "-", /dev/stdout and /dev/fd/1 in a child whose standard output is the terminal, then a
    // pipe.
    for (const bool at_terminal : {true, false}) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            int pipe_fds[2];
            const int out = at_terminal ? open(terminal.c_str(), O_WRONLY | O_NOCTTY)
                                        : (pipe(pipe_fds) == 0 ? pipe_fds[1] : -1);
            if (out < 0 || dup2(out, STDOUT_FILENO) < 0)
                _exit(10);
            for (const char* name : {"-", "/dev/stdout", "/dev/fd/1"})
                if (OutputFile::is_terminal(name) != at_terminal)
                    _exit(1);
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << at_terminal;
    }
    close(master);
}

// What replaces the file being read: the same file by any name, or the file that standard input
// is redirected from for "-"; never a file that is not there or not regular.
TEST_F(OutputFileTest, TellsWhenAnOutputReplacesTheInput) {
    put(at("capture.png"), "x");
    put(at("other.png"), "x");
    ASSERT_EQ(symlink("capture.png", at("link.png").c_str()), 0);
    ASSERT_EQ(link(at("capture.png").c_str(), at("hard.png").c_str()), 0);
    struct Case {
        std::string output;
        std::string input;
        bool replaces;
    };
    const Case cases[] = {
        {at("capture.png"), at("capture.png"), true},
        {at("link.png"), at("capture.png"), true},
        {at("capture.png"), at("link.png"), true},
        {at("hard.png"), at("capture.png"), true},
        {at("other.png"), at("capture.png"), false},
        {at("new.png"), at("new.png"), false}, // nothing to read, nothing replaced
        {"/dev/null", "/dev/null", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(OutputFile::replaces(c.output, c.input), c.replaces)
            << c.output << " over " << c.input;
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const int in = open(at("capture.png").c_str(), O_RDONLY);
        if (in < 0 || dup2(in, STDIN_FILENO) < 0)
            _exit(10);
        _exit(OutputFile::replaces(at("hard.png"), "-") &&
                      !OutputFile::replaces(at("other.png"), "-")
                  ? 0
                  : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST_F(OutputFileTest, WritesARelativePathAfterTheWorkingDirectoryMoves) {
    char saved[PATH_MAX];
    ASSERT_NE(getcwd(saved, sizeof saved), nullptr);
    ASSERT_EQ(chdir(directory_.c_str()), 0);
    std::string error;
    std::optional<OutputFile> file = OutputFile::prepare("card.png", error, Temporary::named);
    ASSERT_EQ(chdir("/"), 0);
    ASSERT_TRUE(file.has_value()) << error;
    const bool committed = file->commit(bytes_of("picture"), error);
    ASSERT_EQ(chdir(saved), 0);
    ASSERT_TRUE(committed) << error;
    EXPECT_EQ(contents(at("card.png")), "picture");
}

// A child prepares the file and says so through a pipe; then the parent kills it.
pid_t prepare_in_child(const std::string& path, Temporary temporary, bool with_cleanup_handler,
                       char& report) {
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0)
        return -1;
    const pid_t child = fork();
    if (child == 0) {
        close(pipe_fds[0]);
        if (with_cleanup_handler) {
            struct sigaction action {};
            action.sa_handler = [](int) {
                OutputFile::emergency_cleanup();
                _exit(1);
            };
            sigaction(SIGTERM, &action, nullptr);
        }
        std::string error;
        std::optional<OutputFile> file = OutputFile::prepare(path, error, temporary);
        const char message = !file ? 'f' : file->is_anonymous() ? 'a' : 'n';
        if (write(pipe_fds[1], &message, 1) != 1)
            _exit(2);
        for (;;)
            pause();
    }
    close(pipe_fds[1]);
    report = 0;
    if (child > 0 && read(pipe_fds[0], &report, 1) != 1)
        report = 0;
    close(pipe_fds[0]);
    return child;
}

// ---- cleanup ----

TEST_F(OutputFileTest, AKilledProcessLeavesNothingBehind) {
    put(at("card.png"), "earlier");
    char report = 0;
    const pid_t child = prepare_in_child(at("card.png"), Temporary::automatic, false, report);
    ASSERT_GT(child, 0);
    kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    ASSERT_NE(report, 'f');
    if (report != 'a')
        GTEST_SKIP() << "no O_TMPFILE on this file system";
    EXPECT_EQ(contents(at("card.png")), "earlier");
    EXPECT_EQ(entries(), std::set<std::string>{"card.png"});
}

TEST_F(OutputFileTest, EmergencyCleanupRemovesANamedTemporaryOnASignal) {
    put(at("card.png"), "earlier");
    char report = 0;
    const pid_t child = prepare_in_child(at("card.png"), Temporary::named, true, report);
    ASSERT_GT(child, 0);
    ASSERT_EQ(report, 'n');
    EXPECT_EQ(entries().size(), 2u);
    kill(child, SIGTERM);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1);
    EXPECT_EQ(contents(at("card.png")), "earlier");
    EXPECT_EQ(entries(), std::set<std::string>{"card.png"});
}

TEST_F(OutputFileTest, ExitRemovesANamedTemporaryThatWasNeverUnwound) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::string error;
        // Held on the heap and never destroyed, as when exit() is called deep in the run
        // with the file on the stack: only the exit handler can remove the temporary.
        static auto* file = new std::optional<OutputFile>(
            OutputFile::prepare(at("card.png"), error, Temporary::named));
        std::exit(file->has_value() && entries().size() == 1 ? 0 : 2);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(entries().empty());
}

} // namespace
