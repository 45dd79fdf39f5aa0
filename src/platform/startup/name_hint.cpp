#include "platform/startup/name_hint.h"

#include <climits>
#include <cstdint>

#include "platform/startup/complain.h"
#include "select/select.h"

namespace startup::name_hint {

void after_run(const command_line::Options& options, int exit_status) {
    if (exit_status != static_cast<uint8_t>(BADNAME))
        return;
    // The words as the program counted them, up to the null pointer that may end them.
    size_t count = 0;
    while (count < options.words.size() && count < INT16_MAX && options.words[count] != nullptr)
        ++count;
    const int16_t bad = badnameword(static_cast<int16_t>(count), options.words.data());
    complain(command_line::bad_name_hint(options, static_cast<size_t>(bad)));
}

} // namespace startup::name_hint
