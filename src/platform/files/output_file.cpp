#include "platform/files/output_file.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <mutex>
#include <string_view>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace files {

namespace {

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

std::string message(const std::string& path, const std::string& reason) {
    return "cannot write " + path + ": " + reason;
}

std::string system_reason(int error_number) {
    return std::strerror(error_number);
}

// The umask, read without changing it where the kernel reports it, so that other threads
// creating files meanwhile are not affected. Read with plain system calls: the status file is
// a few lines of "Name:\tvalue", and stdio's buffers and scanf's code would be the largest
// things a headless run touches besides the picture.
mode_t current_umask() {
    const int status = open("/proc/self/status", O_RDONLY | O_CLOEXEC);
    if (status >= 0) {
        char text[4096];
        size_t length = 0;
        for (ssize_t got = 1; got > 0 && length < sizeof text - 1;
             length += static_cast<size_t>(got))
            got = read(status, text + length, sizeof text - 1 - length);
        close(status);
        const std::string_view lines(text, length);
        constexpr std::string_view key = "\nUmask:\t";
        const size_t at = lines.find(key);
        if (at != std::string_view::npos) {
            unsigned value = 0;
            size_t digits = 0;
            for (size_t i = at + key.size(); i < lines.size() && lines[i] >= '0' && lines[i] <= '7';
                 ++i, ++digits)
                value = value * 8 + static_cast<unsigned>(lines[i] - '0');
            if (digits > 0)
                return static_cast<mode_t>(value & 0777);
        }
    }
    const mode_t mask = umask(0);
    umask(mask);
    return mask;
}

// "/proc/self/fd/N", the name by which the system reaches an open file's inode.
struct ProcFdPath {
    char text[32];
    explicit ProcFdPath(int fd) {
        constexpr std::string_view prefix = "/proc/self/fd/";
        char digits[12];
        int count = 0;
        unsigned value = static_cast<unsigned>(fd);
        do {
            digits[count++] = static_cast<char>('0' + value % 10);
            value /= 10;
        } while (value != 0);
        std::memcpy(text, prefix.data(), prefix.size());
        size_t at = prefix.size();
        while (count > 0)
            text[at++] = digits[--count];
        text[at] = '\0';
    }
};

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

} // namespace

bool OutputFile::same_regular_file(const std::string& first, const std::string& second) {
    const std::string identity = regular_file_identity(first);
    return !identity.empty() && identity == regular_file_identity(second);
}

