// A file that is written whole or not at all. The program's output files (the picture and the
// sound recording) are prepared at start-up, before anything is drawn, so that a path that
// cannot be written is refused at once instead of after the whole run. The bytes go to a
// temporary file in the target's own directory, which replaces the target in one atomic
// rename only when everything was written and synced. Until then, and whenever anything
// fails, an earlier file of that name is left exactly as it was.
//
// Use:
//     std::string error;
//     std::optional<files::OutputFile> png = files::OutputFile::prepare("card.png", error);
//     if (!png) { print error ("cannot write card.png: Is a directory"); exit; }
//     ... run, produce the bytes ...
//     if (!png->commit(bytes, error)) { print error; }
// A prepared file that is never committed is discarded by its destructor.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace files {

class OutputFile {
  public:
    // How the bytes are held until they are committed.
    enum class Temporary {
        // An anonymous file (O_TMPFILE) where the file system has them, so that even a
        // process killed with SIGKILL leaves nothing behind; otherwise a named one.
        automatic,
        // Always a hidden ".NAME.XXXXXX" file beside the target. Chosen automatically where
        // anonymous files are not supported; tests ask for it to exercise that path.
        named,
    };

    // Checks that path can be written and opens the temporary file that will receive it.
    // The target must be a regular file (followed through symbolic links) that we may write,
    // or not exist; its directory must exist and let us create files. On refusal, returns
    // nullopt and sets error to "cannot write PATH: REASON", REASON being the system's text
    // for the failure ("No such file or directory", "Is a directory", "Permission denied")
    // or "Not a regular file" for block devices and sockets. A symbolic link as the last
    // component in a sticky world-writable directory is refused unless it belongs to us or
    // to the directory's owner, as the kernel's fs.protected_symlinks would.
    //
    // "-" is standard output, and a character device or a FIFO (/dev/stdout, a named pipe)
    // that we may write is written straight through when committed: such a target has no
    // file to replace, so it cannot be kept whole, and a write error there is reported as
    // for any file. Messages name standard output "standard output".
    static std::optional<OutputFile> prepare(const std::string& path, std::string& error,
                                             Temporary temporary = Temporary::automatic);

    // True when first and second would write the same regular file: the same file (the same
    // device and inode, through links or not) where it exists, the same directory and name
    // where it does not yet; "-" is the file that standard output is redirected to. Devices,
    // FIFOs and other files that are not regular are never the same here, so that /dev/null
    // may take both of two outputs.
    static bool same_regular_file(const std::string& first, const std::string& second);

    OutputFile(OutputFile&& other) noexcept;
    OutputFile& operator=(OutputFile&& other) noexcept;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    // Discards the file unless it was committed.
    ~OutputFile();

    // Writes all of bytes, syncs them and puts the file in place of the target in one atomic
    // step. A new file gets mode 0666 less the umask like any newly created file; a file that
    // is replaced keeps its permission bits, its group and (where we may set it) its owner,
    // but it is a new file: other hard links to the old one keep the old contents. Returns
    // false with "cannot write PATH: REASON" in error when anything fails; then the earlier
    // file, if any, is intact and no temporary file remains. Either way the object is finished: a
    // second commit fails.
    bool commit(std::span<const uint8_t> bytes, std::string& error);

    // Gives up the file: the temporary is removed and the target is not touched.
    void discard();

    // The path as it was given to prepare ("standard output" for "-"), for messages.
    const std::string& path() const { return path_; }
    // True between prepare and commit or discard.
    bool is_pending() const { return pending_ != nullptr; }
    // True when the bytes are held in an anonymous file, which no crash can leave behind.
    bool is_anonymous() const;

    // Removes every named temporary file of every pending OutputFile (and the short-lived
    // hidden link that commit makes). Only async-signal-safe calls are made, so a signal
    // handler for SIGINT, SIGTERM, SIGHUP and the like should call this before the process
    // ends. It also runs at exit, for a process that ends by exit() without unwinding.
    // Anonymous files need no help: the kernel drops them with the last descriptor.
    static void emergency_cleanup() noexcept;

    // The name that stands for standard output.
    static constexpr const char* standard_output_name = "-";

  private:
    // What a file holds between prepare and commit: its descriptors, names and the mode it
    // is to get. It cleans up after itself when it goes.
    struct Pending;

    explicit OutputFile(std::string path);
    bool commit_straight(std::span<const uint8_t> bytes, std::string& error);
    bool fail(const std::string& reason, std::string& error);

    std::string path_;                 // as given, for messages
    std::unique_ptr<Pending> pending_; // null once committed or given up
};

} // namespace files
