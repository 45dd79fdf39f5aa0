// Fuzzes the --size option's text: the start-up must take exactly the sizes whose card can be
// drawn truly and refuse every other text with a reason. A refusal is explained by trying every
// width at the given height, so each refused input takes a large part of a second in this
// build: this target runs far fewer inputs than the others.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host/options.h"
#include "platform/host/size_limits.h"

namespace {

void require(bool condition, const char* what) {
    if (condition)
        return;
    std::fprintf(stderr, "size fuzz: %s\n", what);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The value in a buffer that ends at its terminator, as "--size=VALUE" when the first byte
    // is odd and as a word of its own otherwise.
    if (size == 0)
        return 0;
    const bool joined = (data[0] & 1) != 0;
    std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    text = text.substr(0, text.find('\0'));
    std::string word = (joined ? "--size=" : "") + std::string(text);
    std::vector<char> buffer(word.begin(), word.end());
    buffer.push_back('\0');
    buffer.shrink_to_fit();
    char program[] = "crtcard";
    char option[] = "--size";
    std::vector<char*> argv{program};
    if (!joined)
        argv.push_back(option);
    argv.push_back(buffer.data());
    argv.push_back(nullptr);

    host::Options options;
    std::string error;
    const host::OptionsOutcome outcome =
        host::parse_options(static_cast<int>(argv.size() - 1), argv.data(), options, error);
    if (outcome == host::OptionsOutcome::run) {
        require(options.size.has_value(), "a size taken but not kept");
        require(options.size->width >= 1 && options.size->height >= 1, "a size below one pixel");
        require(host::size_limits::accepted(options.size->width, options.size->height),
                "a size taken that the card's limits refuse");
        return 0;
    }
    require(outcome == host::OptionsOutcome::usage_error, "a size that asks for help");
    require(error.starts_with("--size "), "a refusal that does not name --size");
    return 0;
}