std::optional<OutputFile> OutputFile::prepare(const std::string& path, std::string& error,
                                              Temporary temporary) {
    if (path.empty()) {
        error = message(path, system_reason(ENOENT));
        return std::nullopt;
    }
    if (path == standard_output_name) {
        OutputFile file;
        file.path_ = "standard output";
        file.straight_ = true;
        file.temporary_fd_ = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
        if (file.temporary_fd_ < 0) {
            error = message(file.path_, system_reason(errno));
            return std::nullopt;
        }
        return file;
    }

    if (std::string reason = untrusted_link_reason(path); !reason.empty()) {
        error = message(path, reason);
        return std::nullopt;
    }

    // The file that will be replaced: a symbolic link is followed, so that the link stays
    // and its target receives the new contents.
    std::string target = path;
    struct stat target_status {};
    bool replaces = false;
    if (stat(path.c_str(), &target_status) == 0) {
        if (S_ISDIR(target_status.st_mode)) {
            error = message(path, system_reason(EISDIR));
            return std::nullopt;
        }
        const bool straight = S_ISCHR(target_status.st_mode) || S_ISFIFO(target_status.st_mode);
        if (!S_ISREG(target_status.st_mode) && !straight) {
            error = message(path, "Not a regular file");
            return std::nullopt;
        }
        if (faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) {
            error = message(path, system_reason(errno));
            return std::nullopt;
        }
        if (straight) {
            // Opened only when the bytes are there: a FIFO's open waits for its reader.
            OutputFile file;
            file.path_ = path;
            file.name_ = path;
            file.straight_ = true;
            return file;
        }
        struct stat link_status {};
        if (lstat(path.c_str(), &link_status) == 0 && S_ISLNK(link_status.st_mode)) {
            char resolved[PATH_MAX];
            if (realpath(path.c_str(), resolved) == nullptr) {
                error = message(path, system_reason(errno));
                return std::nullopt;
            }
            target = resolved;
        }
        replaces = true;
    } else if (errno != ENOENT) {
        error = message(path, system_reason(errno));
        return std::nullopt;
    } else {
        // A dangling link would make us create a file elsewhere, or replace the link; neither
        // is what the user asked for.
        struct stat link_status {};
        if (lstat(path.c_str(), &link_status) == 0) {
            error = message(path, system_reason(ENOENT));
            return std::nullopt;
        }
    }

    const std::string directory = directory_of(target);
    std::string name = target.substr(target.rfind('/') + 1);
    if (name.empty() || name == "." || name == "..") {
        // A path ending in a slash names a directory; one that exists was refused above.
        error = message(path, system_reason(ENOENT));
        return std::nullopt;
    }

    OutputFile file;
    file.path_ = path;
    file.name_ = name;
    if (replaces) {
        file.file_mode_ = target_status.st_mode & 0777;
        file.owner_ = target_status.st_uid;
        file.group_ = target_status.st_gid;
        file.keeps_owner_ = true;
    } else {
        file.file_mode_ = 0666 & ~current_umask();
    }
    file.directory_fd_ = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (file.directory_fd_ < 0 && errno == EACCES)
        file.directory_fd_ = open(directory.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (file.directory_fd_ < 0) {
        error = message(path, system_reason(errno));
        return std::nullopt;
    }

    if (temporary == Temporary::automatic) {
        file.temporary_fd_ =
            openat(file.directory_fd_, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, S_IRUSR | S_IWUSR);
        if (file.temporary_fd_ >= 0) {
            // Commit links the file into place through /proc; without it, a named temporary
            // is the only way.
            const ProcFdPath proc_path(file.temporary_fd_);
            struct stat proc_status {};
            if (stat(proc_path.text, &proc_status) == 0) {
                file.anonymous_ = true;
                return file;
            }
            close(file.temporary_fd_);
            file.temporary_fd_ = -1;
        } else if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
            // EISDIR and EINVAL come from kernels that do not know O_TMPFILE, EOPNOTSUPP from
            // file systems that do not; anything else is a real refusal.
            error = message(path, system_reason(errno));
            return std::nullopt;
        }
    }

    for (int attempt = 0; attempt < name_attempts; ++attempt) {
        std::string candidate = hidden_name(name);
        file.temporary_fd_ = openat(file.directory_fd_, candidate.c_str(),
                                    O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, S_IRUSR | S_IWUSR);
        if (file.temporary_fd_ >= 0) {
            file.temporary_name_ = std::move(candidate);
            file.cleanup_slot_ = claim_cleanup_slot(file.directory_fd_, file.temporary_name_);
            return file;
        }
        if (errno != EEXIST)
            break;
    }
    error = message(path, system_reason(errno));
    return std::nullopt;
}

OutputFile::OutputFile(OutputFile&& other) noexcept
    : path_(std::move(other.path_)), name_(std::move(other.name_)),
      temporary_name_(std::move(other.temporary_name_)), directory_fd_(other.directory_fd_),
      temporary_fd_(other.temporary_fd_), cleanup_slot_(other.cleanup_slot_),
      file_mode_(other.file_mode_), owner_(other.owner_), group_(other.group_),
      keeps_owner_(other.keeps_owner_), anonymous_(other.anonymous_), straight_(other.straight_) {
    other.straight_ = false;
    other.directory_fd_ = -1;
    other.temporary_fd_ = -1;
    other.cleanup_slot_ = -1;
}

OutputFile& OutputFile::operator=(OutputFile&& other) noexcept {
    if (this != &other) {
        discard();
        path_ = std::move(other.path_);
        name_ = std::move(other.name_);
        temporary_name_ = std::move(other.temporary_name_);
        directory_fd_ = std::exchange(other.directory_fd_, -1);
        temporary_fd_ = std::exchange(other.temporary_fd_, -1);
        cleanup_slot_ = std::exchange(other.cleanup_slot_, -1);
        file_mode_ = other.file_mode_;
        owner_ = other.owner_;
        group_ = other.group_;
        keeps_owner_ = other.keeps_owner_;
        anonymous_ = other.anonymous_;
        straight_ = std::exchange(other.straight_, false);
    }
    return *this;
}

OutputFile::~OutputFile() {
    discard();
}

