// Files written whole or not at all. Sections:
//   cleanup      - the table of named temporaries that a signal handler removes
//   names        - messages, the umask and the temporaries' hidden names
//   descriptors  - an open descriptor that closes itself; writing and closing with errors;
//                  signals held back while a name is made
//   the path     - walking a path one component at a time, with the rule for links in
//                  sticky world-writable directories
//   the target   - what a path names: a file to replace, a new one or one written straight
//   pending      - what a prepared file holds until it is committed
//   prepare      - checking the target and opening its directory and the temporary
//   commit       - writing, syncing and renaming into place
#include "platform/files/output_file.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <fcntl.h>
#include <linux/magic.h>
#include <memory>
#include <mutex>
#include <pthread.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace files {

namespace {

// ---- cleanup ----

// The emergency cleanup table: the named temporary files that a signal handler must remove.
// It is plain static data with lock-free atomics, so the handler can read it at any moment;
// a slot is claimed, filled and only then marked active.
constexpr int cleanup_slot_count = 16;
enum SlotState : int { slot_free = 0, slot_filling = 1, slot_active = 2 };
struct CleanupSlot {
    std::atomic<int> state{slot_free};
    // A forked child that exits must not remove its parent's files.
    pid_t owner = 0;
    int directory_fd = -1;
    char name[NAME_MAX + 1] = {};
    // The file that the name is to hold: a name is removed only while it holds this one.
    dev_t device = 0;
    ino_t inode = 0;
};
CleanupSlot cleanup_slots[cleanup_slot_count];
std::once_flag cleanup_at_exit_registered;

void run_emergency_cleanup_at_exit() {
    OutputFile::emergency_cleanup();
}

// Removes name from the directory only while it is still our file (device and inode): another
// writer may have taken a candidate name first, or put a file of its own there since. Only
// async-signal-safe calls.
void remove_if_ours(int directory_fd, const char* name, dev_t device, ino_t inode) noexcept {
    struct stat status {};
    if (fstatat(directory_fd, name, &status, AT_SYMLINK_NOFOLLOW) == 0 && status.st_dev == device &&
        status.st_ino == inode)
        unlinkat(directory_fd, name, 0);
}

// Returns the slot now holding (directory_fd, name) for the file (device, inode), or -1 when the
// table is full; the file then lacks only the emergency cleanup, not the ordinary one.
int claim_cleanup_slot(int directory_fd, const std::string& name, dev_t device, ino_t inode) {
    std::call_once(cleanup_at_exit_registered, [] { std::atexit(run_emergency_cleanup_at_exit); });
    if (name.size() > NAME_MAX)
        return -1;
    for (int slot = 0; slot < cleanup_slot_count; ++slot) {
        int expected = slot_free;
        if (!cleanup_slots[slot].state.compare_exchange_strong(expected, slot_filling))
            continue;
        cleanup_slots[slot].owner = getpid();
        cleanup_slots[slot].directory_fd = directory_fd;
        std::memcpy(cleanup_slots[slot].name, name.c_str(), name.size() + 1);
        cleanup_slots[slot].device = device;
        cleanup_slots[slot].inode = inode;
        cleanup_slots[slot].state.store(slot_active, std::memory_order_release);
        return slot;
    }
    return -1;
}

void release_cleanup_slot(int& slot) {
    if (slot >= 0)
        cleanup_slots[slot].state.store(slot_free, std::memory_order_release);
    slot = -1;
}

// ---- names ----

std::string message(const std::string& path, const std::string& reason) {
    return "cannot write " + path + ": " + reason;
}

std::string system_reason(int error_number) {
    return std::strerror(error_number);
}

// The umask, which can only be read by setting it: prepare runs at start-up, before the run
// starts a thread that could create a file meanwhile.
mode_t current_umask() {
    const mode_t mask = umask(0);
    umask(mask);
    return mask;
}

// "/proc/self/fd/N", the name by which the system reaches an open file's inode.
std::string proc_path(int fd) {
    return "/proc/self/fd/" + std::to_string(fd);
}

// Six characters for a temporary name, as mkstemp would choose them.
std::string random_suffix() {
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    constexpr int suffix_length = 6;
    unsigned char bytes[suffix_length] = {};
    if (getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bytes)) {
        // Without the kernel's randomness, the time, process and a counter still make a name
        // that O_EXCL (or linkat's own refusal) will reject if it happens to be taken.
        static std::atomic<unsigned> counter{0};
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        unsigned long long mixed = static_cast<unsigned long long>(now.tv_nsec) ^
                                   (static_cast<unsigned long long>(getpid()) << 20) ^
                                   (static_cast<unsigned long long>(counter++) << 40);
        for (unsigned char& byte : bytes) {
            mixed = mixed * 6364136223846793005ULL + 1442695040888963407ULL;
            byte = static_cast<unsigned char>(mixed >> 56);
        }
    }
    std::string suffix;
    for (unsigned char byte : bytes)
        suffix += alphabet[byte % (sizeof alphabet - 1)];
    return suffix;
}

