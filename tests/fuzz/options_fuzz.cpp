// Fuzzes what the start-up reads from the user before the program runs: its own options, the
// --keys script, the --clock time and the escape sequences that a terminal sends. The first byte
// of an input chooses which; the rest is the text. Words and times are handed over in buffers
// that end at their terminators, so that AddressSanitizer sees any read past one.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/command_line/key_script.h"
#include "platform/command_line/options.h"
#include "platform/run/key_codes.h"
#include "platform/terminal/escape_sequences.h"

namespace {

constexpr size_t max_words = 16;

void require(bool condition, const char* what) {
    if (condition)
        return;
    std::fprintf(stderr, "options fuzz: %s\n", what);
    std::abort();
}

std::vector<char> terminated(std::string_view text) {
    std::vector<char> bytes(text.begin(), text.end());
    bytes.push_back('\0');
    bytes.shrink_to_fit();
    return bytes;
}

// The words of the command line, split at NUL bytes, after the program's name. A refused
// --size is explained by trying every width, which takes a large part of a second in this
// build, so command lines with --size are left to the size target, which runs them alone.
void fuzz_command_line(std::string_view input) {
    std::vector<std::vector<char>> buffers;
    buffers.push_back(terminated("crtcard"));
    while (!input.empty() && buffers.size() < max_words) {
        const size_t end = std::min(input.find('\0'), input.size());
        const std::string_view word = input.substr(0, end);
        if (word == "--size" || word.starts_with("--size="))
            return;
        buffers.push_back(terminated(word));
        input.remove_prefix(std::min(end + 1, input.size()));
    }
    std::vector<char*> argv;
    for (std::vector<char>& buffer : buffers)
        argv.push_back(buffer.data());
    argv.push_back(nullptr);
    argv.shrink_to_fit();
    const int argc = static_cast<int>(buffers.size());

    command_line::Options options;
    std::string error;
    const command_line::OptionsOutcome outcome =
        command_line::parse_options(argc, argv.data(), options, error);
    if (outcome == command_line::OptionsOutcome::usage_error) {
        require(!error.empty(), "a usage error without a reason");
        return;
    }
    if (outcome != command_line::OptionsOutcome::run)
        return;
    // The program's words are the command line's own, in their order, the program's name first.
    require(!options.words.empty() && options.words[0] == argv[0], "word 0 is not the program");
    size_t from = 1;
    for (size_t i = 1; i < options.words.size(); ++i) {
        while (from < buffers.size() && argv[from] != options.words[i])
            ++from;
        require(from < buffers.size(), "a word that is not the command line's, or out of order");
        ++from;
    }
    if (options.clock_seconds) {
        require(*options.clock_seconds >= 0 && *options.clock_seconds < 24 * 3600,
                "a time of day outside the day");
    }
    const std::string help = command_line::help_text(argv[0]);
    require(help.find("usage: crtcard") == 0, "the help does not begin with the usage");
}

// A script without '<' is one keystroke per byte; names take more bytes for one keystroke.
void fuzz_key_script(std::string_view script) {
    std::string error;
    const auto codes = command_line::parse_key_script(script, error);
    if (!codes) {
        require(script.find('<') != std::string_view::npos, "a script without names refused");
        require(error.find("key name") != std::string::npos, "a refusal that names no key");
        return;
    }
    require(codes->size() <= script.size(), "more keystrokes than characters");
    if (script.find('<') == std::string_view::npos) {
        require(codes->size() == script.size(), "not one keystroke per character");
        for (size_t i = 0; i < script.size(); ++i) {
            require((*codes)[i] == run::key_codes::code_for_byte(static_cast<uint8_t>(script[i])),
                    "a character's keystroke is not its own code");
        }
    }
}

// A time that parses prints back as the same text.
void fuzz_clock(std::string_view text) {
    const std::vector<char> bytes = terminated(text);
    const std::optional<int> seconds = command_line::parse_clock(bytes.data());
    if (!seconds)
        return;
    require(*seconds >= 0 && *seconds < 24 * 3600, "a time of day outside the day");
    char printed[16];
    std::snprintf(printed, sizeof printed, "%02d:%02d:%02d", *seconds / 3600, *seconds / 60 % 60,
                  *seconds % 60);
    require(std::strcmp(printed, bytes.data()) == 0, "a time that does not print back the same");
}

// Bytes from a terminal that start with ESC: a match takes no more bytes than there are, and
// what it takes means the same on its own.
void fuzz_escape_sequence(std::string_view tail) {
    std::string bytes = "\x1b";
    bytes.append(tail);
    using terminal::escape_sequences::SequenceStatus;
    const terminal::escape_sequences::SequenceMatch match =
        terminal::escape_sequences::match_escape_sequence(bytes);
    switch (match.status) {
    case SequenceStatus::incomplete:
        require(bytes.size() <= 32, "a sequence longer than 32 bytes still incomplete");
        return;
    case SequenceStatus::not_a_sequence:
        require(match.length == 1, "a lone ESC that takes more than itself");
        return;
    case SequenceStatus::key:
    case SequenceStatus::ignored: {
        require(match.length >= 2 && match.length <= bytes.size(), "a match of a wrong length");
        const terminal::escape_sequences::SequenceMatch alone =
            terminal::escape_sequences::match_escape_sequence(
                std::string_view(bytes).substr(0, match.length));
        // A key ends with its final byte, so it is the same key without what follows; an
        // ignored run may have been cut short by a control byte after it, and without that
        // byte it may still be waiting for more.
        const bool same = alone.status == match.status && alone.length == match.length &&
                          alone.code == match.code;
        const bool was_cut_short =
            match.status == SequenceStatus::ignored && alone.status == SequenceStatus::incomplete;
        require(same || was_cut_short,
                "a sequence that means something else without what follows it");
        return;
    }
    }
    require(false, "an unknown match status");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
    switch (data[0] % 4) {
    case 0:
        fuzz_command_line(rest);
        break;
    case 1:
        fuzz_key_script(rest);
        break;
    case 2:
        fuzz_clock(rest);
        break;
    default:
        fuzz_escape_sequence(rest);
        break;
    }
    return 0;
}
