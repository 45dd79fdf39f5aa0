// The hostile captures against the program, as a user would meet them: `crtcard --measure` on
// each case's file, on a device, or on a pipe, and its status, its time, its peak memory and
// what it said are checked. Goal: every case ends with status 0 or 1 (the one in the table), in
// at most 2 s of processor time, within the memory rule (at most 8 bytes per pixel of the
// picture and 32 MiB besides, capture_budget.h), every line on standard error starting with
// "crtcard:" and saying the case's reason. It prints the table with the figures.
//
//     hostile_captures CRTCARD     runs every case against that binary
//     hostile_captures --seeds DIR writes the small cases' files, as seeds for the fuzz target
//
// Time and memory mean something only for a build without sanitizers: when the binary cannot
// start under `ulimit -v` (a sanitizer build reserves terabytes of address space), the cases
// under that limit are skipped with a message and the figures are shown but not judged.
//
// Sections:
//   cases    - every hostile capture with its status and its reason
//   running  - one run of the binary on a file, a device or a pipe, with its time and memory
//   checking - the files written, every run judged, and the command line
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <signal.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "platform/measure/capture_budget.h"
#include "support/hostile_captures.h"

namespace {

namespace fs = std::filesystem;
using namespace test_support::hostile;

// How the capture reaches the program.
enum class Feed {
    file,         // --measure FILE
    given_path,   // --measure PATH, a path of the system's (a device, a folder)
    pipe,         // cat FILE | crtcard --measure -
    stdin_path,   // cat FILE | crtcard --measure /dev/stdin
    endless_pipe, // FILE, then its last 64 KiB again and again, through a pipe until it closes
};

// ---- cases ----

struct Case {
    const char* name;
    const char* what;
    std::function<Bytes()> make; // the file's bytes; empty for the card and for given paths
    Feed feed;
    int status;
    const char* said;           // a part of the message on standard error; "" when there is none
    int64_t pixels;             // the picture's pixels, for the memory rule; 0 when refused before
    const char* path = nullptr; // for Feed::given_path
    int64_t address_space_mb = 0; // a `ulimit -v`, for a build without sanitizers only
    bool seed = false;            // small enough to be a seed of the fuzz target
};

constexpr int64_t mib = 1 << 20;
constexpr int64_t bomb_side = 6324; // 6324 by 6324 is just under the 40 million pixels allowed

// The card itself, drawn by the binary under test, is the file of the cases without a maker.
std::vector<Case> cases() {
    const auto progressive_grey = [](int side, std::vector<JpegScan> scans) {
        JpegSpec spec;
        spec.width = spec.height = side;
        spec.components = 1;
        spec.scans = std::move(scans);
        return jpeg_of(spec);
    };
    return {
        // ---- reading the file ----
        {"folder",
         "a directory",
         {},
         Feed::given_path,
         1,
         "cannot read /tmp: Is a directory",
         0,
         "/tmp"},
        {"process_memory",
         "/proc/self/mem (reads fail)",
         {},
         Feed::given_path,
         1,
         "cannot read /proc/self/mem: Input/output error",
         0,
         "/proc/self/mem"},
        {"zero_device",
         "/dev/zero",
         {},
         Feed::given_path,
         1,
         "neither a PNG nor a JPEG",
         0,
         "/dev/zero"},
        {"zero_device_1g",
         "/dev/zero under ulimit -v 1000000",
         {},
         Feed::given_path,
         1,
         "neither a PNG nor a JPEG",
         0,
         "/dev/zero",
         977},
        {"random_device",
         "/dev/urandom",
         {},
         Feed::given_path,
         1,
         "neither a PNG nor a JPEG",
         0,
         "/dev/urandom"},
        {"missing",
         "no such file",
         {},
         Feed::given_path,
         1,
         "cannot open /nonexistent/capture.png: No such file or directory",
         0,
         "/nonexistent/capture.png"},
        {"empty", "an empty file", [] { return Bytes(); }, Feed::file, 1, "the file is empty", 0},
        {"card_pipe", "the card through a pipe, --measure -", {}, Feed::pipe, 0, "", 640 * 480},
        {"card_dev_stdin",
         "the card through a pipe, --measure /dev/stdin",
         {},
         Feed::stdin_path,
         0,
         "",
         640 * 480},
        {"zeros_pipe", "zeros through a pipe, without end", [] { return Bytes(65536, 0); },
         Feed::endless_pipe, 1, "neither a PNG nor a JPEG", 0},
        {"png_chunks_pipe", "a 1x1 PNG's header, then text chunks without end, through a pipe",
         [] {
             Bytes png = png_start(1, 1, 8, 2);
             const Bytes text(65536 - 12, 'x');
             const Bytes chunk = png_chunk("tEXt", text);
             png.insert(png.end(), chunk.begin(), chunk.end());
             return png;
         },
         Feed::endless_pipe, 1, "too large", 0},
        // ---- PNG: bombs, lies, truncation, damage ----
        {"png_claims_16384", "69 bytes claiming 16384x16384",
         [] {
             Bytes png = png_start(16384, 16384, 8, 2);
             const Bytes idat = png_idat_and_end(zlib_of_zeros(1024));
             png.insert(png.end(), idat.begin(), idat.end());
             return png;
         },
         Feed::file, 1, "beyond the largest measured", 0, nullptr, 0, true},
        {"png_16000_zeros", "31 KB of zeros as 16000x16000",
         [] { return png_of_zeros(16000, 16000, 1, 0); }, Feed::file, 1,
         "beyond the largest measured", 0, nullptr, 0, true},
        {"png_bomb", "117 KB of zeros as 6324x6324 RGB, within the budget",
         [] { return png_of_zeros(bomb_side, bomb_side, 8, 2); }, Feed::file, 1, "blank",
         bomb_side * bomb_side},
        {"png_bomb_10m", "30 KB of zeros as 4000x2500 RGB",
         [] { return png_of_zeros(4000, 2500, 8, 2); }, Feed::file, 1, "blank", 4000 * 2500,
         nullptr, 0, true},
        {"png_bomb_alpha", "16-bit RGBA interlaced zeros as 4000x4000",
         [] { return png_of_zeros(4000, 4000, 16, 6, true); }, Feed::file, 1, "blank", 4000 * 4000},
        {"png_bomb_200m", "the 6324x6324 bomb under ulimit -v 200000",
         [] { return png_of_zeros(bomb_side, bomb_side, 8, 2); }, Feed::file, 1, "out of memory",
         bomb_side * bomb_side, nullptr, 195},
        {"png_idat_past", "64x64 with 3.7 MB of IDAT past the picture (3.8 GB of zeros)",
         [] { return png_of_zeros(64, 64, 8, 2, false, uint64_t{3800} << 20); }, Feed::file, 1,
         "blank", 64 * 64},
        {"png_idat_past_small", "64x64 interlaced with 8 KB of IDAT past the picture",
         [] { return png_of_zeros(64, 64, 8, 2, true, uint64_t{8} << 20); }, Feed::file, 1, "blank",
         64 * 64, nullptr, 0, true},
        {"png_lying_header", "6000x6000 in the header, 64 rows of data",
         [] {
             Bytes png = png_start(6000, 6000, 8, 2);
             const Bytes idat = png_idat_and_end(zlib_of_zeros(64 * 18001));
             png.insert(png.end(), idat.begin(), idat.end());
             return png;
         },
         Feed::file, 1, "the PNG ends before its last row", 6000 * 6000, nullptr, 0, true},
        {"png_truncated", "a PNG cut in its IDAT",
         [] {
             Bytes png = png_pattern(300, 200);
             png.resize(png.size() / 2);
             return png;
         },
         Feed::file, 1, "the PNG is truncated", 300 * 200, nullptr, 0, true},
        {"png_crc", "a PNG with a damaged IDAT",
         [] {
             Bytes png = png_pattern(300, 200);
             png[png.size() / 2] ^= 0x55;
             return png;
         },
         Feed::file, 1, "the PNG is damaged", 300 * 200, nullptr, 0, true},
        {"png_huge_chunk", "a chunk that claims 2 GB",
         [] {
             Bytes png = png_start(100, 100, 8, 2);
             png.insert(png.end(), {0x7F, 0xFF, 0xFF, 0xFF, 't', 'E', 'X', 't', 0, 0});
             return png;
         },
         Feed::file, 1, "the PNG is truncated", 0, nullptr, 0, true},
        // ---- JPEG ----
        {"jpeg_claims_16000", "a JPEG header claiming 16000x16000",
         [] { return jpeg_with_size(jpeg_of({}), 16000, 16000); }, Feed::file, 1,
         "beyond the largest measured", 0, nullptr, 0, true},
        {"jpeg_lying_header", "6000x6000 in the header, the data of 64x64",
         [] { return jpeg_with_size(jpeg_of({}), 6000, 6000); }, Feed::file, 1, "the JPEG is",
         6000 * 6000, nullptr, 0, true},
        {"jpeg_30000_scans", "a progressive JPEG whose last scan comes 30,000 times",
         [=] { return jpeg_with_repeated_scan(progressive_grey(256, grey_script_of(2)), 30000); },
         Feed::file, 1, "more than 100 scans", 0},
        {"jpeg_300_scans", "a progressive JPEG whose last scan comes 300 times",
         [=] { return jpeg_with_repeated_scan(progressive_grey(16, grey_script_of(2)), 300); },
         Feed::file, 1, "more than 100 scans", 0, nullptr, 0, true},
        {"jpeg_704_scans", "704 valid scans of one coefficient each",
         [=] { return progressive_grey(64, longest_valid_script(1)); }, Feed::file, 1,
         "more than 100 scans", 0, nullptr, 0, true},
        {"jpeg_100_scans", "6000x6000 grey in 100 valid scans, the most allowed",
         [=] { return progressive_grey(6000, grey_script_of(100)); }, Feed::file, 1, "No card",
         6000 * 6000},
        {"jpeg_full_colour_store", "5000x5000 progressive, colour not subsampled",
         [] {
             JpegSpec spec;
             spec.width = spec.height = 5000;
             spec.full_colour = spec.progressive = true;
             return jpeg_of(spec);
         },
         Feed::file, 1, "kept whole", 0},
        {"jpeg_progressive_bomb", "6324x6324 progressive, colour subsampled",
         [] {
             JpegSpec spec;
             spec.width = spec.height = bomb_side;
             spec.progressive = true;
             return jpeg_of(spec);
         },
         Feed::file, 1, "", bomb_side * bomb_side},
        {"jpeg_noise_bomb", "6324x6324 of noise at quality 100",
         [] {
             JpegSpec spec;
             spec.width = spec.height = bomb_side;
             spec.noise = true;
             spec.quality = 100;
             return jpeg_of(spec);
         },
         Feed::file, 1, "", bomb_side * bomb_side},
        {"jpeg_truncated", "a JPEG cut in its scan",
         [] {
             Bytes jpeg = jpeg_of({});
             jpeg.resize(jpeg.size() * 2 / 3);
             return jpeg;
         },
         Feed::file, 1, "the JPEG is truncated", 64 * 64, nullptr, 0, true},
        {"jpeg_truncated_header", "a JPEG cut in its header",
         [] {
             Bytes jpeg = jpeg_of({});
             jpeg.resize(40);
             return jpeg;
         },
         Feed::file, 1, "the JPEG is truncated", 0, nullptr, 0, true},
        {"jpeg_damaged", "a JPEG whose scan holds no codes",
         [] { return jpeg_with_damaged_data(jpeg_of({})); }, Feed::file, 1, "the JPEG is damaged",
         64 * 64, nullptr, 0, true},
        {"jpeg_12_bit", "a JPEG of 12-bit samples",
         [] { return jpeg_with_precision(jpeg_of({}), 12); }, Feed::file, 1, "not read", 0, nullptr,
         0, true},
        {"jpeg_cmyk", "Adobe's inverted CMYK, read",
         [] {
             JpegSpec spec;
             spec.components = 4;
             return jpeg_of(spec);
         },
         Feed::file, 1, "", 64 * 64, nullptr, 0, true},
        {"jpeg_ycck", "YCCK, read",
         [] {
             JpegSpec spec;
             spec.components = 4;
             spec.ycck = true;
             return jpeg_of(spec);
         },
         Feed::file, 1, "", 64 * 64, nullptr, 0, true},
        {"jpeg_metadata", "20 MB of APP15 markers before a 64x64 picture",
         [] { return jpeg_with_metadata(jpeg_of({}), 320); }, Feed::file, 1, "too large", 0},
    };
}

// ---- running ----

struct Run {
    int status = -1; // 1000 + the signal after a signal
    double seconds = 0, cpu_seconds = 0;
    int64_t peak_bytes = 0;
    std::string out, err;
};

std::string read_text(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// A child that writes the file into the pipe, then (endless) its last 64 KiB again and again
// until the reader goes.
pid_t start_writer(int pipe_end, const std::string& file, bool endless) {
    const pid_t pid = fork();
    if (pid != 0)
        return pid;
    signal(SIGPIPE, SIG_IGN);
    const std::string bytes = read_text(file);
    const size_t tail = std::min<size_t>(bytes.size(), 65536);
    for (size_t at = 0;;) {
        if (at == bytes.size()) {
            if (!endless || tail == 0)
                break;
            at = bytes.size() - tail;
        }
        const ssize_t written = write(pipe_end, bytes.data() + at, bytes.size() - at);
        if (written <= 0)
            break;
        at += static_cast<size_t>(written);
    }
    _exit(0);
}

Run run(const std::string& binary, const std::vector<std::string>& args, const std::string& dir,
        const std::string& feed_file, Feed feed, int64_t address_space_mb) {
    int pipe_ends[2] = {-1, -1};
    const bool piped = feed == Feed::pipe || feed == Feed::stdin_path || feed == Feed::endless_pipe;
    if (piped && pipe(pipe_ends) != 0)
        return {};
    const std::string out = dir + "/out.txt", err = dir + "/err.txt";
    // Everything the child needs is made before the fork: this process may be a sanitizer
    // build, whose allocations fail once the limit is set.
    std::vector<char*> argv = {const_cast<char*>(binary.c_str())};
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    const rlimit limit{static_cast<rlim_t>(address_space_mb) << 20,
                       static_cast<rlim_t>(address_space_mb) << 20};
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        const int in_fd = piped ? pipe_ends[0] : open("/dev/null", O_RDONLY);
        const int out_fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err_fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(in_fd, STDIN_FILENO);
        dup2(out_fd, STDOUT_FILENO);
        dup2(err_fd, STDERR_FILENO);
        if (piped)
            close(pipe_ends[1]);
        if (address_space_mb > 0)
            setrlimit(RLIMIT_AS, &limit);
        execv(argv[0], argv.data());
        _exit(127);
    }
    pid_t writer = -1;
    if (piped) {
        close(pipe_ends[0]);
        writer = start_writer(pipe_ends[1], feed_file, feed == Feed::endless_pipe);
        close(pipe_ends[1]);
    }
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    Run result;
    result.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (writer > 0) {
        kill(writer, SIGKILL);
        waitpid(writer, nullptr, 0);
    }
    result.status = WIFSIGNALED(status) ? 1000 + WTERMSIG(status) : WEXITSTATUS(status);
    result.cpu_seconds = usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 +
                         usage.ru_stime.tv_sec + usage.ru_stime.tv_usec / 1e6;
    result.peak_bytes = int64_t{usage.ru_maxrss} * 1024;
    result.out = read_text(out);
    result.err = read_text(err);
    return result;
}

// ---- checking ----

// Each case's file, written by a child of its own so that the generators' memory is never
// this process's: a child inherits the peak of its parent's memory at fork.
bool write_files(const std::vector<Case>& all, const std::string& dir, bool seeds_only) {
    const pid_t pid = fork();
    if (pid == 0) {
        for (const Case& c : all) {
            if (!c.make || (seeds_only && !c.seed))
                continue;
            const Bytes bytes = c.make();
            std::ofstream file(dir + "/" + c.name + (seeds_only ? "" : ".capture"),
                               std::ios::binary);
            file.write(reinterpret_cast<const char*>(bytes.data()),
                       static_cast<std::streamsize>(bytes.size()));
            if (!file) {
                std::fprintf(stderr, "hostile_captures: cannot write %s\n", c.name);
                _exit(1);
            }
        }
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool every_line_is_ours(const std::string& text) {
    size_t at = 0;
    while (at < text.size()) {
        if (text.compare(at, 9, "crtcard: ") != 0)
            return false;
        const size_t end = text.find('\n', at);
        if (end == std::string::npos)
            return false;
        at = end + 1;
    }
    return true;
}

int check(const std::string& binary) {
    char pattern[] = "/tmp/crtcard-hostile-XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
        std::perror("hostile_captures: mkdtemp");
        return 1;
    }
    const std::string dir = pattern;
    const std::vector<Case> all = cases();
    int failures = 0;
    if (!write_files(all, dir, false))
        return 1;
    const std::string card = dir + "/card.png";
    if (run(binary, {"--png", card, "--clock", "12:00:00", "VGA", "VGAHI"}, dir, "", Feed::file, 0)
            .status != 0) {
        std::fprintf(stderr, "hostile_captures: %s cannot draw the card\n", binary.c_str());
        return 1;
    }
    // A sanitizer build cannot start within a gigabyte of address space.
    const bool plain_build = run(binary, {"--version"}, dir, "", Feed::file, 977).status == 0;
    if (!plain_build)
        std::printf("hostile_captures: %s does not start under ulimit -v (a sanitizer build): "
                    "the cases under a limit are skipped, time and memory are shown, not "
                    "judged\n",
                    binary.c_str());
    std::printf("%-24s %6s %8s %8s %9s %9s  %s\n", "case", "status", "cpu s", "wall s", "peak MiB",
                "rule MiB", "said");
    for (const Case& c : all) {
        if (c.address_space_mb > 0 && !plain_build) {
            std::printf("%-24s skipped: needs a build without sanitizers\n", c.name);
            continue;
        }
        const std::string file = c.make ? dir + "/" + c.name + ".capture" : card;
        std::string path = file;
        if (c.feed == Feed::given_path)
            path = c.path;
        else if (c.feed == Feed::pipe || c.feed == Feed::endless_pipe)
            path = "-";
        else if (c.feed == Feed::stdin_path)
            path = "/dev/stdin";
        const Run result = run(binary, {"--measure", path}, dir, file, c.feed, c.address_space_mb);
        const int64_t rule = measure::peak_bytes_per_pixel * c.pixels + measure::peak_fixed_bytes;
        std::string faults;
        if (result.status != c.status)
            faults += " status " + std::to_string(result.status) + ", not " +
                      std::to_string(c.status) + ";";
        if (!every_line_is_ours(result.err))
            faults += " a line on standard error is not crtcard's;";
        if ((result.err + result.out).find(c.said) == std::string::npos)
            faults += std::string(" it did not say \"") + c.said + "\";";
        if (c.status == 0 && result.out.rfind("Card of ", 0) != 0)
            faults += " no report;";
        if (plain_build && result.cpu_seconds > 2.0)
            faults += " more than 2 s;";
        if (plain_build && result.peak_bytes > rule)
            faults += " beyond the memory rule;";
        std::string said = result.err.empty() ? result.out.substr(0, result.out.find('\n'))
                                              : result.err.substr(0, result.err.find('\n'));
        std::printf("%-24s %6d %8.2f %8.2f %9.1f %9.1f  %s\n", c.name, result.status,
                    result.cpu_seconds, result.seconds, double(result.peak_bytes) / mib,
                    double(rule) / mib, said.c_str());
        if (!faults.empty()) {
            std::printf("    FAILED (%s):%s\n", c.what, faults.c_str());
            ++failures;
        }
    }
    fs::remove_all(dir);
    std::printf("hostile_captures: %d of %zu cases failed\n", failures, all.size());
    return failures == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--seeds") == 0)
        return write_files(cases(), argv[2], true) ? 0 : 1;
    if (argc != 2) {
        std::fprintf(stderr, "usage: hostile_captures CRTCARD | --seeds DIR\n");
        return 2;
    }
    return check(argv[1]);
}