// ".NAME.XXXXXX", with NAME shortened where needed to keep the whole within NAME_MAX.
std::string hidden_name(const std::string& name) {
    constexpr size_t decoration = 8; // the leading dot, the dot before the suffix, six more
    // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) about "." + std::string.
    std::string hidden(1, '.');
    hidden.append(name, 0, NAME_MAX - decoration);
    hidden += '.';
    hidden += random_suffix();
    return hidden;
}

constexpr int name_attempts = 100;

// ---- descriptors ----

// An open file descriptor, closed when it goes; moved, never copied.
class FileDescriptor {
  public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept {
        if (this != &other) {
            reset();
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() { reset(); }

    int get() const { return fd_; }
    bool is_open() const { return fd_ >= 0; }
    // The descriptor, which the caller now closes.
    int release() { return std::exchange(fd_, -1); }
    void reset() {
        if (fd_ >= 0)
            close(fd_);
        fd_ = -1;
    }

  private:
    int fd_ = -1;
};

bool write_all(int fd, std::span<const uint8_t> bytes, int& error_number) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t written = write(fd, bytes.data() + done, bytes.size() - done);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            error_number = errno;
            return false;
        }
        if (written == 0) {
            error_number = EIO;
            return false;
        }
        done += static_cast<size_t>(written);
    }
    return true;
}

// Linux frees the descriptor even when close reports EINTR, and the data were already
// synced, so only other errors count.
bool close_checked(int fd, int& error_number) {
    if (close(fd) == 0 || errno == EINTR)
        return true;
    error_number = errno;
    return false;
}

// Holds back every signal that can be held while a named file is made and entered in the cleanup
// table, so that a handler never runs between the two and misses the name.
class SignalsHeld {
  public:
    SignalsHeld() {
        sigset_t all;
        sigfillset(&all);
        pthread_sigmask(SIG_BLOCK, &all, &saved_);
    }
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;
    ~SignalsHeld() { pthread_sigmask(SIG_SETMASK, &saved_, nullptr); }

  private:
    sigset_t saved_{};
};

// ---- the path ----

// The kernel's own limit on the links of one walk, past which it says ELOOP.
constexpr int link_limit = 40;

// Puts the components of text, in their order, in front of those still to walk. A trailing
// slash becomes a last "." so that the name must be a directory, as for the kernel.
void push_components(const std::string& text, std::deque<std::string>& rest) {
    std::vector<std::string> components;
    for (size_t start = 0; start < text.size();) {
        const size_t slash = std::min(text.find('/', start), text.size());
        if (slash > start)
            components.push_back(text.substr(start, slash - start));
        start = slash + 1;
    }
    if (components.empty() || text.back() == '/')
        components.emplace_back(".");
    rest.insert(rest.begin(), components.begin(), components.end());
}

// The kernel's fs.protected_symlinks rule, applied whatever the sysctl says, to every link met
// along the path: a symbolic link in a sticky world-writable directory (such as /tmp) is
// followed only when it belongs to us or to the directory's owner. Anyone may plant a link
// there, and following one that another user planted would let them choose which of our files
// gets overwritten, whether it is the file's own name or a directory on the way to it.
bool followed_by_the_rule(const struct stat& directory, const struct stat& link) {
    const bool sticky_and_open =
        (directory.st_mode & S_ISVTX) != 0 && (directory.st_mode & S_IWOTH) != 0;
    return !sticky_and_open || link.st_uid == geteuid() || link.st_uid == directory.st_uid;
}

