#include "platform/startup/measure_run.h"

#include <strings.h>

#include "platform/measure/measure.h"
#include "platform/startup/complain.h"

namespace startup::measure_run {

namespace {
constexpr int status_usage = 2;
}

// The words name the mode of the card in the capture, as for a run that shows it; ASK is
// refused, since nothing is read from the keyboard.
int run(const host::Options& options) {
    measure::Request request;
    request.capture_path = *options.measure_path;
    for (size_t i = 1; i < options.words.size(); ++i)
        request.words.emplace_back(options.words[i]);
    if (!request.words.empty() && strcasecmp(request.words[0].c_str(), "ASK") == 0) {
        complain("--measure needs the adapter and mode named: ASK reads the keyboard");
        return status_usage;
    }
    if (options.size)
        request.size = std::make_pair(options.size->width, options.size->height);
    request.json = options.measure_json;
    request.levels = options.measure_levels;
    request.annotate_path = options.annotate_path;
    return measure::run(request);
}

} // namespace startup::measure_run
