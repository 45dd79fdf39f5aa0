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
    // or not exist; its directory must exist and let us create files. A dangling symbolic link
    // is written through: the file it names is created, as a shell's redirection does. On
    // refusal, returns nullopt and sets error to "cannot write PATH: REASON", REASON being the
    // system's text for the failure ("No such file or directory", "Is a directory",
    // "Permission denied"), "Not a regular file" for block devices and sockets, or "cannot
    // create files in DIRECTORY: ..." when the directory refuses the new file. Every
    // symbolic link met along the path (the last component or a directory on the way) that
    // lies in a sticky world-writable directory is refused unless it belongs to us or to the
    // directory's owner, as the kernel's fs.protected_symlinks would do for the last one.
    //
    // "-" is standard output, and a character device or a FIFO (/dev/stdout, a named pipe)
    // that we may write is written straight through when committed: such a target has no
    // file to replace, so it cannot be kept whole, and a write error there is reported as
    // for any file. Messages name standard output "standard output".
    static std::optional<OutputFile> prepare(const std::string& path, std::string& error,
                                             Temporary temporary = Temporary::automatic);

    // True when first and second would write the same file: the same regular file (the same
    // device and inode, through links or not) where it exists, the same directory and name
    // where it does not yet (a dangling link counts as the file it names), or the same FIFO
    // or pipe, which would carry the two one after the other; "-" is the file or pipe that
    // standard output is. Character devices are never the same here, so that /dev/null may
    // take both of two outputs.
    static bool same_file(const std::string& first, const std::string& second);

    // True when path is "-" or another name of the file or pipe that standard output is
    // (/dev/stdout, the file it is redirected to), so that what else would go to standard
    // output must go elsewhere.
    static bool is_standard_output(const std::string& path);

    // True when path reaches descriptor fd of this process: "-" is descriptor 1, and a path
    // whose walk follows the descriptor's link in /proc/self/fd (/dev/stdout, /dev/fd/1,
    // /proc/self/fd/1) reaches it whatever file it is open on.
    static bool reaches_descriptor(const std::string& path, int fd);

    // True when writing output would replace the regular file that input names (the file
    // being read, "-" for the file that standard input is redirected from).
    static bool replaces(const std::string& output, const std::string& input);

    // True when path names a terminal: "-" when standard output is one, or a character
    // device that is one (/dev/tty, /dev/stdout at a terminal).
    static bool is_terminal(const std::string& path);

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
    // hidden link that commit makes), each only while its name still holds the file that was
    // made there (never a file another writer put under that name). Only async-signal-safe
    // calls are made, so a signal handler for SIGINT, SIGTERM, SIGHUP and the like should call
    // this before the process ends. It also runs at exit, for a process that ends by exit() without
    // unwinding. Anonymous files need no help: the kernel drops them with the last descriptor.
    static void emergency_cleanup() noexcept;

    // The names that stand for standard output and, in replaces, standard input.
    static constexpr const char* standard_output_name = "-";
    static constexpr const char* standard_input_name = "-";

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