constexpr const char* untrusted_link =
    "a symbolic link in a sticky world-writable directory is followed only when it belongs to "
    "you or to the directory's owner (the rule of fs.protected_symlinks)";

bool in_proc(int directory_fd) {
    struct statfs file_system {};
    return fstatfs(directory_fd, &file_system) == 0 && file_system.f_type == PROC_SUPER_MAGIC;
}

// The text of the symbolic link that fd (opened with O_PATH | O_NOFOLLOW) is, or nullopt with
// errno set.
std::optional<std::string> link_text(int fd) {
    char text[PATH_MAX];
    const ssize_t length = readlinkat(fd, "", text, sizeof text);
    if (length < 0)
        return std::nullopt;
    if (static_cast<size_t>(length) >= sizeof text) {
        errno = ENAMETOOLONG;
        return std::nullopt;
    }
    return std::string(text, static_cast<size_t>(length));
}

// Where a walk along a path ends: the directory that holds (or is to hold) the last component,
// its name there and what it is. A link in /proc to an open file that has no path (a pipe, a
// socket, a deleted file) can be followed only by the kernel: then the directory is not open
// and only the status tells what the file is.
struct Walked {
    FileDescriptor directory;
    std::string name;
    bool exists = false;
    struct stat status {};
    // The last of our own descriptors whose link in /proc/self/fd the walk followed (-1: none):
    // /dev/stdout reaches descriptor 1 so.
    int through_descriptor = -1;
};

// True when directory is /proc/self/fd (or the thread's), where each link is one of our own
// descriptors, named by its number.
bool our_descriptors(int directory_fd) {
    struct stat directory {};
    if (!in_proc(directory_fd) || fstat(directory_fd, &directory) != 0)
        return false;
    for (const char* ours : {"/proc/self/fd", "/proc/thread-self/fd"}) {
        struct stat status {};
        if (stat(ours, &status) == 0 && status.st_dev == directory.st_dev &&
            status.st_ino == directory.st_ino)
            return true;
    }
    return false;
}

// The descriptor that a link named name in directory_fd stands for, or -1.
int descriptor_of_link(int directory_fd, const std::string& name) {
    int number = -1;
    const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), number);
    if (error != std::errc() || end != name.data() + name.size() || number < 0)
        return -1;
    return our_descriptors(directory_fd) ? number : -1;
}

std::nullopt_t walk_failed(int error_number, std::string& reason) {
    reason = std::strerror(error_number);
    return std::nullopt;
}