void OutputFile::close_all() noexcept {
    straight_ = false;
    if (temporary_fd_ >= 0)
        close(temporary_fd_);
    temporary_fd_ = -1;
    if (!temporary_name_.empty() && directory_fd_ >= 0)
        unlinkat(directory_fd_, temporary_name_.c_str(), 0);
    temporary_name_.clear();
    release_cleanup_slot(cleanup_slot_);
    if (directory_fd_ >= 0)
        close(directory_fd_);
    directory_fd_ = -1;
}

void OutputFile::discard() {
    close_all();
}

bool OutputFile::fail(const std::string& reason, std::string& error) {
    error = message(path_, reason);
    close_all();
    return false;
}

bool OutputFile::commit(std::span<const uint8_t> bytes, std::string& error) {
    if (straight_)
        return commit_straight(bytes, error);
    if (temporary_fd_ < 0)
        return fail("the file was already written or given up", error);

    int error_number = 0;
    if (!write_all(temporary_fd_, bytes, error_number))
        return fail(system_reason(error_number), error);
    // A replaced file keeps its owner and group where we may give them, as careful editors
    // do: the owner only for root (or with CAP_CHOWN), the group when we belong to it.
    // Where neither is allowed the new file is ours, like any file we create.
    if (keeps_owner_ && fchown(temporary_fd_, owner_, group_) != 0)
        (void)!fchown(temporary_fd_, static_cast<uid_t>(-1), group_);
    // Set explicitly, after the owner (which may clear bits): the temporary was created
    // private, and the file should have the replaced file's permissions, or a new file's.
    if (fchmod(temporary_fd_, file_mode_) != 0)
        return fail(system_reason(errno), error);
    if (fsync(temporary_fd_) != 0)
        return fail(system_reason(errno), error);

    if (anonymous_) {
        // linkat cannot replace a file, so the anonymous file gets a hidden name first and
        // that name is then renamed over the target in one atomic step.
        const ProcFdPath proc_path(temporary_fd_);
        for (int attempt = 0; attempt < name_attempts && temporary_name_.empty(); ++attempt) {
            std::string candidate = hidden_name(name_);
            if (linkat(AT_FDCWD, proc_path.text, directory_fd_, candidate.c_str(),
                       AT_SYMLINK_FOLLOW) == 0) {
                temporary_name_ = std::move(candidate);
                cleanup_slot_ = claim_cleanup_slot(directory_fd_, temporary_name_);
            } else if (errno != EEXIST) {
                return fail(system_reason(errno), error);
            }
        }
        if (temporary_name_.empty())
            return fail(system_reason(EEXIST), error);
    }

    const int fd = std::exchange(temporary_fd_, -1);
    if (!close_checked(fd, error_number))
        return fail(system_reason(error_number), error);
    if (renameat(directory_fd_, temporary_name_.c_str(), directory_fd_, name_.c_str()) != 0)
        return fail(system_reason(errno), error);
    // The temporary name is now the target's: nothing is left to remove.
    temporary_name_.clear();
    release_cleanup_slot(cleanup_slot_);
    // The rename is durable once the directory is synced. The file is already in place, so a
    // failure here (or a directory opened only as a path) changes nothing we could report.
    fsync(directory_fd_);
    close_all();
    return true;
}

// Standard output, a pipe, a FIFO or a device takes the bytes as they come: there is no file
// to replace, so nothing can be kept whole, and nothing is left to remove.
bool OutputFile::commit_straight(std::span<const uint8_t> bytes, std::string& error) {
    if (temporary_fd_ < 0)
        temporary_fd_ = open(name_.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (temporary_fd_ < 0)
        return fail(system_reason(errno), error);
    int error_number = 0;
    if (!write_all(temporary_fd_, bytes, error_number))
        return fail(system_reason(error_number), error);
    const int fd = std::exchange(temporary_fd_, -1);
    if (!close_checked(fd, error_number))
        return fail(system_reason(error_number), error);
    close_all();
    return true;
}

void OutputFile::emergency_cleanup() noexcept {
    const pid_t self = getpid();
    for (CleanupSlot& slot : cleanup_slots)
        if (slot.state.load(std::memory_order_acquire) == slot_active && slot.owner == self)
            unlinkat(slot.directory_fd, slot.name, 0);
}

} // namespace files
