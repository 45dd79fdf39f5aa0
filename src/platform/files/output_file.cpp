// Files written whole or not at all. Sections:
//   cleanup      - the table of named temporaries that a signal handler removes
//   names        - messages, the umask and the temporaries' hidden names
//   descriptors  - an open descriptor that closes itself; writing and closing with errors
//   the target   - what a path names: a file to replace, a new one or one written straight
//   pending      - what a prepared file holds until it is committed
//   prepare      - checking the target and opening its directory and the temporary
//   commit       - writing, syncing and renaming into place
#include "platform/files/output_file.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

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
};
CleanupSlot cleanup_slots[cleanup_slot_count];
std::once_flag cleanup_at_exit_registered;

void run_emergency_cleanup_at_exit() {
    OutputFile::emergency_cleanup();
}

// Returns the slot now holding (directory_fd, name), or -1 when the table is full; the file
// then lacks only the emergency cleanup, not the ordinary one.
int claim_cleanup_slot(int directory_fd, const std::string& name) {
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

// The umask, read where the kernel reports it, without changing it: a thread that creates a
// file meanwhile keeps its mode.
mode_t current_umask() {
    if (std::FILE* status = std::fopen("/proc/self/status", "re")) {
        char line[256];
        unsigned mask = 0;
        bool found = false;
        while (!found && std::fgets(line, sizeof line, status) != nullptr)
            found = std::sscanf(line, "Umask: %o", &mask) == 1;
        std::fclose(status);
        if (found)
            return static_cast<mode_t>(mask & 0777);
    }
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

// ---- the target ----

// The directory part of path as written, without following its last component.
std::string directory_of(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// What names the regular file that path would write: "file DEVICE INODE" for one that exists,
// "name DIRECTORY/NAME" with the directory resolved for one that does not; empty for anything
// else (a device, a FIFO, a path that prepare will refuse).
std::string regular_file_identity(const std::string& path) {
    struct stat status {};
    // Standard output redirected to a file is that file.
    const bool exists = path == OutputFile::standard_output_name
                            ? fstat(STDOUT_FILENO, &status) == 0
                            : stat(path.c_str(), &status) == 0;
    if (exists) {
        if (!S_ISREG(status.st_mode))
            return {};
        return "file " + std::to_string(status.st_dev) + " " + std::to_string(status.st_ino);
    }
    if (path == OutputFile::standard_output_name || errno != ENOENT || path.empty() ||
        path.back() == '/')
        return {};
    char resolved[PATH_MAX];
    if (realpath(directory_of(path).c_str(), resolved) == nullptr)
        return {};
    return "name " + std::string(resolved) + "/" + path.substr(path.rfind('/') + 1);
}

// The kernel's fs.protected_symlinks rule, applied whatever the sysctl says: a symbolic link
// in a sticky world-writable directory (such as /tmp) is followed only when it belongs to us
// or to the directory's owner. Anyone may plant a link there, and following one that another
// user planted would let them choose which of our files gets overwritten. Returns the reason
// for refusing path, or an empty string.
std::string untrusted_link_reason(const std::string& path) {
    struct stat link_status {};
    if (lstat(path.c_str(), &link_status) != 0 || !S_ISLNK(link_status.st_mode))
        return {};
    struct stat directory_status {};
    if (stat(directory_of(path).c_str(), &directory_status) != 0)
        return {};
    const bool sticky_and_open =
        (directory_status.st_mode & S_ISVTX) != 0 && (directory_status.st_mode & S_IWOTH) != 0;
    if (!sticky_and_open || link_status.st_uid == geteuid() ||
        link_status.st_uid == directory_status.st_uid)
        return {};
    return "a symbolic link in a sticky world-writable directory is followed only when it "
           "belongs to you or to the directory's owner (the rule of fs.protected_symlinks)";
}

// What prepare finds at a path: a file to write straight through, one to replace, or a new one.
struct Target {
    enum class Kind { straight, replaced, created };
    Kind kind = Kind::created;
    std::string file;      // the file to replace or create, its symbolic links followed
    struct stat status {}; // the replaced file's
};

// The target that path names, or the reason (after "cannot write PATH: ") why it cannot be
// written. A symbolic link is followed, so that the link stays and its target receives the new
// contents.
std::optional<Target> classify(const std::string& path, std::string& reason) {
    if (path.empty()) {
        reason = system_reason(ENOENT);
        return std::nullopt;
    }
    reason = untrusted_link_reason(path);
    if (!reason.empty())
        return std::nullopt;
    Target target;
    target.file = path;
    struct stat link_status {};
    if (stat(path.c_str(), &target.status) == 0) {
        if (S_ISDIR(target.status.st_mode)) {
            reason = system_reason(EISDIR);
            return std::nullopt;
        }
        const bool straight = S_ISCHR(target.status.st_mode) || S_ISFIFO(target.status.st_mode);
        if (!S_ISREG(target.status.st_mode) && !straight) {
            reason = "Not a regular file";
            return std::nullopt;
        }
        if (faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) {
            reason = system_reason(errno);
            return std::nullopt;
        }
        if (straight) {
            target.kind = Target::Kind::straight;
            return target;
        }
        if (lstat(path.c_str(), &link_status) == 0 && S_ISLNK(link_status.st_mode)) {
            char resolved[PATH_MAX];
            if (realpath(path.c_str(), resolved) == nullptr) {
                reason = system_reason(errno);
                return std::nullopt;
            }
            target.file = resolved;
        }
        target.kind = Target::Kind::replaced;
    } else if (errno != ENOENT) {
        reason = system_reason(errno);
        return std::nullopt;
    } else if (lstat(path.c_str(), &link_status) == 0) {
        // A dangling link would make us create a file elsewhere, or replace the link; neither
        // is what the user asked for.
        reason = system_reason(ENOENT);
        return std::nullopt;
    }
    const std::string name = target.file.substr(target.file.rfind('/') + 1);
    if (name.empty() || name == "." || name == "..") {
        // A path ending in a slash names a directory; one that exists was refused above.
        reason = system_reason(ENOENT);
        return std::nullopt;
    }
    return target;
}

// The target's directory, held open so that a later change of the working directory does not
// matter; only as a path where it may not be read (commit needs no listing of it).
FileDescriptor open_directory(const std::string& directory) {
    FileDescriptor fd(open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd.is_open() && errno == EACCES)
        fd = FileDescriptor(open(directory.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    return fd;
}

} // namespace

// ---- pending ----

struct OutputFile::Pending {
    std::string name;           // the target's name in its directory; for straight, its path
    FileDescriptor directory;   // the target's directory
    FileDescriptor temporary;   // the file that receives the bytes
    std::string temporary_name; // the named temporary's name, empty for an anonymous one
    int cleanup_slot = -1;      // its entry in the emergency cleanup table, or -1
    unsigned file_mode = 0644;  // the replaced file's permissions, or 0666 less the umask
    uid_t owner = 0;            // the replaced file's owner and group, when keeps_owner
    gid_t group = 0;
    bool keeps_owner = false;
    bool anonymous = false;
    bool straight = false; // written straight through: standard output, a FIFO, a device

    // The temporary goes with the object, its name first, while the directory is still open.
    ~Pending() {
        temporary.reset();
        if (!temporary_name.empty() && directory.is_open())
            unlinkat(directory.get(), temporary_name.c_str(), 0);
        release_cleanup_slot(cleanup_slot);
    }

    void name_temporary(std::string chosen) {
        temporary_name = std::move(chosen);
        cleanup_slot = claim_cleanup_slot(directory.get(), temporary_name);
    }

    // Opens the file that receives the bytes in the directory: an anonymous one where the
    // file system has them and commit can link it into place, else a hidden named one. False,
    // with the system's reason, when neither can be made.
    bool open_temporary(Temporary kind, std::string& reason) {
        if (kind == Temporary::automatic) {
            temporary = FileDescriptor(
                openat(directory.get(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, S_IRUSR | S_IWUSR));
            if (temporary.is_open()) {
                // Commit links the file into place through /proc; without it, a named
                // temporary is the only way.
                struct stat proc_status {};
                if (stat(proc_path(temporary.get()).c_str(), &proc_status) == 0) {
                    anonymous = true;
                    return true;
                }
                temporary.reset();
            } else if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
                // EISDIR and EINVAL come from kernels that do not know O_TMPFILE, EOPNOTSUPP
                // from file systems that do not; anything else is a real refusal.
                reason = system_reason(errno);
                return false;
            }
        }
        for (int attempt = 0; attempt < name_attempts; ++attempt) {
            std::string candidate = hidden_name(name);
            temporary =
                FileDescriptor(openat(directory.get(), candidate.c_str(),
                                      O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, S_IRUSR | S_IWUSR));
            if (temporary.is_open()) {
                name_temporary(std::move(candidate));
                return true;
            }
            if (errno != EEXIST)
                break;
        }
        reason = system_reason(errno);
        return false;
    }
};

// ---- prepare ----

bool OutputFile::same_regular_file(const std::string& first, const std::string& second) {
    const std::string identity = regular_file_identity(first);
    return !identity.empty() && identity == regular_file_identity(second);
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
    const std::optional<Target> target = classify(path, reason);
    if (!target) {
        error = message(path, reason);
        return std::nullopt;
    }
    OutputFile file(path);
    Pending& pending = *file.pending_;
    if (target->kind == Target::Kind::straight) {
        // Opened only when the bytes are there: a FIFO's open waits for its reader.
        pending.name = path;
        pending.straight = true;
        return file;
    }
    pending.name = target->file.substr(target->file.rfind('/') + 1);
    if (target->kind == Target::Kind::replaced) {
        pending.file_mode = target->status.st_mode & 0777;
        pending.owner = target->status.st_uid;
        pending.group = target->status.st_gid;
        pending.keeps_owner = true;
    } else {
        pending.file_mode = 0666 & ~current_umask();
    }
    pending.directory = open_directory(directory_of(target->file));
    if (!pending.directory.is_open()) {
        error = message(path, system_reason(errno));
        return std::nullopt;
    }
    if (!pending.open_temporary(temporary, reason)) {
        error = message(path, reason);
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
        // that name is then renamed over the target in one atomic step.
        const std::string fd_path = proc_path(fd);
        for (int attempt = 0; attempt < name_attempts && pending.temporary_name.empty();
             ++attempt) {
            std::string candidate = hidden_name(pending.name);
            if (linkat(AT_FDCWD, fd_path.c_str(), pending.directory.get(), candidate.c_str(),
                       AT_SYMLINK_FOLLOW) == 0) {
                pending.name_temporary(std::move(candidate));
            } else if (errno != EEXIST) {
                return fail(system_reason(errno), error);
            }
        }
        if (pending.temporary_name.empty())
            return fail(system_reason(EEXIST), error);
    }

    if (!close_checked(pending.temporary.release(), error_number))
        return fail(system_reason(error_number), error);
    if (renameat(pending.directory.get(), pending.temporary_name.c_str(), pending.directory.get(),
                 pending.name.c_str()) != 0)
        return fail(system_reason(errno), error);
    // The temporary name is now the target's: nothing is left to remove.
    pending.temporary_name.clear();
    release_cleanup_slot(pending.cleanup_slot);
    // The rename is durable once the directory is synced. The file is already in place, so a
    // failure here (or a directory opened only as a path) changes nothing we could report.
    fsync(pending.directory.get());
    pending_.reset();
    return true;
}

// Standard output, a pipe, a FIFO or a device takes the bytes as they come: there is no file
// to replace, so nothing can be kept whole, and nothing is left to remove.
bool OutputFile::commit_straight(std::span<const uint8_t> bytes, std::string& error) {
    Pending& pending = *pending_;
    if (!pending.temporary.is_open())
        pending.temporary =
            FileDescriptor(open(pending.name.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC));
    if (!pending.temporary.is_open())
        return fail(system_reason(errno), error);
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
            unlinkat(slot.directory_fd, slot.name, 0);
}

} // namespace files