// Walks path as the kernel would, one component at a time, so that every symbolic link on the
// way is seen, held to the rule above and followed by its text. A missing last component (also
// at the end of a dangling link) is a file to create there. Each directory is held open, so
// what was checked is what gets written. Returns nullopt with the reason for refusing.
std::optional<Walked> walk(const std::string& path, std::string& reason) {
    std::deque<std::string> rest;
    push_components(path, rest);
    FileDescriptor here(open(path[0] == '/' ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!here.is_open())
        return walk_failed(errno, reason);
    int through_descriptor = -1;
    for (int links = 0;;) {
        std::string name = std::move(rest.front());
        rest.pop_front();
        const bool last = rest.empty();
        FileDescriptor node(openat(here.get(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        if (!node.is_open()) {
            if (errno == ENOENT && last)
                return Walked{std::move(here), std::move(name), false, {}, through_descriptor};
            return walk_failed(errno, reason);
        }
        struct stat status {};
        if (fstat(node.get(), &status) != 0)
            return walk_failed(errno, reason);
        if (!S_ISLNK(status.st_mode)) {
            if (last)
                return Walked{std::move(here), std::move(name), true, status, through_descriptor};
            if (!S_ISDIR(status.st_mode))
                return walk_failed(ENOTDIR, reason);
            here = std::move(node);
            continue;
        }
        struct stat directory {};
        if (++links > link_limit)
            return walk_failed(ELOOP, reason);
        if (fstat(here.get(), &directory) != 0)
            return walk_failed(errno, reason);
        if (!followed_by_the_rule(directory, status)) {
            reason = untrusted_link;
            return std::nullopt;
        }
        const std::optional<std::string> text = link_text(node.get());
        if (!text)
            return walk_failed(errno, reason);
        if (const int descriptor = descriptor_of_link(here.get(), name); descriptor >= 0)
            through_descriptor = descriptor;
        const std::string deleted = " (deleted)";
        const bool nameless =
            (*text)[0] != '/' || (text->size() > deleted.size() && text->ends_with(deleted));
        if (nameless && in_proc(here.get())) {
            FileDescriptor object(openat(here.get(), name.c_str(), O_PATH | O_CLOEXEC));
            struct stat object_status {};
            if (!object.is_open() || fstat(object.get(), &object_status) != 0)
                return walk_failed(errno, reason);
            if (last)
                return Walked{FileDescriptor(), std::move(name), true, object_status,
                              through_descriptor};
            if (!S_ISDIR(object_status.st_mode))
                return walk_failed(ENOTDIR, reason);
            here = std::move(object);
            continue;
        }
        push_components(*text, rest);
        if ((*text)[0] == '/') {
            here = FileDescriptor(open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
            if (!here.is_open())
                return walk_failed(errno, reason);
        }
    }
}

// A name for the directory in messages: where the kernel has it, else as the path wrote it.
std::string directory_name(int directory_fd, const std::string& path) {
    char name[PATH_MAX];
    const ssize_t length = readlink(proc_path(directory_fd).c_str(), name, sizeof name);
    if (length > 0 && static_cast<size_t>(length) < sizeof name && name[0] == '/')
        return std::string(name, static_cast<size_t>(length));
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// ---- the target ----

// What prepare finds at a path: a file to write straight through, one to replace, or a new one.
struct Target {
    enum class Kind { straight, replaced, created };
    Kind kind = Kind::created;
    FileDescriptor directory; // for replaced and created: the directory that holds the file
    std::string name;         // the file's name there
    struct stat status {};    // for replaced and straight: the file's
};

// The target that path names, or the reason (after "cannot write PATH: ") why it cannot be
// written. Symbolic links are followed, so that a link stays and the file it leads to receives
// the new contents; a dangling one is written through, creating the file it names, as a
// shell's redirection does.
std::optional<Target> classify(const std::string& path, std::string& reason) {
    if (path.empty())
        return walk_failed(ENOENT, reason);
    std::optional<Walked> walked = walk(path, reason);
    if (!walked)
        return std::nullopt;
    Target target;
    target.directory = std::move(walked->directory);
    target.name = std::move(walked->name);
    target.status = walked->status;
    if (!walked->exists)
        return target;
    const mode_t mode = target.status.st_mode;
    if (S_ISDIR(mode))
        return walk_failed(EISDIR, reason);
    const bool straight = S_ISCHR(mode) || S_ISFIFO(mode);
    if (!S_ISREG(mode) && !straight) {
        reason = "Not a regular file";
        return std::nullopt;
    }
    if (straight) {
        // Opened again by its path when the bytes are there: a FIFO's open waits for a reader.
        if (faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0)
            return walk_failed(errno, reason);
        target.kind = Target::Kind::straight;
        return target;
    }
    // A regular file that only /proc still shows has no name to put the new one under.
    if (!target.directory.is_open())
        return walk_failed(ENOENT, reason);
    if (faccessat(target.directory.get(), target.name.c_str(), W_OK, AT_EACCESS) != 0)
        return walk_failed(errno, reason);
    target.kind = Target::Kind::replaced;
    return target;
}

std::string file_identity(const struct stat& status) {
    return "file " + std::to_string(status.st_dev) + " " + std::to_string(status.st_ino);
}

// What names the file that path would write: "file DEVICE INODE" for a regular one that
// exists, "name DEVICE INODE NAME" with its directory's device and inode for one that does not,
// "stream DEVICE INODE" for a FIFO or pipe (standard output's may also be a socket), which
// would carry two outputs one after the other; empty for anything else (a character device
// such as /dev/null, which may take any number of them, or a path that prepare will refuse).
std::string output_identity(const std::string& path) {
    struct stat status {};
    const auto stream_identity = [](const struct stat& found) {
        return "stream " + std::to_string(found.st_dev) + " " + std::to_string(found.st_ino);
    };
    // Standard output redirected to a file is that file.
    if (path == OutputFile::standard_output_name) {
        if (fstat(STDOUT_FILENO, &status) != 0)
            return {};
        if (S_ISREG(status.st_mode))
            return file_identity(status);
        return S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode) ? stream_identity(status)
                                                                    : std::string();
    }
    std::string reason;
    const std::optional<Target> target = classify(path, reason);
    if (!target)
        return {};
    if (target->kind == Target::Kind::replaced)
        return file_identity(target->status);
    if (target->kind == Target::Kind::straight && S_ISFIFO(target->status.st_mode))
        return stream_identity(target->status);
    if (target->kind == Target::Kind::created && fstat(target->directory.get(), &status) == 0)
        return "name " + std::to_string(status.st_dev) + " " + std::to_string(status.st_ino) + " " +
               target->name;
    return {};
}

// The directory, opened so that it can be synced; only as a path where it may not be read
// (commit needs no listing of it).
FileDescriptor readable_directory(FileDescriptor directory) {
    FileDescriptor readable(openat(directory.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return readable.is_open() ? std::move(readable) : std::move(directory);
}

} // namespace

// ---- pending ----

struct OutputFile::Pending {
    std::string name;           // the target's name in its directory; for straight, its path
    FileDescriptor directory;   // the target's directory
    FileDescriptor temporary;   // the file that receives the bytes
    std::string temporary_name; // the named temporary's name, empty for an anonymous one
    dev_t device = 0;           // the temporary's device and inode: its name is removed
    ino_t inode = 0;            // only while it holds this file
    int cleanup_slot = -1;      // its entry in the emergency cleanup table, or -1
    unsigned file_mode = 0644;  // the replaced file's permissions, or 0666 less the umask
    uid_t owner = 0;            // the replaced file's owner and group, when keeps_owner
    gid_t group = 0;
    bool keeps_owner = false;
    bool anonymous = false;
    bool straight = false;          // written straight through: standard output, a FIFO, a device
    struct stat straight_status {}; // for straight: what prepare found there

    // The temporary goes with the object, its name first, while the directory is still open.
    ~Pending() {
        temporary.reset();
        if (!temporary_name.empty() && directory.is_open())
            remove_if_ours(directory.get(), temporary_name.c_str(), device, inode);
        release_cleanup_slot(cleanup_slot);
    }

    // Learns which file the temporary is, so that only that file's name is ever removed.
    bool identify_temporary() {
        struct stat status {};
        if (fstat(temporary.get(), &status) != 0)
            return false;
        device = status.st_dev;
        inode = status.st_ino;
        return true;
    }

    // Enters chosen as the temporary's name, for the ordinary cleanup and the emergency one.
    void name_temporary(std::string chosen) {
        temporary_name = std::move(chosen);
        cleanup_slot = claim_cleanup_slot(directory.get(), temporary_name, device, inode);
    }

    void forget_temporary_name() {
        release_cleanup_slot(cleanup_slot);
        temporary_name.clear();
    }

    // Opens the file that receives the bytes in the directory: an anonymous one where the
    // file system has them and commit can link it into place, else a hidden named one. False,
    // with the system's reason, when neither can be made.
    bool open_temporary(Temporary kind, int& error_number) {
        if (kind == Temporary::automatic) {
            temporary = FileDescriptor(
                openat(directory.get(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, S_IRUSR | S_IWUSR));
            if (temporary.is_open()) {
                // Commit links the file into place through /proc; without it, a named
                // temporary is the only way.
                struct stat proc_status {};
                if (stat(proc_path(temporary.get()).c_str(), &proc_status) == 0 &&
                    identify_temporary()) {
                    anonymous = true;
                    return true;
                }
                temporary.reset();
            } else if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
                // EISDIR and EINVAL come from kernels that do not know O_TMPFILE, EOPNOTSUPP
                // from file systems that do not; anything else is a real refusal.
                error_number = errno;
                return false;
            }
        }
        for (int attempt = 0; attempt < name_attempts; ++attempt) {
            std::string candidate = hidden_name(name);
            // The name is entered for cleanup before any signal can end the run.
            const SignalsHeld held;
            temporary =
                FileDescriptor(openat(directory.get(), candidate.c_str(),
                                      O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, S_IRUSR | S_IWUSR));
            if (temporary.is_open()) {
                if (!identify_temporary()) {
                    error_number = errno;
                    unlinkat(directory.get(), candidate.c_str(), 0);
                    return false;
                }
                name_temporary(std::move(candidate));
                return true;
            }
            error_number = errno;
            if (error_number != EEXIST)
                return false;
        }
        return false;
    }
};

// ---- prepare ----

bool OutputFile::same_file(const std::string& first, const std::string& second) {
    const std::string identity = output_identity(first);
    return !identity.empty() && identity == output_identity(second);
}

bool OutputFile::is_standard_output(const std::string& path) {
    return path == standard_output_name || same_file(path, standard_output_name);
}

bool OutputFile::reaches_descriptor(const std::string& path, int fd) {
    if (path == standard_output_name)
        return fd == STDOUT_FILENO;
    std::string reason;
    const std::optional<Walked> walked = walk(path, reason);
    return walked && walked->through_descriptor == fd;
}

bool OutputFile::replaces(const std::string& output, const std::string& input) {
    struct stat status {};
    const bool exists = input == standard_input_name ? fstat(STDIN_FILENO, &status) == 0
                                                     : stat(input.c_str(), &status) == 0;
    return exists && S_ISREG(status.st_mode) && output_identity(output) == file_identity(status);
}

bool OutputFile::is_terminal(const std::string& path) {
    if (path == standard_output_name)
        return isatty(STDOUT_FILENO) == 1;
    struct stat status {};
    if (stat(path.c_str(), &status) != 0 || !S_ISCHR(status.st_mode))
        return false;
    // Opened only to ask, without waiting and without becoming our controlling terminal.
    const FileDescriptor fd(open(path.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    return fd.is_open() && isatty(fd.get()) == 1;
}

OutputFile::OutputFile(std::string path)
    : path_(std::move(path)), pending_(std::make_unique<Pending>()) {}
OutputFile::OutputFile(OutputFile&& other) noexcept = default;
OutputFile& OutputFile::operator=(OutputFile&& other) noexcept = default;
OutputFile::~OutputFile() = default;

std::optional<OutputFile> OutputFile::prepare(const std::string& path, std::string& error,
                                              Temporary temporary) {
    if (path == standard_output_name) {
        OutputFile file("standard output");
        file.pending_->straight = true;
        file.pending_->temporary = FileDescriptor(fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3));
        if (!file.pending_->temporary.is_open()) {
            error = message(file.path_, system_reason(errno));
            return std::nullopt;
        }
        return file;
    }
    std::string reason;
    std::optional<Target> target = classify(path, reason);
    if (!target) {
        error = message(path, reason);
        return std::nullopt;
    }
    OutputFile file(path);
    Pending& pending = *file.pending_;
    if (target->kind == Target::Kind::straight) {
        pending.name = path;
        pending.straight = true;
        pending.straight_status = target->status;
        return file;
    }
    pending.name = target->name;
    if (target->kind == Target::Kind::replaced) {
        pending.file_mode = target->status.st_mode & 0777;
        pending.owner = target->status.st_uid;
        pending.group = target->status.st_gid;
        pending.keeps_owner = true;
    } else {
        pending.file_mode = 0666 & ~current_umask();
    }
    pending.directory = readable_directory(std::move(target->directory));
    int error_number = 0;
    if (!pending.open_temporary(temporary, error_number)) {
        // The file may be writable; what refuses is its directory, so the message says so.
        error = message(path, "cannot create files in " +
                                  directory_name(pending.directory.get(), path) + ": " +
                                  system_reason(error_number));
        return std::nullopt;
    }
    return file;
}

// ---- commit ----

bool OutputFile::is_anonymous() const {
    return pending_ != nullptr && pending_->anonymous;
}

void OutputFile::discard() {
    pending_.reset();
}

bool OutputFile::fail(const std::string& reason, std::string& error) {
    error = message(path_, reason);
    pending_.reset();
    return false;
}

bool OutputFile::commit(std::span<const uint8_t> bytes, std::string& error) {
    if (pending_ == nullptr)
        return fail("the file was already written or given up", error);
    if (pending_->straight)
        return commit_straight(bytes, error);
    Pending& pending = *pending_;
    const int fd = pending.temporary.get();

    int error_number = 0;
    if (!write_all(fd, bytes, error_number))
        return fail(system_reason(error_number), error);
    // A replaced file keeps its owner and group where we may give them, as careful editors
    // do: the owner only for root (or with CAP_CHOWN), the group when we belong to it.
    // Where neither is allowed the new file is ours, like any file we create.
    if (pending.keeps_owner && fchown(fd, pending.owner, pending.group) != 0)
        (void)!fchown(fd, static_cast<uid_t>(-1), pending.group);
    // Set explicitly, after the owner (which may clear bits): the temporary was created
    // private, and the file should have the replaced file's permissions, or a new file's.
    if (fchmod(fd, pending.file_mode) != 0)
        return fail(system_reason(errno), error);
    if (fsync(fd) != 0)
        return fail(system_reason(errno), error);

    if (pending.anonymous) {
        // linkat cannot replace a file, so the anonymous file gets a hidden name first and
        // that name is then renamed over the target in one atomic step. Each candidate is
        // entered for cleanup before the link is made, so that a signal during linkat cannot
        // miss it; a candidate that another writer took first is not ours, and the cleanup,
        // which checks the inode, leaves it alone.
        const std::string fd_path = proc_path(fd);
        for (int attempt = 0; attempt < name_attempts && pending.temporary_name.empty();
             ++attempt) {
            pending.name_temporary(hidden_name(pending.name));
            if (linkat(AT_FDCWD, fd_path.c_str(), pending.directory.get(),
                       pending.temporary_name.c_str(), AT_SYMLINK_FOLLOW) == 0)
                break;
            error_number = errno;
            pending.forget_temporary_name();
            if (error_number != EEXIST)
                return fail(system_reason(error_number), error);
        }
        if (pending.temporary_name.empty())
            return fail(system_reason(EEXIST), error);
    }

    // Only a SIGKILL from here to the rename can leave the hidden name behind.
    if (renameat(pending.directory.get(), pending.temporary_name.c_str(), pending.directory.get(),
                 pending.name.c_str()) != 0)
        return fail(system_reason(errno), error);
    // The temporary name is now the target's: nothing is left to remove.
    pending.temporary_name.clear();
    release_cleanup_slot(pending.cleanup_slot);
    // Closed after the rename, outside that window; the bytes were synced, so the close has
    // nothing left to report. The rename is durable once the directory is synced. The file is
    // already in place, so a failure here (or a directory opened only as a path) changes
    // nothing we could report.
    pending.temporary.reset();
    fsync(pending.directory.get());
    pending_.reset();
    return true;
}

// Standard output, a pipe, a FIFO or a device takes the bytes as they come: there is no file
// to replace, so nothing can be kept whole, and nothing is left to remove.
bool OutputFile::commit_straight(std::span<const uint8_t> bytes, std::string& error) {
    Pending& pending = *pending_;
    if (!pending.temporary.is_open()) {
        pending.temporary =
            FileDescriptor(open(pending.name.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC));
        if (!pending.temporary.is_open())
            return fail(system_reason(errno), error);
        // The path is opened again, so it must still lead to what prepare found there: a
        // regular file put in its place would be written over in place, not replaced whole.
        struct stat status {};
        const struct stat& found = pending.straight_status;
        if (fstat(pending.temporary.get(), &status) != 0)
            return fail(system_reason(errno), error);
        const bool same = (status.st_mode & S_IFMT) == (found.st_mode & S_IFMT) &&
                          (S_ISCHR(status.st_mode)
                               ? status.st_rdev == found.st_rdev
                               : status.st_dev == found.st_dev && status.st_ino == found.st_ino);
        if (!same)
            return fail("the file changed after it was checked", error);
    }
    int error_number = 0;
    if (!write_all(pending.temporary.get(), bytes, error_number))
        return fail(system_reason(error_number), error);
    if (!close_checked(pending.temporary.release(), error_number))
        return fail(system_reason(error_number), error);
    pending_.reset();
    return true;
}

void OutputFile::emergency_cleanup() noexcept {
    const pid_t self = getpid();
    for (CleanupSlot& slot : cleanup_slots)
        if (slot.state.load(std::memory_order_acquire) == slot_active && slot.owner == self)
            remove_if_ours(slot.directory_fd, slot.name, slot.device, slot.inode);
}

} // namespace files
